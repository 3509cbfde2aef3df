/*
 * Builds frame animations step by step from one tag: init creates a layer with its first frame,
 * add appends a frame, and end appends a null one. The frame is made before the target layer is
 * looked up, so a path that does not use it must release its surfaces. Outside a restore, the
 * blocks are also recorded under the layer's id, in the order a replay needs.
 */
#include "GRAPHICS/CAnimationLayer.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "GRAPHICS/LayerAttributes.h"
#include "script/CTaliven.h"
#include "tags/ImageLayer.h"
#include "tags/LayerMessages.h"
#include "tags/TagAttributes.h"

#include <string>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::kFileNotFound;
using tags::kMaskNotFound;
using tags::Number;

namespace {

const char* const kAnimationNotFound = "%s(%d): [%s id=\"%s\"] 指定されたアニメーションが見つかりません。";

} // namespace

void CTaliven::TagAnime(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    const std::string& mode = Attribute(block, "mode");
    auto log = [&](const char* message, const std::string& value) {
        Log(1, Localize(message).c_str(), caret.file.c_str(), block.line, block.name.c_str(), value.c_str());
    };
    CSurfaceManager& cache = *stage->surfaceManager;

    // The frame: a picture with its optional mask, anchored at its middle, placed by the tag.
    std::shared_ptr<ILayer> frame;
    if (mode != "end") {
        std::shared_ptr<ISurface> picture = cache.Get(Attribute(block, "file"));
        if (!picture) {
            log(kFileNotFound, Attribute(block, "file"));
            return;
        }
        std::shared_ptr<ISurface> mask;
        if (Has(block, "mask")) {
            mask = cache.Get(Attribute(block, "mask"));
            if (!mask) {
                log(kMaskNotFound, Attribute(block, "mask"));
                // The picture was already taken from the cache, so its reference must go back
                // before leaving.
                cache.Release(picture.get());
                return;
            }
        }
        frame = tags::MakeImageLayer(*stage->layerFactory, cache, picture, mask);
        ApplyLayerAttributes(frame.get(), block.attributes);
    }
    // A frame that goes nowhere hands its references back.
    auto dropFrame = [&] {
        if (!frame) {
            return;
        }
        // A mask the layer refused was released by MakeImageLayer, so only the surfaces the frame
        // really holds are released here.
        cache.Release(frame->GetSurface().get());
        if (const std::shared_ptr<ISurface> mask = frame->GetMaskSurface()) {
            cache.Release(mask.get());
        }
    };

    std::shared_ptr<CTalivenLayer> scene;
    // GetLayer answers true when the id is missing, and the && then keeps the empty scene from
    // being used.
    const bool found = !stage->rootLayer->GetLayer(id, scene) &&
                       dynamic_cast<CAnimationLayer*>(scene->GetNextContent()) != nullptr;
    if (mode == "init") {
        auto animation = std::make_shared<CAnimationLayer>();
        animation->SetFirstFrame(frame);
        // The delete goes by the same id, so it has to come before SetLayer or it would hit the
        // new layer.
        TagLayerDelete(block, restoring);
        stage->rootLayer->SetLayer(
            id, std::make_shared<CTalivenLayer>(stage->surfaceManager, std::shared_ptr<IDisplayObject>(animation)));
        if (!restoring) {
            // Assigned, not appended: the records start afresh with this init, and later frames
            // are pushed behind it.
            saveData->layerRecords[id] = {block};
        }
        return;
    }
    if (!found) {
        log(kAnimationNotFound, id);
        dropFrame();
        return;
    }
    if (mode == "add" || mode == "end") {
        scene->AddAnimationFrame(frame, static_cast<unsigned>(Number(block, "time")));
    } else {
        dropFrame();
    }
    if (!restoring) {
        saveData->layerRecords[id].push_back(block);
    }
}

} // namespace taliven
