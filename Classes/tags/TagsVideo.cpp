#include "GRAPHICS/CMja.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"

#include <memory>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;

namespace {

const char* const kVideoNotFound = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つかりません。";
const char* const kVideoNotSupported = "%s(%d): [%s file=\"%s\"] 指定されたファイルは非対応形式です。";

} // namespace

void CTaliven::TagVideo(CScriptBlock& block, bool restoring)
{
    if (Has(block, "id")) {
        // The layer form: a .mja frame animation under the id, like an image layer of lyc. Nothing
        // changes in the scene unless the animation opens.
        const std::string& id = Attribute(block, "id");
        const std::string& name = Attribute(block, "file");
        std::shared_ptr<CFile> file = stage->GetPackFileFactory().Create();
        if (file->Open(name) && file->Open(name + ".mja")) {
            Log(1, Localize(kVideoNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), name.c_str());
            return;
        }
        std::shared_ptr<ISurface> surface = stage->surfaceFactory->Create();
        auto movie = std::make_shared<CMja>();
        if (movie->Open(surface.get(), file, Has(block, "loop") && Attribute(block, "loop") != "0")) {
            Log(1, Localize(kVideoNotSupported).c_str(), caret.file.c_str(), block.line, block.name.c_str(),
                name.c_str());
            return;
        }
        std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
        layer->SetSurface(surface);
        layer->SetAnchorX(layer->GetWidth() / 2);
        layer->SetAnchorY(layer->GetHeight() / 2);
        TagLayerDelete(block, restoring);
        stage->rootLayer->SetLayer(id, std::make_shared<CTalivenLayer>(stage->surfaceManager, layer, movie));
        if (!restoring) {
            saveData->layerRecords[id] = {block};
        }
        return;
    }
    // A movie is never recorded: a loaded game does not play it again. One that cannot start
    // lets the script go on at once rather than entering the video status for a frame.
    if (restoring) {
        return;
    }
    videoSkipMode = Has(block, "skip") ? Number(block, "skip") : 1;
    if (stage->video->Play(tags::Attribute(block, "file"))) {
        return;
    }
    // A movie started from inside the video status (a Lua hook) takes the first one's place;
    // entering the status again would make it its own previous status, never left.
    if (GetStatus() != STATUS_VIDEO) {
        ChangeStatus(STATUS_VIDEO);
    }
}

} // namespace taliven
