/*
 * Adds the Alt+Enter exception to the base class's press test and stores the key sets.
 */
#include "app/CTalivenKeyConfig.h"

#include "app/CInput.h"
#include "base/CSerializer.h"
#include "platform/window/Window.h"

namespace taliven {

// The base method is not virtual, so a call through a CKeyConfig pointer skips the Alt+Enter
// exception.
bool CTalivenKeyConfig::IsDownEdge(int role) {
  if (!CKeyConfig::IsDownEdge(role)) return false;
  auto keys = roleKeys.find(role);
  if (keys == roleKeys.end() || !keys->second.count(VK_RETURN)) return true;
  if (!input->IsDown(VK_MENU)) return true;
  if (!input->IsDecide(VK_RETURN)) return true;
  return false;
}

void CTalivenKeyConfig::Write(CSerializer& archive) { archive.WriteIntSetMap(roleKeys, 1); }

void CTalivenKeyConfig::Read(CSerializer& archive) { archive.ReadIntSetMap(roleKeys, 1); }

}  // namespace taliven
