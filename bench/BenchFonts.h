#pragma once
// The font file the benchmarks measure with, found as the engine finds it (fontconfig).
#include <fontconfig/fontconfig.h>

#include <string>

namespace taliven::bench {

// The IPA Gothic file; "" when it is not installed.
inline std::string IpaGothicPath()
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

} // namespace taliven::bench
