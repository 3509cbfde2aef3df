/*
 * Connects events to the script blocks that run when they happen. Layer events become closures on
 * the layer that call OnLayerEvent, key and system events are stored as blocks in this object, and
 * sound ends become callbacks on the sound managers. Settings on layers are also written to the
 * layer's save records, unless the tag is itself being replayed from them. Handlers coming from a
 * loaded game pass through RefuseRestoredHandler before they are set, and RefuseRestoredActions
 * does the same for those held outside the layers.
 */
#include "GRAPHICS/ILayer.h"
#include "script/CTaliven.h"
#include "tags/LayerMessages.h"
#include "tags/TagAttributes.h"

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::kLayerNotFound;
using tags::Number;
using tags::SwitchOn;

namespace {

// The ILayer::EVENT_TYPE of a layer event word, or -1.
int LayerEventOf(const std::string& word)
{
    // The index is the event number, so "rollout" answers 2; reordering the words would attach
    // handlers to the wrong events.
    static const char* const kWords[] = {"click", "rollover", "rollout", "dragin", "drag", "dragout"};
    for (int type = 0; type < 6; ++type) {
        if (word == kWords[type]) {
            return type;
        }
    }
    return -1;
}

// The system event blocks by the names of their seton and delon tags (after the prefix).
const std::pair<const char*, CScriptBlock CTaliven::*> kSystemEvents[] = {
    {"automodein", &CTaliven::automodeInEvent},       {"automodeout", &CTaliven::automodeOutEvent},
    {"commandskipin", &CTaliven::commandSkipInEvent}, {"commandskipout", &CTaliven::commandSkipOutEvent},
    {"controlskipin", &CTaliven::controlSkipInEvent}, {"controlskipout", &CTaliven::controlSkipOutEvent},
    {"hidein", &CTaliven::hideInEvent},               {"hideout", &CTaliven::hideOutEvent},
    {"backlogin", &CTaliven::backlogInEvent},         {"backlogout", &CTaliven::backlogOutEvent},
    {"dirchg", &CTaliven::dirChangeEvent},
};

// Only the frame's first click and first rollover run, unless the tag lets its event through.
bool IsLimitLifted(int type, const CScriptBlock& block)
{
    // An empty penetration attribute counts as on; only "0" or its absence keeps the limit.
    return (type != ILayer::EVENT_CLICK && type != ILayer::EVENT_ROLLOVER) || SwitchOn(block, "penetration");
}

} // namespace

// Answers a pointer to this object's own member, so callers set or clear the event by assigning
// through it. Null means the word is no system event.
CScriptBlock* CTaliven::SystemEventBlock(const std::string& event)
{
    for (const auto& [name, member] : kSystemEvents) {
        if (event == name) {
            return &(this->*member);
        }
    }
    return nullptr;
}

// Goes through the key events, the system events and the queues of the current caret and of each
// caret on the call stack. Layer handlers are not visited: their tags are checked one by one when
// they run with restoring set.
void CTaliven::RefuseRestoredActions()
{
    for (auto it = keyEvents.begin(); it != keyEvents.end();) {
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = RefuseRestoredHandler(it->second, true) ? keyEvents.erase(it) : std::next(it);
    }
    for (const auto& [name, member] : kSystemEvents) {
        if (RefuseRestoredHandler(this->*member, true)) {
            // A default block is also what TagDelOn leaves for an event without a handler.
            this->*member = CScriptBlock();
        }
    }
    // The blocks a caret runs first are the handlers its events queued.
    auto refuseQueued = [this](CCaret& held) {
        // The blocks that remain keep their order, so the other queued handlers still run in
        // sequence.
        std::erase_if(held.queue, [this, &held](const CScriptBlock& block) {
            if (!IsRefusedRestoredTag(block.name)) {
                return false;
            }
            Log(1, "%s(%d): [%s] refused: a loaded game may not run this tag from an event", held.file.c_str(),
                block.line, block.name.c_str());
            return true;
        });
    };
    refuseQueued(caret);
    for (CCaret& held : callStack) {
        refuseQueued(held);
    }
}

// For "click" this drops the setonclick and delonclick records of the layer; its lyevent records
// stay.
void CTaliven::RemoveEventRecords(const std::string& id, const std::string& event)
{
    saveData->RemoveTag(id, "seton" + event, true);
    saveData->RemoveTag(id, "delon" + event, true);
}

