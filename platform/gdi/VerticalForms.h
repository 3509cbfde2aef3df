#pragma once
// The vertical alternates of one font: the glyphs its OpenType vertical-writing feature (`vrt2`,
// or `vert` where it has no `vrt2`) puts in place of others, read once from the font's GSUB table
// through HarfBuzz, for the Japanese language system where the font has one.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct FT_FaceRec_;

namespace taliven {

class VerticalForms {
public:
    // The forms of a face; a face without the feature (or without GSUB) has none.
    static VerticalForms Of(FT_FaceRec_* face);

    // The glyph that stands for glyph in a vertical line: its vertical form, or glyph itself.
    uint32_t Substitute(uint32_t glyph) const
    {
        const auto found = forms.find(glyph);
        return found == forms.end() ? glyph : found->second;
    }
    size_t Count() const { return forms.size(); }

private:
    std::unordered_map<uint32_t, uint32_t> forms;
};

} // namespace taliven
