#include "platform/gdi/VerticalForms.h"

#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include "platform/os/OsServices.h"

#define TALIVEN_HARFBUZZ_FUNCTIONS(X)                                                                      \
    X(hb_ft_face_create_referenced) X(hb_face_destroy) X(hb_face_reference_table) X(hb_blob_get_data)     \
    X(hb_blob_destroy) X(hb_ot_layout_table_get_feature_tags) X(hb_ot_layout_table_select_script)         \
    X(hb_ot_layout_script_select_language) X(hb_ot_layout_language_find_feature)                          \
    X(hb_ot_layout_feature_get_lookups)

namespace taliven {

namespace {

// HarfBuzz is loaded with the first vertical face rather than with the program (it brings GLib and
// Graphite along, which every start would map); without it a vertical face has no vertical forms.
struct HarfBuzz {
#define TALIVEN_HARFBUZZ_POINTER(name) decltype(&::name) name = nullptr;
    TALIVEN_HARFBUZZ_FUNCTIONS(TALIVEN_HARFBUZZ_POINTER)
#undef TALIVEN_HARFBUZZ_POINTER
    bool failed = true;
};

HarfBuzz LoadHarfBuzz()
{
    HarfBuzz library;
    const os::LibraryHandle handle = os::LoadLibrary("libharfbuzz.so.0");
    if (!handle)
        return library;
    library.failed = false;
#define TALIVEN_HARFBUZZ_FIND(name)                                                                         \
    library.name = reinterpret_cast<decltype(&::name)>(os::FindLibrarySymbol(handle, #name));               \
    library.failed = library.failed || !library.name;
    TALIVEN_HARFBUZZ_FUNCTIONS(TALIVEN_HARFBUZZ_FIND)
#undef TALIVEN_HARFBUZZ_FIND
    return library;
}

const HarfBuzz& Hb()
{
    static const HarfBuzz library = LoadHarfBuzz();
    return library;
}

using Substitutions = std::unordered_map<uint32_t, uint32_t>;

// The first feature of the table's feature list with the tag, in any script.
bool FindFeatureAnywhere(hb_face_t* face, hb_tag_t feature, unsigned& featureIndex)
{
    const unsigned total = Hb().hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(total);
    unsigned count = total;
    Hb().hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &count, tags.data());
    for (unsigned i = 0; i < count; ++i) {
        if (tags[i] == feature) {
            featureIndex = i;
            return true;
        }
    }
    return false;
}

// The lookups of the first vertical feature found: in the Japanese language system of a CJK
// script, else in the feature list as a whole (as a shaper's global search would find it).
std::vector<unsigned> VerticalLookups(hb_face_t* face)
{
    const hb_tag_t scripts[] = {HB_TAG('k', 'a', 'n', 'a'), HB_TAG('h', 'a', 'n', 'i'), HB_OT_TAG_DEFAULT_SCRIPT};
    unsigned scriptIndex = HB_OT_LAYOUT_NO_SCRIPT_INDEX;
    hb_tag_t chosen = HB_TAG_NONE;
    Hb().hb_ot_layout_table_select_script(face, HB_OT_TAG_GSUB, 3, scripts, &scriptIndex, &chosen);
    unsigned languageIndex = HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX;
    const hb_tag_t japanese = HB_TAG('J', 'A', 'N', ' ');
    if (scriptIndex != HB_OT_LAYOUT_NO_SCRIPT_INDEX)
        Hb().hb_ot_layout_script_select_language(face, HB_OT_TAG_GSUB, scriptIndex, 1, &japanese, &languageIndex);

    for (const hb_tag_t feature : {HB_TAG('v', 'r', 't', '2'), HB_TAG('v', 'e', 'r', 't')}) {
        unsigned featureIndex = HB_OT_LAYOUT_NO_FEATURE_INDEX;
        const bool found =
            (scriptIndex != HB_OT_LAYOUT_NO_SCRIPT_INDEX &&
             Hb().hb_ot_layout_language_find_feature(face, HB_OT_TAG_GSUB, scriptIndex, languageIndex, feature,
                                                &featureIndex)) ||
            FindFeatureAnywhere(face, feature, featureIndex);
        if (!found)
            continue;
        const unsigned total = Hb().hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, featureIndex, 0, nullptr, nullptr);
        std::vector<unsigned> lookups(total);
        unsigned count = total;
        Hb().hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, featureIndex, 0, &count, lookups.data());
        lookups.resize(count);
        if (!lookups.empty())
            return lookups;
    }
    return {};
}

// Big-endian reads inside the GSUB table; a read past its end fails (the font is outside input).
class TableReader {
public:
    TableReader(const unsigned char* data, size_t size) : data(data), size(size) {}
    bool U16(size_t at, uint32_t& out) const
    {
        if (at > size || size - at < 2)
            return false;
        out = static_cast<uint32_t>(data[at]) << 8 | data[at + 1];
        return true;
    }
    bool U32(size_t at, uint32_t& out) const
    {
        uint32_t high = 0, low = 0;
        if (!U16(at, high) || !U16(at + 2, low))
            return false;
        out = high << 16 | low;
        return true;
    }

private:
    const unsigned char* data;
    size_t size;
};

// The glyphs of a coverage table in coverage-index order.
std::vector<uint32_t> ReadCoverage(const TableReader& table, size_t at)
{
    std::vector<uint32_t> glyphs;
    uint32_t format = 0, count = 0;
    if (!table.U16(at, format) || !table.U16(at + 2, count))
        return glyphs;
    if (format == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t glyph = 0;
            if (!table.U16(at + 4 + 2 * static_cast<size_t>(i), glyph))
                break;
            glyphs.push_back(glyph);
        }
    } else if (format == 2) {
        for (uint32_t i = 0; i < count; ++i) {
            const size_t range = at + 4 + 6 * static_cast<size_t>(i);
            uint32_t first = 0, last = 0, startIndex = 0;
            if (!table.U16(range, first) || !table.U16(range + 2, last) || !table.U16(range + 4, startIndex))
                break;
            // Ranges follow one another in coverage order; one that does not is damaged and ends the table.
            if (last < first || startIndex != glyphs.size())
                break;
            for (uint32_t glyph = first; glyph <= last; ++glyph)
                glyphs.push_back(glyph);
        }
    }
    return glyphs;
}

