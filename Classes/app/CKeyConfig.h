#pragma once
#include <map>
#include <set>

namespace taliven {

class CInput;

// Key roles: each role number maps to a set of key codes and to the two wheel codes (136 up,
// 137 down), which are kept apart. A role never bound answers false.
class CKeyConfig {
 public:
  static constexpr int WHEEL_UP = 136;
  static constexpr int WHEEL_DOWN = 137;

  CKeyConfig();  // takes the input singleton, so InitInput must have run
  virtual ~CKeyConfig() = default;

  // Adds a binding; never removes one.
  void Bind(int role, int code);
  // The role loses every key and both wheel bindings.
  void Clear(int role);
  // Any bound key held (CInput::IsDown) / just pressed (CInput::IsDecide). Both wheel bindings are
  // asked before answering, so a true answer may consume a notch of each.
  bool IsDown(int role);
  bool IsDownEdge(int role);

  const std::map<int, std::set<int>>& GetRoleKeys() const { return roleKeys; }

 protected:
  template <typename Query>
  bool Test(int role, Query query);

  CInput* input;
  std::map<int, std::set<int>> roleKeys;
  std::map<int, bool> wheelUp;
  std::map<int, bool> wheelDown;
};

}  // namespace taliven
