/*
 * Lists the fonts known to fontconfig and folds them into one record per family name. A map keyed
 * by the converted name both merges the entries and puts them in byte order for the resulting
 * vector. Text read from a pattern still belongs to the font set, so it is copied before the set
 * is destroyed.
 */
#include "platform/os/OsServices.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

namespace taliven::os {

std::vector<FontFamily> ListFontFamilies()
{
    std::map<std::string, FontFamily> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_FONTFORMAT, FC_LANG, nullptr);
    // The empty pattern matches every font, and the null configuration means the current one.
    FcFontSet* set = (pattern && objects) ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family) {
            continue;
        }
        FcChar8* format = nullptr;
        const std::string formatName =
            FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format
                ? reinterpret_cast<const char*>(format) : "";
        // Stays proportional when the font states no spacing, since a failed query leaves the
        // variable alone.
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        FcLangSet* languages = nullptr;
        const bool japanese = FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
                              FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;

        // Styles of one family are listed apart; a family counts as what any of its files offers.
        const std::string name = EngineTextOf(reinterpret_cast<const char*>(family));
        // An existing record is left as it is, so flags accumulate: one monospaced style marks the
        // whole family as fixed pitch, even if its others are proportional.
        auto entry = families.try_emplace(name, FontFamily{name, false, false, false}).first;
        entry->second.outline |= formatName == "TrueType" || formatName == "CFF";
        entry->second.fixedPitch |= spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
        entry->second.japanese |= japanese;
    }
    if (set) {
        FcFontSetDestroy(set);
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
    std::vector<FontFamily> result;
    result.reserve(families.size());
    for (auto& entry : families) {
        result.push_back(std::move(entry.second));
    }
    return result;
}

} // namespace taliven::os
