#pragma once
#include <functional>
#include <memory>

#include "sound/ISound.h"

namespace taliven {

// Plays one PCM source, once or looped, polled once a frame.
class ISoundPlayer {
public:
    using FinishCallback = std::function<void()>;

    virtual ~ISoundPlayer() = default;
    // Prepares buffers for the source: the whole sound, or a streaming ring. False on success.
    virtual bool Open(std::shared_ptr<ISound> sound, bool whole) = 0;
    // Releases the buffers and the source; the volume and the finish callback stay.
    virtual void Close() = 0;
    // Refills a streaming ring and detects the end of a once-played sound; the finish callback
    // runs here, as the last thing the step does.
    virtual void Update() = 0;
    // Starts from the first sample. False on success.
    virtual bool Play(bool loop) = 0;
    // Stops and returns the play position to 0.
    virtual void Stop() = 0;
    // 0 stopped, 1 playing once, 2 playing looped.
    virtual int IsPlaying() = 0;
    // Per mille, 0 to 1000.
    virtual int GetVolume() = 0;
    virtual FinishCallback GetFinishCallback() = 0;
    // Per mille; values outside 0 to 1000 are clamped.
    virtual void SetVolume(int volume) = 0;
    virtual void SetFinishCallback(FinishCallback callback) = 0;
    virtual void ClearFinishCallback() = 0;
};

} // namespace taliven
