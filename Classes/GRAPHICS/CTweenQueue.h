#pragma once

#include "GRAPHICS/ITween.h"

#include <deque>
#include <memory>

namespace taliven {

// Runs its tweens one after another as one tween; the next starts in the same update in which the
// one before it ends. Owns its tweens.
class CTweenQueue : public ITween {
public:
    CTweenQueue() = default;
    ~CTweenQueue() override;

    // Appends a tween and takes ownership of it.
    void Push(ITween* tween);

    // True when the queue is empty, after running as many queued tweens as end at `now`.
    bool Update(unsigned now) override;
    // Stop or Finish every queued tween in order, deleting each; the queue is left empty.
    void Stop() override;
    void Finish() override;

private:
    std::deque<std::unique_ptr<ITween>> tweens;
};

} // namespace taliven
