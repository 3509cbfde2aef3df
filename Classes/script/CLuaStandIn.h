#pragma once

#include "script/CScriptBlock.h"

#include <string>

namespace taliven {

// STAND-IN for the Lua host CLua until the Lua binding lands: no Lua runs. Chunks and hooks
// succeed without effect, and the tag filter keeps every tag. Entry points answer true on error.
class CLuaStandIn {
public:
    bool DoString(const std::string&) { return false; }
    bool CallHandler(const std::string&) { return false; }
    bool FilterTag(const CScriptBlock&, int& result)
    {
        result = 0;
        return false;
    }

    std::string lastError;
};

} // namespace taliven
