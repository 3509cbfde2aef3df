/*
 * Plays a map of timed frames by working out from the timer which one is due, both when drawing
 * and when asked about changes. The two passes share start, the beginning of the current cycle,
 * and drawnFrame, which lets the change test notice that another frame has come due since the last
 * draw.
 */
#include "GRAPHICS/CAnimationLayer.h"

#include "app/CTimer.h"

namespace taliven {

// Gives null both when no entry exists at time 0 and when that entry is empty; the size getters
// then fall back to the layer's position or to 0.
const IDisplayObject* CAnimationLayer::FirstFrame() const
{
    const auto it = frames.find(0);
    return it == frames.end() ? nullptr : it->second.get();
}

int CAnimationLayer::GetRight() const
{
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetRight() : left;
}

int CAnimationLayer::GetBottom() const
{
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetBottom() : top;
}

int CAnimationLayer::GetWidth() const
{
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetWidth() : 0;
}

int CAnimationLayer::GetHeight() const
{
    const IDisplayObject* first = FirstFrame();
    return first ? first->GetHeight() : 0;
}

IDisplayObject* CAnimationLayer::Clone(bool copyValues)
{
    auto* copy = new CAnimationLayer();
    if (copyValues) {
        copy->CopyProperties(*this);
        // Copies the pointers, not the frames, so both layers show the same frame objects.
        copy->frames = frames;
        copy->start = start;
    }
    return copy;
}

void CAnimationLayer::SetFirstFrame(std::shared_ptr<IDisplayObject> frame)
{
    start = GetTimer()->GetTime();
    frames.clear();
    frames[0] = std::move(frame);
    MarkChanged();
}

void CAnimationLayer::AddFrame(std::shared_ptr<IDisplayObject> frame, unsigned time)
{
    frames[time] = std::move(frame);
    MarkChanged();
}

// Relies on the map being sorted by time. With frames at 0 and 100 and an end marker at 250, an
// elapsed 620 moves start on by 500; the second call sees 120 and returns the frame at 100.
IDisplayObject* CAnimationLayer::DueFrame()
{
    const unsigned elapsed = GetTimer()->GetTime() - start;
    unsigned previous = 0;
    for (const auto& [time, frame] : frames) {
        if (elapsed < time) {
            const auto shown = frames.find(previous);
            return shown != frames.end() ? shown->second.get() : nullptr;
        }
        if (!frame) {
            if (time == 0) {
                // A cycle of no length would restart for ever: show the first frame instead.
                for (const auto& entry : frames) {
                    if (entry.second) {
                        return entry.second.get();
                    }
                }
                return nullptr;
            }
            // Whole cycles at once: the same place as restarting cycle by cycle.
            start += elapsed / time * time;
            return DueFrame();
        }
        previous = time;
    }
    return nullptr;
}

void CAnimationLayer::OnDraw(const CMatrix2D& world, float alpha, int)
{
    IDisplayObject* frame = DueFrame();
    drawnFrame = frame;
    if (frame) {
        frame->Draw(world, alpha);
    }
}

bool CAnimationLayer::TakeContentChanged()
{
    IDisplayObject* frame = DueFrame();
    // Asked even when the frame has switched, so that the frame's own change is consumed now and
    // not reported again later.
    const bool shown = frame && frame->TakeChanged();
    return frame != drawnFrame || shown;
}

} // namespace taliven