// One single-substitution subtable; glyphs that an earlier subtable of the lookup took stay as
// that one substitutes them.
void ReadSingleSubstitution(const TableReader& table, size_t at, Substitutions& into)
{
    uint32_t format = 0, coverageOffset = 0;
    if (!table.U16(at, format) || !table.U16(at + 2, coverageOffset))
        return;
    const std::vector<uint32_t> covered = ReadCoverage(table, at + coverageOffset);
    if (format == 1) {
        uint32_t delta = 0;
        if (!table.U16(at + 4, delta))
            return;
        for (const uint32_t glyph : covered)
            into.emplace(glyph, (glyph + delta) & 0xFFFF);
    } else if (format == 2) {
        uint32_t count = 0;
        if (!table.U16(at + 4, count))
            return;
        for (size_t i = 0; i < covered.size() && i < count; ++i) {
            uint32_t substitute = 0;
            if (!table.U16(at + 6 + 2 * i, substitute))
                break;
            into.emplace(covered[i], substitute);
        }
    }
}

// The substitutions of one lookup: its single-substitution subtables, direct or behind extension
// subtables. Lookups of other types substitute nothing in a vertical feature.
Substitutions ReadLookup(const TableReader& table, unsigned lookupIndex)
{
    constexpr uint32_t kSingle = 1, kExtension = 7;
    Substitutions substitutions;
    uint32_t lookupList = 0, lookupCount = 0, lookupOffset = 0;
    if (!table.U16(8, lookupList) || !table.U16(lookupList, lookupCount) || lookupIndex >= lookupCount ||
        !table.U16(lookupList + 2 + 2 * static_cast<size_t>(lookupIndex), lookupOffset))
        return substitutions;
    const size_t lookup = static_cast<size_t>(lookupList) + lookupOffset;
    uint32_t type = 0, subtableCount = 0;
    if (!table.U16(lookup, type) || !table.U16(lookup + 4, subtableCount))
        return substitutions;
    for (uint32_t i = 0; i < subtableCount; ++i) {
        uint32_t offset = 0;
        if (!table.U16(lookup + 6 + 2 * static_cast<size_t>(i), offset))
            break;
        size_t subtable = lookup + offset;
        uint32_t subtableType = type;
        if (type == kExtension) {
            uint32_t extensionType = 0, extensionOffset = 0;
            if (!table.U16(subtable + 2, extensionType) || !table.U32(subtable + 4, extensionOffset))
                break;
            subtableType = extensionType;
            subtable += extensionOffset;
        }
        if (subtableType == kSingle)
            ReadSingleSubstitution(table, subtable, substitutions);
    }
    return substitutions;
}

} // namespace

VerticalForms VerticalForms::Of(FT_FaceRec_* ftFace)
{
    VerticalForms result;
    hb_face_t* face = ftFace && !Hb().failed ? Hb().hb_ft_face_create_referenced(ftFace) : nullptr;
    if (!face)
        return result;
    const std::vector<unsigned> lookups = VerticalLookups(face);
    hb_blob_t* blob = Hb().hb_face_reference_table(face, HB_OT_TAG_GSUB);
    unsigned length = 0;
    const char* data = Hb().hb_blob_get_data(blob, &length);
    const TableReader table(reinterpret_cast<const unsigned char*>(data), data ? length : 0);
    // The feature's lookups apply one after another: each takes the glyph as the ones before left it.
    for (const unsigned lookup : lookups) {
        const Substitutions step = ReadLookup(table, lookup);
        for (auto& [glyph, current] : result.forms) {
            if (const auto next = step.find(current); next != step.end())
                current = next->second;
        }
        for (const auto& [glyph, substitute] : step)
            result.forms.emplace(glyph, substitute);
    }
    std::erase_if(result.forms, [](const auto& form) { return form.first == form.second; });
    Hb().hb_blob_destroy(blob);
    Hb().hb_face_destroy(face);
    return result;
}

} // namespace taliven
