#include "GRAPHICS/TweenRegistry.h"

#include <map>
#include <vector>

namespace taliven {

namespace {

struct TweenRegistry {
    // Walked in id order, so of two tweens writing one property the newer one writes last.
    std::map<unsigned, ITween*> main;
    // Registrations made while a pass walks the main map wait here until the pass ends.
    std::map<unsigned, ITween*> pending;
    bool busy = false;
    unsigned nextId = 1;
};

TweenRegistry& Registry()
{
    static TweenRegistry registry;
    return registry;
}

// The live tween under the id; entries deleted earlier in the running pass are null.
ITween* Find(unsigned id)
{
    TweenRegistry& registry = Registry();
    auto it = registry.main.find(id);
    if (it != registry.main.end() && it->second) {
        return it->second;
    }
    it = registry.pending.find(id);
    if (it != registry.pending.end() && it->second) {
        return it->second;
    }
    return nullptr;
}

} // namespace

unsigned RegisterTween(ITween* tween)
{
    TweenRegistry& registry = Registry();
    const unsigned id = registry.nextId++;
    (registry.busy ? registry.pending : registry.main)[id] = tween;
    return id;
}

bool IsTweenRegistered(unsigned id)
{
    return Find(id) != nullptr;
}

void StopTween(unsigned id)
{
    if (ITween* tween = Find(id)) {
        tween->Stop();
    }
}

void FinishTween(unsigned id)
{
    if (ITween* tween = Find(id)) {
        tween->Finish();
    }
}

TTween<int>* FindIntTween(unsigned id)
{
    return dynamic_cast<TTween<int>*>(Find(id));
}

void UpdateAllTweens(unsigned now)
{
    TweenRegistry& registry = Registry();
    registry.busy = true;
    std::vector<unsigned> ended;
    for (auto& [id, tween] : registry.main) {
        if (tween && tween->Update(now)) {
            // Null the entry before deleting, so that what the destructor triggers finds it gone.
            ITween* done = tween;
            tween = nullptr;
            delete done;
            ended.push_back(id);
        }
    }
    registry.busy = false;
    for (unsigned id : ended) {
        registry.main.erase(id);
    }
    for (auto& entry : registry.pending) {
        // Pending ids are newer than every id of the main map: each goes in at the end.
        registry.main.insert(registry.main.end(), entry);
    }
    registry.pending.clear();
}

void DeleteAllTweens()
{
    TweenRegistry& registry = Registry();
    for (auto* map : {&registry.main, &registry.pending}) {
        for (auto& entry : *map) {
            delete entry.second;
        }
        map->clear();
    }
}

} // namespace taliven
