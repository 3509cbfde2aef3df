#include "script/CTaliven.h"

namespace taliven {

// Handlers whose subsystems have not landed yet (text, layers, save data, input, Lua,
// network): each accepts its tag and does nothing, so scenarios using them still run.

void CTaliven::TagStandIn(CScriptBlock&, bool) {}

} // namespace taliven
