/*
 * Keeps one process-wide clock object behind a file-local pointer and passes tick, sleep and
 * calendar requests to the os layer.
 */
#include "app/CTimer.h"

#include "platform/os/OsServices.h"

namespace taliven {

namespace {
CTimer* processTimer = nullptr;
}

uint32_t CTimer::GetTime() const
{
    return os::GetTickCount();
}

CTimer* GetTimer()
{
    if (!processTimer) {
        processTimer = new CTimer();
    }
    return processTimer;
}

void DeleteTimer()
{
    delete processTimer;
    // Once cleared, a later GetTimer makes a new timer and a repeated DeleteTimer does nothing.
    processTimer = nullptr;
}

void SleepMs(uint32_t milliseconds)
{
    os::SleepMilliseconds(milliseconds);
}

void GetLocalDateTime(int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    // A single reading fills all six outputs, so they belong to the same moment.
    const os::LocalDateTime now = os::GetLocalDateTime();
    year = now.year;
    month = now.month;
    day = now.day;
    hour = now.hour;
    minute = now.minute;
    second = now.second;
}

} // namespace taliven
