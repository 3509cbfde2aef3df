/*
 * Answers whether a role is active by asking the input object about its bound codes in turn. Bind
 * sorts codes into the key set or the wheel flags, and the public queries give Test the CInput
 * call to use.
 */
#include "app/CKeyConfig.h"

#include "app/CInput.h"

namespace taliven {

CKeyConfig::CKeyConfig() : input(GetInput()) {}

void CKeyConfig::Bind(int role, int code) {
  if (code == WHEEL_UP)
    wheelUp[role] = true;
  else if (code == WHEEL_DOWN)
    wheelDown[role] = true;
  else
    roleKeys[role].insert(code);
}

void CKeyConfig::Clear(int role) {
  roleKeys[role].clear();
  wheelUp[role] = false;
  wheelDown[role] = false;
}

template <typename Query>
bool CKeyConfig::Test(int role, Query query) {
  if (!input) return false;
  // Looks up with find, since operator[] would add an entry for each role merely asked about.
  auto flag = [role](const std::map<int, bool>& flags) {
    auto found = flags.find(role);
    return found != flags.end() && found->second;
  };
  bool up = flag(wheelUp) && query(WHEEL_UP);
  bool down = flag(wheelDown) && query(WHEEL_DOWN);
  if (up || down) return true;
  auto keys = roleKeys.find(role);
  if (keys == roleKeys.end()) return false;
  // Keys are asked in ascending order, and the first match ends the search.
  for (int code : keys->second)
    if (query(code)) return true;
  return false;
}

bool CKeyConfig::IsDown(int role) {
  return Test(role, [this](int code) { return input->IsDown(code); });
}

bool CKeyConfig::IsDownEdge(int role) {
  return Test(role, [this](int code) { return input->IsDecide(code); });
}

}  // namespace taliven