void CTaliven::TagLayerEvent(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    std::shared_ptr<CTalivenLayer> layer;
    // GetLayer answers true when there is no such layer; the tag is then ignored without a log
    // line.
    if (stage->rootLayer->GetLayer(id, layer)) {
        return;
    }
    const std::string& word = Attribute(block, "type");
    const int type = LayerEventOf(word);
    if (type < 0) {
        return;
    }
    const bool image = layer->GetKind() == CTalivenLayer::KIND_LAYER;
    const std::string& mode = Attribute(block, "mode");
    if (mode == "init") {
        if (RefuseRestoredHandler(block, restoring)) {
            return;
        }
        // The closure holds its own copy of the block, so the action stays valid after this call.
        // Whether the limit is lifted is decided now, not when the event comes.
        layer->SetEventHandler(type, [this, type, lifted = IsLimitLifted(type, block), action = block] {
            OnLayerEvent(type, lifted, action);
        });
        // On an image layer a new handler also turns the event back on, so an earlier disable does
        // not silence it.
        if (image) {
            layer->SetEventEnabled(type, true);
        }
        if (!restoring) {
            // Matched by type and not by mode, and done before the push, which it would otherwise
            // undo.
            saveData->RemoveTagRecord(id, "lyevent", {{"type", word}}, true);
            saveData->layerRecords[id].push_back(block);
        }
    } else if (mode == "reset") {
        layer->SetEventHandler(type, ILayer::Handler());
        if (image) {
            layer->SetEventEnabled(type, true);
        }
        if (!restoring) {
            // The event's seton and delon records go too, or a load would set the handler again.
            saveData->RemoveTagRecord(id, "lyevent", {{"type", word}}, true);
            RemoveEventRecords(id, word);
        }
    } else if (mode == "enable") {
        layer->SetEventEnabled(type, true);
        if (!restoring) {
            // Enabled is saved as the absence of a disable record; no enable record is written.
            saveData->RemoveTagRecord(id, "lyevent", {{"mode", "disable"}, {"type", word}}, true);
        }
    } else if (mode == "disable") {
        layer->SetEventEnabled(type, false);
        if (!restoring) {
            saveData->StoreTagRecord(block, {"mode", "type"}, true);
        }
    }
}

void CTaliven::TagSetOn(CScriptBlock& block, bool restoring)
{
    // Skips the five letters of "seton", so "setonrollover" gives "rollover". A name shorter than
    // that would make substr throw.
    const std::string event = block.name.substr(5);
    // The label is looked for in the file current now, wherever the scenario has moved by then.
    if (Has(block, "label") && !Has(block, "file")) {
        // Written into the block itself, so both the handler's copy and the saved record carry the
        // file.
        block.attributes["file"] = caret.file;
    }
    if (const int type = LayerEventOf(event); type >= 0) {
        std::shared_ptr<CTalivenLayer> layer;
        if (stage->rootLayer->GetLayer(Attribute(block, "id"), layer) || RefuseRestoredHandler(block, restoring)) {
            return;
        }
        layer->SetEventHandler(type, [this, type, lifted = IsLimitLifted(type, block), action = block] {
            OnLayerEvent(type, lifted, action);
        });
        if (!restoring) {
            // The last setting wins at a replay; earlier ones of the event would only grow the save.
            RemoveEventRecords(Attribute(block, "id"), event);
            saveData->layerRecords[Attribute(block, "id")].push_back(block);
        }
        return;
    }
    if (RefuseRestoredHandler(block, restoring)) {
        return;
    }
    if (event == "push") {
        // One block for each key number: a second seton for the same key replaces the first.
        keyEvents[Number(block, "key")] = block;
    } else if (event == "soundfinish") {
        // Runs as a click with the limit lifted, so a real click in the same frame does not hold
        // it back.
        auto action = [this, sound = block] { OnLayerEvent(ILayer::EVENT_CLICK, true, sound); };
        // Without an id the music is meant; with one, a sound effect, and an id not in seIds is
        // ignored.
        if (!Has(block, "id")) {
            musicManager->SetFinishCallback(static_cast<uint32_t>(musicId), action);
        } else if (auto found = seIds.find(Attribute(block, "id")); found != seIds.end()) {
            seManager->SetFinishCallback(static_cast<uint32_t>(found->second), action);
        }
    } else if (CScriptBlock* system = SystemEventBlock(event)) {
        *system = block;
    }
}

void CTaliven::TagDelOn(CScriptBlock& block, bool restoring)
{
    const std::string event = block.name.substr(5);
    if (const int type = LayerEventOf(event); type >= 0) {
        std::shared_ptr<CTalivenLayer> layer;
        if (stage->rootLayer->GetLayer(Attribute(block, "id"), layer)) {
            return;
        }
        layer->SetEventHandler(type, ILayer::Handler());
        if (!restoring) {
            // Remove first, then push, or the new record would go too. The delon is kept because a
            // lyevent record may still set this handler at a replay, and the delon after it clears
            // it again.
            RemoveEventRecords(Attribute(block, "id"), event);
            saveData->layerRecords[Attribute(block, "id")].push_back(block);
        }
    } else if (event == "push") {
        keyEvents.erase(Number(block, "key"));
    } else if (event == "soundfinish") {
        if (!Has(block, "id")) {
            musicManager->ClearFinishCallback(static_cast<uint32_t>(musicId));
        } else if (auto found = seIds.find(Attribute(block, "id")); found != seIds.end()) {
            seManager->ClearFinishCallback(static_cast<uint32_t>(found->second));
        }
    } else if (CScriptBlock* system = SystemEventBlock(event)) {
        *system = CScriptBlock();
    }
}

void CTaliven::TagLayerDrag(CScriptBlock& block, bool)
{
    const std::string& id = Attribute(block, "id");
    std::shared_ptr<CTalivenLayer> layer;
    if (stage->rootLayer->GetLayer(id, layer)) {
        Log(2, Localize(kLayerNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), id.c_str());
        return;
    }
    // No record is written, so a drag is not part of the saved layer state.
    layer->BeginDrag();
}

} // namespace taliven
