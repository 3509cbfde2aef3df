#pragma once

#include <map>
#include <memory>

#include "GRAPHICS/CDisplayObject.h"

namespace taliven {

// A timed sequence of display objects shown one at a time at the animation's place: each frame
// from its start time (ms after the cycle start, live timer) until the next frame's, and an end
// marker (an empty frame) starts the cycle again. Frames get no update pass. Without an end
// marker nothing is drawn from the last frame's time on; a cycle of length 0 shows its first frame.
class CAnimationLayer : public CDisplayObject {
public:
    using FrameMap = std::map<unsigned, std::shared_ptr<IDisplayObject>>;

    CAnimationLayer() = default;
    ~CAnimationLayer() override = default;

    int GetRight() const override;
    int GetBottom() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    IDisplayObject* Clone(bool copyValues) override;

    // Restarts the clock and drops every frame; frame becomes the one at time 0.
    virtual void SetFirstFrame(std::shared_ptr<IDisplayObject> frame);
    // Replaces any frame at that time; an empty frame marks the end of the cycle.
    virtual void AddFrame(std::shared_ptr<IDisplayObject> frame, unsigned time);
    virtual const FrameMap& GetFrames() const { return frames; }

protected:
    void OnDraw(const CMatrix2D& world, float alpha, int dirty) override;
    // Another frame is due, or the shown frame changed.
    bool TakeContentChanged() override;
    const IDisplayObject* FirstFrame() const;
    // The frame due at the live timer (null: none), the cycle start moved on by whole cycles.
    IDisplayObject* DueFrame();

    FrameMap frames;
    unsigned start = 0;
    // Compared only, never followed: the frame the last draw pass showed.
    const IDisplayObject* drawnFrame = nullptr;
};

} // namespace taliven
