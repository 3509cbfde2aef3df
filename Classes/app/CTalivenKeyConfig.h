#pragma once
#include "app/CKeyConfig.h"
#include "base/ISerializable.h"

namespace taliven {

// The interpreter's key roles: the key sets have an archive form (tag 1; the wheel bindings are
// not stored), and a just-pressed test that ignores a role bound to Enter while Alt+Enter, the
// full-screen key, is being pressed.
class CTalivenKeyConfig : public CKeyConfig, public ISerializable {
 public:
  // False for the whole role while Alt is held and Enter went down, when Enter is one of its keys.
  bool IsDownEdge(int role);

  void Write(CSerializer& archive) override;
  // Replaces the key sets when the archive holds them; otherwise every binding stays.
  void Read(CSerializer& archive) override;
};

}  // namespace taliven
