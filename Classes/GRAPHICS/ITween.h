#pragma once

namespace taliven {

// A time-based animation kept in the tween registry.
class ITween {
public:
    virtual ~ITween() = default;
    // Advances to `now` (ms of the process clock); true once the tween has ended, after which the
    // registry deletes it.
    virtual bool Update(unsigned now) = 0;
    // Ends the tween where it stands, without its completion handler.
    virtual void Stop() = 0;
    // Ends the tween at its final value and runs its completion handler; nothing when already ended.
    virtual void Finish() = 0;
};

} // namespace taliven
