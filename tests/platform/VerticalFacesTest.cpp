// Faces for vertical writing ("@" + family): which glyphs come turned, their vertical forms and
// advances, against FreeType's own upright rendering of the same font and HarfBuzz's own vertical
// shaping of it, and the character classes against ICU's East Asian width data.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/EastAsianWidth.h"
#include "platform/gdi/Fonts.h"

namespace taliven {
namespace {

constexpr int kSize = 32;

// A glyph bitmap without row padding, one byte of coverage per pixel.
struct Bitmap {
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> pixels;
    bool operator==(const Bitmap&) const = default;
    bool Empty() const { return width == 0 || rows == 0; }
};

// The bitmap a quarter counter-clockwise: its right side on top.
Bitmap TurnedCounterClockwise(const Bitmap& upright)
{
    Bitmap turned{upright.rows, upright.width, std::vector<unsigned char>(upright.pixels.size())};
    for (int y = 0; y < turned.rows; ++y)
        for (int x = 0; x < turned.width; ++x)
            turned.pixels[y * turned.width + x] = upright.pixels[x * upright.width + (upright.width - 1 - y)];
    return turned;
}

struct Drawn {
    long bytes = 0;
    SystemGlyphBox box;
    Bitmap bitmap;
};

Drawn Draw(SystemFontFace& face, uint32_t code, SYSTEM_GLYPH_FORMAT format = GLYPH_GREY256)
{
    Drawn d;
    const long needed = face.GetGlyph(code, format, nullptr, 0, d.box);
    if (needed <= 0) {
        d.bytes = needed;
        return d;
    }
    std::vector<unsigned char> rows(static_cast<size_t>(needed));
    d.bytes = face.GetGlyph(code, format, rows.data(), rows.size(), d.box);
    Bitmap& b = d.bitmap;
    b.width = d.box.blackBoxX;
    b.rows = d.box.blackBoxY;
    const int pitch = format == GLYPH_MONO ? ((b.width + 31) >> 5) << 2 : (b.width + 3) & ~3;
    for (int y = 0; y < b.rows; ++y)
        for (int x = 0; x < b.width; ++x)
            b.pixels.push_back(format == GLYPH_MONO ? ((rows[y * pitch + (x >> 3)] >> (7 - (x & 7))) & 1)
                                                    : rows[y * pitch + x]);
    return d;
}

std::unique_ptr<SystemFontFace> Open(const std::string& name)
{
    return SystemFontFace::Open(name, kSize, false, false);
}

// The same font file opened by FreeType and HarfBuzz directly, sized as the system font sizes it.
class ReferenceFont {
public:
    explicit ReferenceFont(const char* family)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        FcChar8* found = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
            std::string(reinterpret_cast<const char*>(found)) == family && FT_Init_FreeType(&library) == 0 &&
            FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) == 0) {
            FT_Size_RequestRec request{};
            request.type = FT_SIZE_REQUEST_TYPE_CELL;
            request.height = kSize * 64;
            FT_Request_Size(face, &request);
            font = hb_ft_font_create_referenced(face);
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    ~ReferenceFont()
    {
        if (font)
            hb_font_destroy(font);
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    bool Ready() const { return font != nullptr; }

    // The glyph HarfBuzz shapes the character to in a vertical Japanese line, `vert` asked for.
    unsigned ShapedVertically(uint32_t code) const
    {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, &code, 1, 0, 1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
        hb_buffer_set_script(buffer, HB_SCRIPT_HIRAGANA);
        hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
        hb_feature_t vert{};
        hb_feature_from_string("vert", -1, &vert);
        hb_shape(font, buffer, &vert, 1);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const unsigned glyph = count == 1 ? info[0].codepoint : 0;
        hb_buffer_destroy(buffer);
        return glyph;
    }
    unsigned Cmap(uint32_t code) const { return FT_Get_Char_Index(face, code); }
    // The glyph as FreeType renders it upright, in 256 levels.
    Bitmap Render(unsigned glyph) const
    {
        Bitmap b;
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            return b;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        b.width = static_cast<int>(bitmap.width);
        b.rows = static_cast<int>(bitmap.rows);
        for (int y = 0; y < b.rows; ++y)
            for (int x = 0; x < b.width; ++x)
                b.pixels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        return b;
    }
    int EmPixels() const { return static_cast<int>(face->size->metrics.y_ppem); }
    // The vertical advance HarfBuzz reads for the glyph: the font's own, or the em height.
    int VerticalAdvance(unsigned glyph) const { return static_cast<int>((-hb_font_get_glyph_v_advance(font, glyph) + 32) >> 6); }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
};

// A family opened upright and for vertical writing, beside its reference.
struct Family {
    explicit Family(const char* name) : reference(name), upright(Open(name)), vertical(Open(std::string("@") + name)) {}
    bool Ready() const { return reference.Ready() && upright && vertical; }

    ReferenceFont reference;
    std::unique_ptr<SystemFontFace> upright;
    std::unique_ptr<SystemFontFace> vertical;
};

TEST(VerticalFacesTest, CharacterClassesAreUnicodesEastAsianWidths)
{
    int checked = 0;
    for (UChar32 c = 0; c < 0x10000; ++c) {
        if (!u_isdefined(c) || (c >= 0xD800 && c < 0xE000))
            continue;
        const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        const EAST_ASIAN_WIDTH expected = (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? EAST_ASIAN_WIDTH_WIDE
                                          : (width == U_EA_NARROW || width == U_EA_HALFWIDTH) ? EAST_ASIAN_WIDTH_NARROW
                                                                                               : EAST_ASIAN_WIDTH_OTHER;
        ASSERT_EQ(EastAsianWidthOf(static_cast<uint32_t>(c)), expected) << std::hex << c;
        ++checked;
    }
    EXPECT_GT(checked, 50000);
    EXPECT_EQ(EastAsianWidthOf(0x20000), EAST_ASIAN_WIDTH_OTHER);
}

// Full-width characters come turned, in HarfBuzz's vertical forms where the font has them, and
// advance by the font's vertical advance; half-width ones come exactly as upright.
TEST(VerticalFacesTest, FullWidthGlyphsComeTurnedInTheirVerticalForms)
{
    Family family("IPAGothic");
    ASSERT_TRUE(family.Ready()) << "IPA Gothic (fonts-ipafont-gothic) is not installed";
    auto& [reference, upright, vertical] = family;
    EXPECT_FALSE(upright->IsVertical());
    EXPECT_TRUE(vertical->IsVertical());
    EXPECT_EQ(vertical->GetFamily(), "IPAGothic");

    struct Case {
        uint32_t code;
        bool verticalForm; // the font's `vert` has a form for it
    };
    // あ 漢 Ａ ○ stay as they are; 。、ー「ぁ〜… take their vertical forms (… and ○ are of no
    // fixed width, and full-width in this face).
    const Case cases[] = {{0x3042, false}, {0x6F22, false}, {0xFF21, false}, {0x25CB, false},
                          {0x3002, true},  {0x3001, true},  {0x30FC, true},  {0x300C, true},
                          {0x3041, true},  {0x301C, true},  {0x2026, true}};
    for (const Case& c : cases) {
        const Drawn turned = Draw(*vertical, c.code);
        ASSERT_GT(turned.bytes, 0) << std::hex << c.code;
        const unsigned shaped = reference.ShapedVertically(c.code);
        EXPECT_EQ(shaped != reference.Cmap(c.code), c.verticalForm) << std::hex << c.code;
        EXPECT_EQ(turned.bitmap, TurnedCounterClockwise(reference.Render(shaped))) << std::hex << c.code;
        EXPECT_EQ(turned.box.cellIncX, reference.VerticalAdvance(shaped)) << std::hex << c.code;
        const Drawn flat = Draw(*upright, c.code);
        EXPECT_EQ(flat.bitmap, reference.Render(reference.Cmap(c.code))) << std::hex << c.code;
        if (c.verticalForm) {
            EXPECT_NE(turned.bitmap, TurnedCounterClockwise(flat.bitmap)) << std::hex << c.code;
        }
    }

    // Across the line, the upright advance is centred in the cell with its right side towards the
    // cell's top; down the line, the ink begins at the font's top bearing.
    const Drawn a = Draw(*upright, 0x3042);
    const Drawn turnedA = Draw(*vertical, 0x3042);
    const int ascent = vertical->GetMetrics().ascent;
    EXPECT_EQ(ascent - turnedA.box.originY, a.box.cellIncX - a.box.originX - a.box.blackBoxX);
    EXPECT_EQ(kSize - (ascent - turnedA.box.originY) - turnedA.box.blackBoxY, a.box.originX);
    EXPECT_EQ(turnedA.box.originX, ascent - a.box.originY); // IPA Gothic's top bearing of あ lies at the ascent
    // 。 in its vertical form lies at the start of the line and towards the cell's top: upper right
    // once the line is turned.
    const Drawn stop = Draw(*vertical, 0x3002);
    EXPECT_LT(stop.box.originX, kSize / 4);
    EXPECT_LT(ascent - stop.box.originY, kSize / 4);

    for (uint32_t narrow : {0x41u, 0x67u, 0xFF71u /* ｱ */, 0x20u}) {
        const Drawn v = Draw(*vertical, narrow);
        const Drawn h = Draw(*upright, narrow);
        EXPECT_EQ(v.bytes, h.bytes) << std::hex << narrow;
        EXPECT_EQ(v.bitmap, h.bitmap) << std::hex << narrow;
        EXPECT_EQ(v.box.cellIncX, h.box.cellIncX) << std::hex << narrow;
        EXPECT_EQ(v.box.originX, h.box.originX) << std::hex << narrow;
        EXPECT_EQ(v.box.originY, h.box.originY) << std::hex << narrow;
    }
    // The full-width space has no pixels and advances by its vertical advance.
    const Drawn space = Draw(*vertical, 0x3000);
    EXPECT_EQ(space.bytes, 0);
    EXPECT_EQ(space.box.cellIncX, reference.VerticalAdvance(reference.Cmap(0x3000)));

    // One-bit glyphs are turned alike.
    const Drawn monoUpright = Draw(*upright, 0x3042, GLYPH_MONO);
    const Drawn monoTurned = Draw(*vertical, 0x3042, GLYPH_MONO);
    ASSERT_FALSE(monoUpright.bitmap.Empty());
    EXPECT_EQ(monoTurned.bitmap, TurnedCounterClockwise(monoUpright.bitmap));
}

// DejaVu Sans has neither vertical forms nor vertical metrics: its full-width glyphs are turned as
// they are and advance by the em height (as HarfBuzz has it).
TEST(VerticalFacesTest, AFaceWithoutVerticalFormsOrMetricsTurnsItsGlyphsAsTheyAre)
{
    Family family("DejaVu Sans");
    ASSERT_TRUE(family.Ready()) << "DejaVu Sans is not installed";
    auto& [reference, upright, vertical] = family;
    ASSERT_EQ(vertical->GetFamily(), "DejaVu Sans");
    ASSERT_LT(reference.EmPixels(), kSize); // its cell is taller than its em
    // … is of no fixed width and a full em wide here; ☔ is wide; A and ± are not turned.
    for (uint32_t code : {0x2026u, 0x2614u}) {
        const Drawn turned = Draw(*vertical, code);
        ASSERT_GT(turned.bytes, 0) << std::hex << code;
        EXPECT_EQ(reference.ShapedVertically(code), reference.Cmap(code)) << std::hex << code;
        EXPECT_EQ(turned.bitmap, TurnedCounterClockwise(Draw(*upright, code).bitmap)) << std::hex << code;
        EXPECT_EQ(turned.box.cellIncX, reference.EmPixels()) << std::hex << code;
        EXPECT_EQ(turned.box.cellIncX, reference.VerticalAdvance(reference.Cmap(code))) << std::hex << code;
    }
    for (uint32_t code : {0x41u, 0xB1u}) {
        EXPECT_EQ(Draw(*vertical, code).bitmap, Draw(*upright, code).bitmap) << std::hex << code;
        EXPECT_EQ(Draw(*vertical, code).box.cellIncX, Draw(*upright, code).box.cellIncX) << std::hex << code;
    }
}

// "@" alone, with an unknown family or with a very long name falls back as the plain name does,
// and is still set for vertical writing.
TEST(VerticalFacesTest, UnknownVerticalFacesFallBackAsPlainOnesDo)
{
    const std::string longName(100000, 'x');
    for (const std::string& plain : {std::string(), std::string("no such family at all"), longName,
                                     std::string("@IPAGothic")}) {
        std::unique_ptr<SystemFontFace> upright = Open(plain);
        std::unique_ptr<SystemFontFace> vertical = Open("@" + plain);
        ASSERT_TRUE(upright && vertical) << plain.size();
        EXPECT_TRUE(vertical->IsVertical());
        EXPECT_EQ(upright->IsVertical(), !plain.empty() && plain[0] == '@');
        EXPECT_EQ(vertical->GetFamily(), upright->GetFamily());
        const Drawn a = Draw(*vertical, 0x3042);
        ASSERT_GT(a.bytes, 0);
        EXPECT_EQ(a.bitmap, TurnedCounterClockwise(Draw(*Open(upright->GetFamily()), 0x3042).bitmap));
    }
}

} // namespace
} // namespace taliven
