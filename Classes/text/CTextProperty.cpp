/*
 * Gives a new style record its default faces, in UTF-8 or Shift_JIS bytes by charset; both
 * spellings are made once, on first use, and kept.
 */
#include "text/CTextProperty.h"

#include "babel/babel.h"
#include "base/MbString.h"

namespace taliven {

namespace {

const char* const kDefaultFace = "ＭＳ ゴシック";

const std::string& DefaultFace(int charset)
{
    static const std::string utf8 = kDefaultFace;
    static const std::string shiftJis = babel::utf8_to_sjis(kDefaultFace);
    return charset == CharsetKind_Utf8 ? utf8 : shiftJis;
}

} // namespace

CTextProperty::CTextProperty(int charset) : face(DefaultFace(charset)), rubyFace(DefaultFace(charset)) {}

} // namespace taliven
