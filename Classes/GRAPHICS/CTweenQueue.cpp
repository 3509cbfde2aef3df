#include "GRAPHICS/CTweenQueue.h"

namespace taliven {

CTweenQueue::~CTweenQueue() = default;

void CTweenQueue::Push(ITween* tween)
{
    if (tween) {
        tweens.emplace_back(tween);
    }
}

bool CTweenQueue::Update(unsigned now)
{
    while (!tweens.empty()) {
        // The front is taken out while it runs: its end action may stop or finish this queue,
        // which then neither deletes it under its own update nor leaves an empty queue to pop.
        std::unique_ptr<ITween> tween = std::move(tweens.front());
        tweens.pop_front();
        if (!tween->Update(now)) {
            tweens.push_front(std::move(tween));
            return false;
        }
    }
    return true;
}

void CTweenQueue::Stop()
{
    while (!tweens.empty()) {
        std::unique_ptr<ITween> tween = std::move(tweens.front());
        tweens.pop_front();
        tween->Stop();
    }
}

void CTweenQueue::Finish()
{
    while (!tweens.empty()) {
        std::unique_ptr<ITween> tween = std::move(tweens.front());
        tweens.pop_front();
        tween->Finish();
    }
}

} // namespace taliven
