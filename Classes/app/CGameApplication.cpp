/*
 * Empties the message queue before each frame. Wait has to come first in the frame, as it sets the
 * lateness that decides on drawing; Update runs either way.
 */
#include "app/CGameApplication.h"

#include "platform/window/Window.h"

namespace taliven {

CGameApplication::CGameApplication(std::uint32_t framesPerSecond) : fps(std::make_unique<CFps>(framesPerSecond)) {}

CGameApplication::~CGameApplication() = default;

int CGameApplication::Run() {
  Message message;
  for (;;) {
    WindowDriver& system = WindowSystem();
    if (system.Peek(message)) {
      if (!system.Get(message)) return 0;
      system.Dispatch(message);
      continue;
    }
    fps->Wait();
    Update();
    if (!fps->IsLate()) Render();
  }
}

}  // namespace taliven
