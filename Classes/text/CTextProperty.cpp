#include "text/CTextProperty.h"

#include "babel/babel.h"

namespace taliven {

namespace {

const std::string& DefaultFace()
{
    static const std::string face = babel::utf8_to_sjis("ＭＳ ゴシック");
    return face;
}

} // namespace

CTextProperty::CTextProperty() : face(DefaultFace()), rubyFace(DefaultFace()) {}

} // namespace taliven
