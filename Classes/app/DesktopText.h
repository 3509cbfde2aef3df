#pragma once

#include <string>

#include "babel/babel.h"
#include "base/MbString.h"

namespace taliven {

// Texts cross to the desktop's controls in UTF-8 and come back in the game's character set
// (CharsetKind: UTF-8 games keep theirs, every other game is Shift_JIS).
inline std::string DesktopTextOf(const std::string& gameText, int charset)
{
    return charset == CharsetKind_Utf8 ? gameText : babel::sjis_to_utf8(gameText);
}

inline std::string GameTextOf(const std::string& desktopText, int charset)
{
    return charset == CharsetKind_Utf8 ? desktopText : babel::utf8_to_sjis(desktopText);
}

} // namespace taliven
