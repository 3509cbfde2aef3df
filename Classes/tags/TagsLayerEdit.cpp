#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "script/CTaliven.h"
#include "tags/LayerMessages.h"
#include "tags/TagAttributes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace taliven {

using tags::Attribute;
using tags::kLayerNotFound;

namespace {

const char* const kNoSurface = "%s(%d): [%s id=\"%s\"] このレイヤーにはサーフェイスがありません。";
const char* const kNotEditable = "%s(%d): [%s id=\"%s\"] このレイヤーはピクセル操作できません。lycタグで "
                                 "useclickablethreshold を 1 にしないとピクセル操作できません。";
const char* const kSourceNotFound = "%s(%d): [%s src=\"%s\"] 指定されたレイヤーが見つかりません。";

// The hexadecimal colour of "add" and "multiply", its bytes from the lowest blue, green, red and
// alpha (six digits leave alpha 0).
void ColourBytes(const std::string& text, unsigned char out[4])
{
    const uint32_t value = ParseLeadingUnsigned32(text, 16);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// Applies one colour edit to every four-byte pixel of a locked surface.
template <typename Edit> void EditPixels(ISurface& surface, Edit edit)
{
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    for (int y = 0; y < height; ++y) {
        unsigned char* p = surface.GetRow(y);
        for (int x = 0; p && x < width; ++x, p += 4) {
            edit(p);
        }
    }
}

// A private copy of a surface of four-byte or one-byte pixels; null when none can be made.
std::shared_ptr<ISurface> CopySurface(ISurfaceFactory& factory, ISurface& source)
{
    std::shared_ptr<ISurface> copy = factory.Create();
    if (!copy || copy->Init(source.GetWidth(), source.GetHeight(), source.GetPixelBits(), 0)) {
        return nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(source.GetWidth()) * source.GetBytesPerPixel();
    copy->Lock();
    bool copied = true;
    for (int y = 0; y < source.GetHeight() && copied; ++y) {
        unsigned char* to = copy->GetRow(y);
        const unsigned char* from = source.GetRow(y);
        copied = to && from;
        if (copied) {
            std::memcpy(to, from, rowBytes);
        }
    }
    if (copied) {
        copy->OnPixelsWritten();
    }
    copy->Unlock();
    return copied ? copy : nullptr;
}

} // namespace

void CTaliven::TagLayerEdit(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    auto log = [&](const char* message, const std::string& value) {
        Log(2, Localize(message).c_str(), caret.file.c_str(), block.line, block.name.c_str(), value.c_str());
    };
    std::shared_ptr<CTalivenLayer> layer;
    if (stage->rootLayer->GetLayer(id, layer)) {
        log(kLayerNotFound, id);
        return;
    }
    std::shared_ptr<ISurface> surface = layer->GetSurface();
    if (!surface) {
        log(kNoSurface, id);
        return;
    }

    // A picture the surface cache hands out may be shown elsewhere and served again to a later
    // lyc of its file: the layer edits a private copy, keeping its mask.
    CSurfaceManager& cache = *stage->surfaceManager;
    if (cache.GetRefCount(surface.get()) > 0) {
        surface->Lock();
        std::shared_ptr<ISurface> copy =
            surface->GetRow(0) ? CopySurface(*stage->surfaceFactory, *surface) : nullptr;
        surface->Unlock();
        if (!copy) {
            log(kNotEditable, id);
            return;
        }
        const std::shared_ptr<ISurface> mask = layer->GetMaskSurface();
        cache.Release(surface.get());
        // The mask keeps its one cache reference: it goes back when the layer does.
        layer->CProgressiveLayerSet::SetSurface(copy);
        if (mask) {
            layer->CProgressiveLayerSet::SetMaskSurface(mask);
        }
        surface = copy;
    }

    const std::string& mode = Attribute(block, "mode");
    const bool colourMode = mode == "negative" || mode == "add" || mode == "multiply";
    if (colourMode || mode == "blend") {
        std::shared_ptr<CTalivenLayer> source;
        if (mode == "blend" && stage->rootLayer->GetLayer(Attribute(block, "src"), source)) {
            log(kSourceNotFound, Attribute(block, "src"));
            return;
        }
        surface->Lock();
        // Every edit addresses four-byte pixels.
        if (!surface->GetRow(0) || surface->GetBytesPerPixel() != 4) {
            surface->Unlock();
            log(kNotEditable, id);
            return;
        }
        if (mode == "negative") {
            EditPixels(*surface, [](unsigned char* p) {
                p[0] = static_cast<unsigned char>(255 - p[0]);
                p[1] = static_cast<unsigned char>(255 - p[1]);
                p[2] = static_cast<unsigned char>(255 - p[2]);
            });
        } else if (mode == "add") {
            unsigned char colour[4];
            ColourBytes(Attribute(block, "color"), colour);
            EditPixels(*surface, [&colour](unsigned char* p) {
                for (int i = 0; i < 4; ++i) {
                    p[i] = static_cast<unsigned char>(std::min(255, p[i] + colour[i]));
                }
            });
        } else if (mode == "multiply") {
            unsigned char colour[4];
            ColourBytes(Attribute(block, "color"), colour);
            EditPixels(*surface, [&colour](unsigned char* p) {
                for (int i = 0; i < 3; ++i) {
                    p[i] = static_cast<unsigned char>(p[i] * colour[i] >> 8);
                }
            });
        } else {
            // The source layer as the script has set it (its next page, where lyprop writes, so
            // that a load's replay draws it the same), drawn by the software layer into this surface.
            const IDisplayObject& from = *source->GetNextContent();
            auto renderer = std::make_shared<CNullRenderer>();
            renderer->SetRenderTarget(surface.get());
            CLayer drawer(renderer);
            if (const auto* image = dynamic_cast<const ILayer*>(&from)) {
                drawer.SetSurface(image->GetSurface());
                drawer.SetMaskSurface(image->GetMaskSurface());
                drawer.SetColorKey(image->GetColorKey());
            }
            drawer.SetLeft(from.GetLeft());
            drawer.SetTop(from.GetTop());
            drawer.SetAlpha(from.GetAlpha());
            drawer.SetAnchorX(from.GetAnchorX());
            drawer.SetAnchorY(from.GetAnchorY());
            drawer.SetXScale(from.GetXScale());
            drawer.SetYScale(from.GetYScale());
            drawer.SetRotate(from.GetRotate());
            drawer.SetReverseX(from.GetReverseX());
            drawer.SetReverseY(from.GetReverseY());
            drawer.SetClip(from.GetClip());
            drawer.SetLayerMode(from.GetLayerMode());
            drawer.SetVisible(from.GetVisible());
            drawer.Draw(CMatrix2D(), 255.0f);
        }
        surface->OnPixelsWritten();
        surface->Unlock();
        layer->OnPixelsChanged();
        // A movie layer shows its frame as decoded, as it does after every frame it shows.
        if (CMja* movie = layer->GetMovie()) {
            movie->Invalidate();
        }
    }
    if (!restoring) {
        saveData->layerRecords[id].push_back(block);
    }
}

} // namespace taliven
