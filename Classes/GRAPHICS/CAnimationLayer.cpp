#include "GRAPHICS/CAnimationLayer.h"

#include "app/CTimer.h"

namespace taliven {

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
}

void CAnimationLayer::AddFrame(std::shared_ptr<IDisplayObject> frame, unsigned time)
{
    frames[time] = std::move(frame);
}

void CAnimationLayer::OnDraw(const CMatrix2D& world, float alpha, int)
{
    const unsigned elapsed = GetTimer()->GetTime() - start;
    unsigned previous = 0;
    for (const auto& [time, frame] : frames) {
        if (elapsed < time) {
            const auto shown = frames.find(previous);
            if (shown != frames.end() && shown->second) {
                shown->second->Draw(world, alpha);
            }
            return;
        }
        if (!frame) {
            if (time == 0) {
                // A cycle of no length would restart for ever: show the first frame instead.
                for (const auto& entry : frames) {
                    if (entry.second) {
                        entry.second->Draw(world, alpha);
                        break;
                    }
                }
                return;
            }
            // Whole cycles at once: the same place as restarting cycle by cycle.
            start += elapsed / time * time;
            OnDraw(world, alpha, 0);
            return;
        }
        previous = time;
    }
}

} // namespace taliven
