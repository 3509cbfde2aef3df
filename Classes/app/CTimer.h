#pragma once

#include <cstdint>

namespace taliven {

// The process clock. One instance, made by GetTimer and deleted by DeleteTimer. The system timer
// resolution it raises on other systems is already 1 ms here.
class CTimer {
public:
    CTimer() = default;
    virtual ~CTimer() = default;
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Milliseconds since an arbitrary start, wrapping at 2^32: compare readings only by their
    // unsigned difference (now - then > limit), never by < or >.
    uint32_t GetTime() const;
};

// The process timer, made on the first call.
CTimer* GetTimer();
// Deletes the process timer when there is one.
void DeleteTimer();

// Suspends the thread for the given milliseconds.
void SleepMs(uint32_t milliseconds);

// The local wall-clock time: year (four digits), month 1-12, day, hour 0-23, minute, second.
void GetLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second);

} // namespace taliven
