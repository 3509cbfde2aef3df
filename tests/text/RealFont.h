/*
 * Asks fontconfig for IPAGothic and returns the path of the file, or an empty string when the
 * match is of another family.
 */
#pragma once
// The IPA Gothic font file, as fontconfig finds it (fonts-ipafont-gothic).
#include <fontconfig/fontconfig.h>

#include <string>

namespace taliven::test {

inline std::string FindIpaGothic()
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    // FcFontMatch expects both substitutions to have been made on the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // fontconfig offers its nearest font when the family is not installed, so a match counts only
    // if its family name contains IPA.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(family)).find("IPA") != std::string::npos)
        path = reinterpret_cast<const char*>(file);
    // file and family point into match, so path had to be copied before this.
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

} // namespace taliven::test
