#pragma once

#include <string>

namespace taliven {
class CTaliven;
class CScriptBlock;
} // namespace taliven

namespace taliven::tags {

// The var tag's function families beyond variables and strings. Each runs `function` when it is
// one of its own and answers true; for any other name it does nothing and answers false. Results
// go to the global variable table under the block's `name` (and names beginning `name` + ".").

// Character codes, character references, URL and Base64 encoding, HMAC signatures.
bool RunVarConversion(CTaliven& interpreter, const std::string& function, const CScriptBlock& block);
// Clock, platform, screen, window, fonts and files. File names stay inside the game or save folder.
bool RunVarEnvironmentQuery(CTaliven& interpreter, const std::string& function, const CScriptBlock& block);
// Message layers, backlog, scene layers and sounds; these only read.
bool RunVarSceneQuery(CTaliven& interpreter, const std::string& function, const CScriptBlock& block);

} // namespace taliven::tags
