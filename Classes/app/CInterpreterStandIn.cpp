/*
 * Checks that the boot script can be opened, counts the update and render calls, and passes
 * full-screen switches on to the window.
 */
#include "app/CInterpreterStandIn.h"

#include "app/CGameWindow.h"
#include "base/CDynamicVariables.h"
#include "base/CTalivenPackFile.h"

namespace taliven {

CInterpreterStandIn::CInterpreterStandIn(CGameWindow& window) : window(window) {
  CDynamicVariables& settings = *CDynamicVariables::GetInstance();
  CDynamicVariables::StringMap arguments;
  settings.TryGetStringMap("ApplicationArguments", arguments);
  software = arguments.count("fsr") || settings.GetBool("ini.ForceSoftwareRender");
}

bool CInterpreterStandIn::Boot() {
  std::string boot = CDynamicVariables::GetInstance()->GetString("ini.Boot");
  CTalivenPackFile script;
  // Open answers true on failure, and an empty name fails before it is tried.
  if (boot.empty() || script.Open(boot)) return true;
  // Opening was the whole test, so the pack is closed again unread.
  script.Close();
  status = STATUS_STOP;
  return false;
}

void CInterpreterStandIn::Update(std::uint32_t now) {
  ++updateCount;
  lastUpdateTime = now;
}

void CInterpreterStandIn::Render() { ++renderCount; }

void CInterpreterStandIn::OnWindowResized() {
  if (software) return;
  // Switch first, so that the text field is laid out after the change.
  window.ToggleFullScreen();
  LayoutTextField();
}

}  // namespace taliven
