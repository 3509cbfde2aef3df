/*
 * Creates, deletes and changes scene layers for script tags, and keeps the save records that
 * rebuild them on a load. A picture comes from the surface cache or, when the cache gives none, is
 * a blank surface, and its layer is hung under the stage's root. Creation calls deletion for the
 * same id once the new layer is ready, and only then writes its record. While restoring, the stage
 * changes but saveData is left as it is.
 */
#include "GRAPHICS/CTalivenLayer.h"
#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/LayerAttributes.h"
#include "script/CTaliven.h"
#include "tags/ImageLayer.h"
#include "tags/LayerMessages.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <string>
#include <vector>

namespace taliven {

using tags::Attribute;
using tags::kFileNotFound;
using tags::kLayerNotFound;
using tags::kMaskNotFound;
using tags::Has;
using tags::Number;

namespace {

// Sides of a blank surface from a script; beyond this it is refused as a bad attribute.
constexpr int kMaxBlankSide = 16384;

// Null for a missing width, height or color and for sides outside 1 to kMaxBlankSide, so a tag
// with only a wrong file name ends in the caller's file-not-found message.
std::shared_ptr<ISurface> MakeBlankSurface(ISurfaceFactory& factory, const CScriptBlock& block)
{
    if (!Has(block, "width") || !Has(block, "height") || !Has(block, "color")) {
        return nullptr;
    }
    const int width = Number(block, "width");
    const int height = Number(block, "height");
    if (width <= 0 || height <= 0 || width > kMaxBlankSide || height > kMaxBlankSide) {
        return nullptr;
    }
    const std::string& text = Attribute(block, "color");
    const uint32_t color = ParseLeadingUnsigned32(text, 16);
    // Six characters carry no alpha: "ff8000" gives 0xff8000 on a 24-bit surface, "80ff8000" gives
    // 0x80ff8000 on a 32-bit one. Any other length also gets 32 bits.
    const ISurface::PIXEL_BITS bits = text.size() == 6 ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32;
    std::shared_ptr<ISurface> surface = factory.Create();
    if (!surface || surface->Init(width, height, bits, 0)) {
        return nullptr;
    }
    surface->Lock();
    surface->Fill(static_cast<int>(color));
    surface->OnPixelsWritten();
    surface->Unlock();
    return surface;
}

std::string DescribeSurfaces(const CSurfaceManager::SurfaceMap& surfaces, double& megabytes)
{
    std::string names;
    double bytes = 0;
    for (const auto& [name, surface] : surfaces) {
        bytes += surface ? surface->GetByteSize() : 0;
        names += name + ", ";
    }
    megabytes = bytes / 1024 / 1024;
    return names;
}

} // namespace

void CTaliven::TagLayerCreate(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    CSurfaceManager& cache = *stage->surfaceManager;
    std::shared_ptr<ISurface> surface = cache.Get(Attribute(block, "file"));
    if (!surface) {
        surface = MakeBlankSurface(*stage->surfaceFactory, block);
        if (!surface) {
            Log(1, Localize(kFileNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(),
                Attribute(block, "file").c_str());
            return;
        }
    }
    std::shared_ptr<ISurface> mask;
    if (Has(block, "mask")) {
        mask = cache.Get(Attribute(block, "mask"));
        // A mask must be an 8-bit surface. On a refusal, what was taken above is released here, as
        // no layer exists yet to do it.
        if (!mask || mask->GetPixelBits() != ISurface::PIXEL_BITS_8) {
            Log(1, Localize(kMaskNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(),
                Attribute(block, "mask").c_str());
            if (mask) {
                cache.Release(mask.get());
            }
            cache.Release(surface.get());
            return;
        }
    }

    std::shared_ptr<ILayer> layer = tags::MakeImageLayer(*stage->layerFactory, cache, surface, mask);
    // The old layer goes only now that the new one is made, so a tag that fails leaves it
    // standing. Deletion also erases the records of this id, so it must come before the new record
    // is stored.
    TagLayerDelete(block, restoring);
    stage->rootLayer->SetLayer(id, std::make_shared<CTalivenLayer>(stage->surfaceManager, layer));
    if (!restoring) {
        // A fresh list of one tag: edits of the replaced picture are forgotten, and TagLayerEdit
        // appends later ones behind this block, so a replay makes the layer before it edits it.
        saveData->layerRecords[id] = {block};
    }
}

void CTaliven::TagLayerDelete(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    std::vector<std::string> removed;
    stage->DeleteLayers(id, &removed);
    if (!restoring && !removed.empty()) {
        auto& records = saveData->layerRecords;
        for (const std::string& name : removed) {
            records.erase(name);
        }
        // Records below the id that made no layer (an id under an image layer) go too, or a
        // load would bring them back.
        if (!id.empty()) {
            const std::string prefix = id + ".";
            // Keys with one prefix stand together in sorted order. For id "1" the scan starts at
            // "1.", erases "1.2" and "1.2.0", and stops before "10", as '.' sorts below '0'.
            for (auto it = records.lower_bound(prefix); it != records.end() && it->first.starts_with(prefix);) {
                it = records.erase(it);
            }
        }
    }
    if (debugMode != 0) {
        double active = 0;
        double cached = 0;
        const std::string activeNames = DescribeSurfaces(stage->surfaceManager->GetActive(), active);
        const std::string cachedNames = DescribeSurfaces(stage->surfaceManager->GetCached(), cached);
        Log(3, "Active(%fMB): %s", active, activeNames.c_str());
        Log(3, "Cache (%fMB): %s", cached, cachedNames.c_str());
    }
}

void CTaliven::TagLayerProperty(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    std::shared_ptr<CTalivenLayer> layer;
    // The scene is asked first; "!" stands for the root only if no layer is found under that name.
    if (stage->rootLayer->GetLayer(id, layer) && id == "!") {
        layer = stage->rootLayer;
    }
    if (layer) {
        layer->ApplyAttributes(block.attributes);
        if (Has(block, "clickablethreshold") || Has(block, "draggable")) {
            // Content that is no image layer gives null here, and both settings are passed over
            // without a log line.
            if (auto* image = dynamic_cast<ILayer*>(layer->GetContentForWrite())) {
                if (Has(block, "clickablethreshold")) {
                    image->SetClickThreshold(Number(block, "clickablethreshold"));
                }
                if (Has(block, "draggable")) {
                    image->SetDraggable(Attribute(block, "draggable") != "0");
                }
            }
        }
        if (Has(block, "alpha")) {
            layer->SetShownAlpha(Number(block, "alpha"));
        }
        if (!restoring) {
            saveData->StoreTag(block, true);
        }
        return;
    }
    // A tilde names a message layer, whose renderer takes the display attributes.
    if (!id.empty() && id[0] == '~') {
        // "~name" looks up "name". A miss makes no layer but falls through to the not-found
        // message.
        if (CLinkableTextRenderer* text = stage->GetMessageLayers().Find(id.substr(1))) {
            ApplyLayerAttributes(text, block.attributes);
            if (!restoring) {
                saveData->StoreTag(block, true);
            }
            return;
        }
    }
    Log(2, Localize(kLayerNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), id.c_str());
}

} // namespace taliven
