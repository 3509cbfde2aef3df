/*
 * Paces frames by measuring from a reference time and keeping a signed carry that shifts the next
 * deadline by whatever the last sleep missed.
 */
#include "app/CFps.h"

#include "app/CTimer.h"

namespace taliven {

namespace {
constexpr std::uint32_t kUnitsPerSecond = 1024000;
}

CFps::CFps(std::uint32_t framesPerSecond)
    : timer(GetTimer()),
      framesPerSecond(framesPerSecond ? framesPerSecond : 60),
      period(kUnitsPerSecond / this->framesPerSecond) {}

void CFps::SetFps(std::uint32_t rate) {
  if (rate) framesPerSecond = rate;
  period = kUnitsPerSecond / framesPerSecond;
  reference = 0;
  carry = 0;
  late = false;
  noWait = false;
}

std::uint32_t CFps::Sample() {
  lastSample = timer->GetTime();
  return lastSample << 10;
}

void CFps::Wait() {
  if (noWait) {
    Sample();
    reference = 0;
    late = false;
    return;
  }
  if (reference == 0) {
    reference = Sample();
    late = false;
    return;
  }
  std::uint32_t now = Sample();
  std::uint32_t elapsed = now - reference;  // unsigned: survives the wrap of the clock
  if (elapsed >= kUnitsPerSecond) {
    SetFps(framesPerSecond);
    reference = now;
    return;
  }
  std::int32_t remaining = std::int32_t(period + std::uint32_t(carry) - elapsed);
  if (remaining < 0) {
    // The reference stays put and the deadline moves on by one period, so the following frames can
    // catch up.
    carry += std::int32_t(period);
    late = true;
    return;
  }
  if (remaining < 1024) {
    reference = now;
    carry = remaining;
    late = false;
    return;
  }
  // At 60 frames a second the period is 17066. After 5 ms, 11946 units remain, so this sleeps 11
  // ms; waking exactly then leaves a carry of 682.
  SleepMs(std::uint32_t(remaining) >> 10);
  std::uint32_t woke = Sample();
  reference = woke;
  carry = remaining - std::int32_t(woke - now);
  late = false;
}

}  // namespace taliven
