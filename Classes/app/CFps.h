#pragma once
#include <cstdint>

namespace taliven {

class CTimer;

// Fixed-rate frame pacing in units of 1/1024 ms. Deadlines advance by exactly one period a frame,
// so the long-run rate is exact; a frame past its deadline is late (update it, skip its drawing);
// one second or more behind restarts the schedule instead of catching up. Sleeps only whole
// milliseconds, never spins.
class CFps {
 public:
  explicit CFps(std::uint32_t framesPerSecond);  // 0 gives 60
  virtual ~CFps() = default;

  // A non-zero rate replaces the current one; either way the schedule starts afresh.
  void SetFps(std::uint32_t framesPerSecond);
  void Wait();
  // Reads the clock, keeps the milliseconds as the frame time and returns them in 1/1024 ms.
  std::uint32_t Sample();
  bool IsLate() const { return late; }
  // While set, Wait neither sleeps nor marks frames late.
  void SetNoWait(bool value) { noWait = value; }
  std::uint32_t GetTime() const { return lastSample; }
  std::uint32_t GetPeriod() const { return period; }

 private:
  CTimer* timer;
  std::uint32_t framesPerSecond;
  std::uint32_t period;
  std::uint32_t lastSample = 0;
  std::uint32_t reference = 0;  // 0: no schedule yet
  std::int32_t carry = 0;
  bool late = false;
  bool noWait = false;
};

}  // namespace taliven
