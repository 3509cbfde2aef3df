#pragma once

#include "script/CScriptBlock.h"

#include <string>

namespace taliven {

// An event action held back while the interpreter is in a modal status, run when the status
// ends. Known to the interpreter as CTaliven::CDeferredEvent.
struct CTalivenDeferredEvent {
    // The ILayer::EVENT_TYPE the action was fired as.
    int type = 0;
    CScriptBlock block;
    // A link's action: when it finds no place to go, the links of that message layer react again.
    bool link = false;
    std::string messageLayer;
};

} // namespace taliven
