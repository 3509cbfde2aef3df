#include "GRAPHICS/CTweenQueue.h"
#include "GRAPHICS/TweenRegistry.h"
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "tags/EaseNames.h"
#include "tags/LayerMessages.h"
#include "tags/TagAttributes.h"
#include "text/CLinkableTextRenderer.h"

#include <algorithm>

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::kLayerNotFound;
using tags::Number;
using tags::SwitchOn;

namespace {

// What an id of the tween tags names: a scene layer, the root ("!"), or a message layer ("~name").
struct CTweenTarget {
    std::shared_ptr<IDisplayObject> object;
    // Set for a scene layer and the root.
    std::shared_ptr<CTalivenLayer> layer;
    // Set for a message layer: its name.
    const std::string* messageLayer = nullptr;
};

CTweenTarget FindTweenTarget(CStage& stage, const std::string& id)
{
    CTweenTarget target;
    if (stage.rootLayer->GetLayer(id, target.layer) && id == "!") {
        target.layer = stage.rootLayer;
    }
    if (target.layer) {
        target.object = target.layer;
        return target;
    }
    if (!id.empty() && id[0] == '~') {
        const auto& entries = stage.GetMessageLayers().GetEntries();
        auto found = entries.find(id.substr(1));
        if (found != entries.end()) {
            target.object = found->second.renderer;
            target.messageLayer = &found->first;
        }
    }
    return target;
}

// The setter of a tweened property, holding its target weakly: an endless tween never keeps a
// deleted layer alive, and writes nothing once it is gone. Empty for a word outside the six.
TTween<int>::Setter SetterOf(const std::string& param, const std::shared_ptr<IDisplayObject>& object)
{
    using Member = void (IDisplayObject::*)(int);
    static const std::pair<const char*, Member> kParams[] = {
        {"left", &IDisplayObject::SetLeft},     {"top", &IDisplayObject::SetTop},
        {"alpha", &IDisplayObject::SetAlpha},   {"xscale", &IDisplayObject::SetXScale},
        {"yscale", &IDisplayObject::SetYScale}, {"rotate", &IDisplayObject::SetRotate},
    };
    for (const auto& [name, member] : kParams) {
        if (param == name) {
            return [target = std::weak_ptr<IDisplayObject>(object), setter = member](int value) {
                if (auto alive = target.lock()) {
                    ((*alive).*setter)(value);
                }
            };
        }
    }
    return {};
}

void AddTargetTween(CStage& stage, const CTweenTarget& target, unsigned id)
{
    if (target.layer) {
        target.layer->AddTween(id);
    } else if (target.messageLayer) {
        stage.AddMessageLayerTween(*target.messageLayer, id);
    }
}

// A positive time in ms that the wrapping 32-bit clock can tell apart from the past.
unsigned Milliseconds(int value) { return static_cast<unsigned>(std::max(value, 0)); }

} // namespace

