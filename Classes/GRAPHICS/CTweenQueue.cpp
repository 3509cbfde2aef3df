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
        if (!tweens.front()->Update(now)) {
            return false;
        }
        tweens.pop_front();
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
