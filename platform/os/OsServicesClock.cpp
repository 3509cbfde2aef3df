/*
 * Supplies ticks, sleeping and the local date. Ticks come from the monotonic clock plus an offset
 * or, in manual mode, from a counter that sleeping and advancing move. The local date is read from
 * the system clock in either mode.
 */
#include "platform/os/OsServices.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace taliven::os {

namespace {

std::atomic<uint32_t> tickOffset{0};
std::atomic<bool> manualOn{false};
std::atomic<uint32_t> manualNow{0};

uint32_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Unsigned arithmetic keeps the low 32 bits, which is the wrap the engine expects.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

} // namespace

uint32_t GetTickCount()
{
    if (manualOn.load()) {
        return manualNow.load();
    }
    // The sum wraps as well: 500 ms with an offset of 4294967000 reads 204.
    return MonotonicMilliseconds() + tickOffset.load();
}

void SetTickOffset(uint32_t offset)
{
    tickOffset.store(offset);
}

void SetManualClock(bool on, uint32_t start)
{
    // Stored before the switch, so a thread that sees manual mode turned on does not read the
    // earlier manual time.
    manualNow.store(start);
    manualOn.store(on);
}

void AdvanceManualClock(uint32_t milliseconds)
{
    if (manualOn.load()) {
        manualNow.fetch_add(milliseconds);
    }
}

void SleepMilliseconds(uint32_t milliseconds)
{
    if (manualOn.load()) {
        manualNow.fetch_add(milliseconds);
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns. After a signal, nanosleep leaves the unslept time here
    // and the loop continues with it.
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

LocalDateTime GetLocalDateTime()
{
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    LocalDateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    return result;
}

} // namespace taliven::os
