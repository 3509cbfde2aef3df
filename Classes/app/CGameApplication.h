#pragma once
#include <cstdint>
#include <memory>

#include "app/CFps.h"

namespace taliven {

// The main loop: one window message per pass; only with an empty queue one paced frame (update,
// then drawing unless the frame is late).
class CGameApplication {
 public:
  explicit CGameApplication(std::uint32_t framesPerSecond);
  virtual ~CGameApplication();
  CGameApplication(const CGameApplication&) = delete;
  CGameApplication& operator=(const CGameApplication&) = delete;

  // Returns 0 when the quit message arrives.
  virtual int Run();
  virtual void Update() = 0;
  virtual void Render() = 0;

 protected:
  std::unique_ptr<CFps> fps;
};

}  // namespace taliven
