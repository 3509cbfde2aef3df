#pragma once

#include "GRAPHICS/Easing.h"
#include "GRAPHICS/ITween.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace taliven {

// Eases one property from `from` to `to` over `duration` ms, starting `delay` ms after its first
// update, and hands every value (truncated toward zero) to the setter. Linear unless an easing
// type is set. Instantiated for int.
template <typename T> class TTween : public ITween {
public:
    using Setter = std::function<void(T)>;
    using Handler = std::function<void()>;

    TTween(Setter setter, T from, T to, unsigned duration, unsigned delay)
        : from(static_cast<double>(from)), to(static_cast<double>(to)), duration(duration),
          delay(delay), setter(std::move(setter))
    {
    }

    // Easing type 0-30 (Easing.h); other values ease linearly.
    void SetEaseType(int easeType) { type = easeType; }
    // Further runs from `from` to `to` after the first; -1 runs forever. Wins over the yoyo count.
    void SetLoopCount(int count) { loopCount = count; }
    // Further runs, each in the opposite direction of the one before; -1 runs forever.
    void SetYoyoCount(int count) { yoyoCount = count; }
    // Called once when the tween ends by itself or through Finish, never through Stop.
    void SetCompletionHandler(Handler handler) { onComplete = std::move(handler); }

    bool Update(unsigned now) override
    {
        if (finished) {
            return true;
        }
        if (!started) {
            started = true;
            start = now + delay;
            end = start + duration;
        }
        // Times are on the wrapping 32-bit clock: only signed differences tell before from after.
        double value;
        if (static_cast<int32_t>(now - start) <= 0) {
            value = from;
        } else if (static_cast<int32_t>(now - end) >= 0) {
            value = to;
        } else {
            value = Ease(type, static_cast<double>(now - start), from, to - from,
                         static_cast<double>(end - start), param1, param2);
        }
        Set(value);
        if (value != to) {
            return false;
        }
        if (loopCount != 0) {
            NextRun();
            if (loopCount > 0) {
                --loopCount;
            }
            return false;
        }
        if (yoyoCount != 0) {
            std::swap(from, to);
            NextRun();
            if (yoyoCount > 0) {
                --yoyoCount;
            }
            return false;
        }
        Complete();
        return true;
    }

    void Stop() override { finished = true; }

    void Finish() override
    {
        if (finished) {
            return;
        }
        Set(yoyoCount > 0 && yoyoCount % 2 == 1 ? from : to);
        Complete();
    }

private:
    void Set(double value)
    {
        if (setter) {
            // Overshooting curves may pass script-given ends beyond what T holds; a conversion
            // out of range is undefined, so the value stops at T's edge.
            const double low = static_cast<double>(std::numeric_limits<T>::lowest());
            const double high = static_cast<double>(std::numeric_limits<T>::max());
            setter(static_cast<T>(value <= low ? low : value >= high ? high : value));
        }
    }

    void NextRun()
    {
        const unsigned length = end - start;
        start = end;
        end = start + length;
    }

    void Complete()
    {
        finished = true;
        if (onComplete) {
            // Run a copy: what the handler triggers may destroy this tween.
            Handler handler = onComplete;
            handler();
        }
    }

    int type = 0;
    double param1 = 0.0;
    double param2 = 0.0;
    double from;
    double to;
    unsigned duration;
    unsigned delay;
    unsigned start = 0;
    unsigned end = 0;
    bool started = false;
    int loopCount = 0;
    int yoyoCount = 0;
    Setter setter;
    Handler onComplete;
    bool finished = false;
};

extern template class TTween<int>;

} // namespace taliven