void CTaliven::TagLayerTween(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    const CTweenTarget target = FindTweenTarget(*stage, id);
    if (!target.object) {
        Log(2, Localize(kLayerNotFound).c_str(), caret.file.c_str(), block.line, block.name.c_str(), id.c_str());
        return;
    }
    const std::string& param = Attribute(block, "param");
    TTween<int>::Setter setter = SetterOf(param, target.object);
    if (!setter) {
        return;
    }
    int from = Number(block, "from");
    int to = Number(block, "to");
    if (param == "xscale" || param == "yscale") {
        from = PercentToFixed(from);
        to = PercentToFixed(to);
    }
    const unsigned delay = Milliseconds(Number(block, "delay"));
    const unsigned duration = Milliseconds(!Has(block, "time") && Has(block, "msec") ? Number(block, "msec")
                                                                                      : Number(block, "time"));
    auto tween = std::make_unique<TTween<int>>(setter, from, to, duration, delay);
    if (!tweenSetOpen) {
        setter(from);
    }
    if (const int ease = tags::EaseTypeOfName(Attribute(block, "ease")); ease != 0) {
        tween->SetEaseType(ease);
    }
    const bool deleteLayer = SwitchOn(block, "delete");
    int loopCount = 0;
    int yoyoCount = 0;
    if (Has(block, "loop") || Has(block, "repeat")) {
        loopCount = Number(block, Has(block, "loop") ? "loop" : "repeat");
        tween->SetLoopCount(loopCount);
    } else if (Has(block, "yoyo")) {
        yoyoCount = Number(block, "yoyo");
        tween->SetYoyoCount(yoyoCount);
    }

    // The end action: only the first that applies is set.
    std::shared_ptr<const void> syncLife;
    if (SwitchOn(block, "sync")) {
        // The tween holds the wait's life until it is deleted, ended or stopped alike.
        syncLife = std::make_shared<char>(0);
        tween->SetCompletionHandler([syncLife] {});
    } else if (deleteLayer) {
        // The tween ends in play, so the layer's records go with it, even for a tween a load
        // started again.
        tween->SetCompletionHandler([this, action = block] {
            CScriptBlock removal = action;
            TagLayerDelete(removal, false);
        });
    } else if ((Has(block, "file") || Has(block, "label") || Has(block, "handler")) &&
               !RefuseRestoredHandler(block, restoring)) {
        tween->SetCompletionHandler([this, action = block] { OnLayerEvent(0, true, action); });
    }

    if (tweenSetOpen) {
        queuedTweens.push_back(CQueuedTween{std::move(tween), id, target.object, syncLife});
    } else {
        AddTargetTween(*stage, target, RegisterTween(tween.release()));
        if (syncLife && !restoring) {
            WaitForTween(syncLife);
        }
    }

    if (restoring) {
        return;
    }
    // Every negative count runs for ever, like -1.
    if (loopCount < 0 || yoyoCount < 0 || deleteLayer) {
        saveData->layerRecords[id].push_back(block);
        return;
    }
    // A finite tween is saved as the state it ends in, merged into the layer's lyprop record.
    CScriptBlock end("lyprop", "id", id, block.line);
    end.attributes[param] = Attribute(block, loopCount == 0 && yoyoCount % 2 == 1 ? "from" : "to");
    saveData->StoreTag(end, true);
}

void CTaliven::WaitForTween(std::weak_ptr<const void> life)
{
    caret.waitTween = true;
    caret.waitTweenLife = std::move(life);
    ChangeStatus(STATUS_WAIT);
}

void CTaliven::TagLayerTweenDelete(CScriptBlock& block, bool restoring)
{
    const std::string& id = Attribute(block, "id");
    const CTweenTarget target = FindTweenTarget(*stage, id);
    if (target.layer) {
        target.layer->FinishTweens();
    } else if (!id.empty() && id[0] == '~') {
        stage->FinishMessageLayerTweens(id.substr(1));
    }
    if (!restoring) {
        saveData->RemoveTag(id, "lytween", true);
    }
}

void CTaliven::TagTweenSet(CScriptBlock&, bool)
{
    if (!tweenSetOpen) {
        tweenSetOpen = true;
        queuedTweens.clear();
    }
}

void CTaliven::TagTweenSetEnd(CScriptBlock&, bool restoring)
{
    if (!tweenSetOpen) {
        return;
    }
    tweenSetOpen = false;
    auto queue = std::make_unique<CTweenQueue>();
    std::map<std::string, CTweenTarget> targets;
    std::weak_ptr<const void> syncLife;
    for (CQueuedTween& queued : queuedTweens) {
        // A layer deleted or made anew since its tween was queued drops the tween.
        CTweenTarget target = FindTweenTarget(*stage, queued.id);
        if (!target.object || target.object != queued.target.lock()) {
            continue;
        }
        if (!queued.syncLife.expired()) {
            syncLife = queued.syncLife;
        }
        queue->Push(queued.tween.release());
        targets.emplace(queued.id, std::move(target));
    }
    queuedTweens.clear();
    const unsigned queueId = RegisterTween(queue.release());
    for (const auto& [id, target] : targets) {
        AddTargetTween(*stage, target, queueId);
    }
    // The wait of a sync tween in the set starts now that the queue runs.
    if (!syncLife.expired() && !restoring) {
        WaitForTween(syncLife);
    }
}

} // namespace taliven
