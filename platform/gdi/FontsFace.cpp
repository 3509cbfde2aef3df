/*
 * Opens a system font by family name and turns its characters into padded bitmaps with placement
 * and line metrics. Open asks fontconfig for the closest file, parses it with FreeType or reuses
 * the parsed face, then gives the new object a size of its own and works out its metrics. Faces
 * opened on one file share an FT_Face, and with it the active size and the glyph slot, so GetGlyph
 * activates its own size before it loads a glyph. Matches and parsed files stay in static tables
 * without a lock, which relies on calls coming from one thread.
 */
#include "platform/gdi/Fonts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include "platform/gdi/EastAsianWidth.h"
#include "platform/gdi/VerticalForms.h"

namespace taliven {

// One parsed font file, shared by every face opened on it.
struct SystemFontFace::CShared {
    FT_Face face = nullptr;
    // Read when the first vertical face opens on the file.
    std::unique_ptr<VerticalForms> verticalForms;
    ~CShared()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// The size object of one opened face; activated before each use of the shared face.
struct SystemFontFace::CSize {
    // FT_Done_Size needs the parent face alive. SystemFontFace declares `shared` before `size`, so
    // the size is destroyed first; keep that order.
    FT_Size size = nullptr;
    ~CSize()
    {
        if (size)
            FT_Done_Size(size);
    }
};

namespace {

// The defaults matter: a fontconfig getter that finds no value leaves its output alone, so a font
// without a weight or slant entry counts as regular and upright.
struct Match {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    bool embolden = false; // the configuration asks for synthetic bold
    bool sheared = false;  // the configuration asks for a synthetic slant
};

FT_Library Library()
{
    // Kept for the life of the process, as the shared faces are.
    static FT_Library library = [] {
        // The lambda runs once, so a failed start is remembered as null and OpenFile then answers
        // null for files it has not opened.
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

bool MatchFamily(const std::string& family, bool bold, bool italic, Match& out)
{
    using Key = std::tuple<std::string, bool, bool>;
    static std::map<Key, Match> remembered;
    const Key key{family, bold, italic};
    // The key is the request, not the font found, so two names that lead to one file have an entry
    // each. Only successes are stored; a failed request asks fontconfig again.
    if (const auto it = remembered.find(key); it != remembered.end()) {
        out = it->second;
        return true;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    // With no family in the pattern, the choice rests on language, weight, slant and the
    // configuration's own defaults. Open uses this as its last resort.
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Japanese first, so the default faces of Japanese games land on a Japanese font.
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run on the pattern: first the configuration's
    // rules, then the library defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The strings belong to `found`, so they are copied before the pattern is destroyed below.
        out.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found, FC_INDEX, 0, &out.index);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &out.weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &out.slant);
        FcBool embolden = FcFalse;
        out.embolden = FcPatternGetBool(found, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
        FcMatrix* matrix = nullptr;
        // A nonzero xy term moves x in proportion to y, which is what leans a glyph.
        out.sheared = FcPatternGetMatrix(found, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
        FcChar8* name = nullptr;
        if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
            out.family = reinterpret_cast<const char*>(name);
        remembered.emplace(key, out);
    }
    FcPatternDestroy(found);
    return ok;
}

// Finds or parses one face of a file. The index is part of the key because a font collection holds
// several faces in one file. A file that fails to open is not stored, so a later call tries it
// again.
std::shared_ptr<SystemFontFace::CShared> OpenFile(const std::string& file, int index)
{
    static std::map<std::pair<std::string, int>, std::shared_ptr<SystemFontFace::CShared>> open;
    const auto key = std::make_pair(file, index);
    if (const auto it = open.find(key); it != open.end())
        return it->second;
    auto shared = std::make_shared<SystemFontFace::CShared>();
    if (!Library() || FT_New_Face(Library(), file.c_str(), index, &shared->face) != 0) {
        shared->face = nullptr;
        return nullptr;
    }
    open.emplace(key, shared);
    return shared;
}

// Coverage 0-255 in the 65 levels 0-64, rounded.
constexpr std::array<unsigned char, 256> kGrey65 = [] {
    std::array<unsigned char, 256> levels{};
    for (unsigned c = 0; c < 256; ++c)
        levels[c] = static_cast<unsigned char>((c * 64 + 127) / 255);
    return levels;
}();

// Rounds FreeType's 1/64 pixel units to whole pixels, halves upwards: 96 (1.5 pixels) gives 2 and
// -96 gives -1.
int RoundPixels(FT_Pos value26_6)
{
    return static_cast<int>((value26_6 + 32) >> 6);
}

} // namespace

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// CSize.
SystemFontFace::~SystemFontFace() = default;

// Each early return leaves nothing behind but the cached match and parsed file: the half-built
// face and its size are released by their owners.
std::unique_ptr<SystemFontFace> SystemFontFace::Open(const std::string& name, int pixelHeight, bool bold,
                                                     bool italic)
{
    const bool vertical = !name.empty() && name[0] == '@';
    const std::string familyName = vertical ? name.substr(1) : name;
    Match match;
    // A named family that finds nothing is tried once more without a name; a name that is already
    // empty is not looked up twice.
    if (!MatchFamily(familyName, bold, italic, match) &&
        !(familyName.empty() ? false : MatchFamily("", bold, italic, match)))
        return nullptr;
    std::shared_ptr<CShared> shared = OpenFile(match.file, match.index);
    if (!shared)
        return nullptr;
    FT_Face face = shared->face;

    std::unique_ptr<SystemFontFace> opened(new SystemFontFace());
    opened->shared = shared;
    opened->size = std::make_unique<CSize>();
    if (FT_New_Size(face, &opened->size->size) != 0) {
        // Keeps ~CSize from releasing a size that was never made.
        opened->size->size = nullptr;
        return nullptr;
    }
    // FT_Request_Size changes whichever size is active on the face. Without this step it would
    // resize another SystemFontFace opened on the same file.
    FT_Activate_Size(opened->size->size);
    pixelHeight = std::max(pixelHeight, 1);
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL; // the cell is ascent + descent, as a positive font height asks
    request.height = static_cast<FT_Long>(pixelHeight) * 64;
    if (FT_Request_Size(face, &request) != 0 && FT_IS_SCALABLE(face))
        return nullptr;
    // A face with only fixed bitmap sizes cannot be scaled to the request, so its first size is
    // taken, and the metrics below come from that size.
    if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0)
        FT_Select_Size(face, 0);

    opened->family = match.family;
    opened->vertical = vertical;
    // Kept with the shared face, so later vertical faces on the same file find the forms already
    // read.
    if (vertical && !shared->verticalForms)
        shared->verticalForms = std::make_unique<VerticalForms>(VerticalForms::Of(face));
    opened->pixelHeight = pixelHeight;
    // The em is usually smaller than the cell: with 1000 units per em and a cell of 1448 units, a
    // height of 29 pixels gives an em of 20.
    opened->emHeight = FT_IS_SCALABLE(face) ? RoundPixels(FT_MulFix(face->units_per_EM, face->size->metrics.y_scale))
                                            : pixelHeight;
    // The configuration may already have turned the request into a synthetic one; the matched
    // face's own weight and slant decide otherwise.
    opened->emboldenPixels = bold && (match.embolden || match.weight < FC_WEIGHT_DEMIBOLD);
    // The slant is a shear of the outline, so it needs a scalable face.
    opened->slant = italic && (match.sheared || match.slant == FC_SLANT_ROMAN) && FT_IS_SCALABLE(face);

    SystemFontMetrics& m = opened->metrics;
    const FT_Size_Metrics& sm = face->size->metrics;
    if (FT_IS_SCALABLE(face) && face->ascender - face->descender > 0) {
        const long cell = face->ascender - face->descender;
        // Rounds the ascent and gives the rest to the descent, so the two add up to exactly
        // pixelHeight. Ascender 880, descender -120 and 20 pixels give 36200 / 2000 = 18 and a
        // descent of 2.
        m.ascent = static_cast<int>((2L * pixelHeight * face->ascender + cell) / (2 * cell));
        m.descent = pixelHeight - m.ascent;
    } else {
        m.ascent = RoundPixels(sm.ascender);
        // FreeType's descender is negative below the baseline; the descent here is a positive
        // distance.
        m.descent = RoundPixels(-sm.descender);
    }
    // Font units times the 16.16 scale give 1/64 pixels, which RoundPixels turns into whole ones.
    const auto scaleY = [&](long units) { return RoundPixels(FT_MulFix(units, sm.y_scale)); };
    const auto scaleX = [&](long units) { return RoundPixels(FT_MulFix(units, sm.x_scale)); };
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks an absent OS/2 table with version 0xFFFF. Without a usable average width,
    // half the pixel height stands in.
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        m.averageCharWidth = scaleX(os2->xAvgCharWidth);
    else
        m.averageCharWidth = (pixelHeight + 1) / 2;
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        // At small sizes the scaled thickness can round to 0, so at least one pixel is kept.
        m.strikeoutSize = std::max(1, scaleY(os2->yStrikeoutSize));
        m.strikeoutPosition = scaleY(os2->yStrikeoutPosition);
    } else {
        m.strikeoutSize = std::max(1, pixelHeight / 20);
        m.strikeoutPosition = m.ascent * 3 / 10;
    }
    // The post table gives the top of the underline (FreeType's own figure is its centre).
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (post && post->underlineThickness > 0) {
        m.underlineSize = std::max(1, scaleY(post->underlineThickness));
        m.underlinePosition = scaleY(post->underlinePosition);
    } else {
        m.underlineSize = std::max(1, pixelHeight / 20);
        m.underlinePosition = -std::max(1, m.descent / 2);
    }
    // Kept inside the cell, so the line is seen in a cell of the font's height.
    m.underlineSize = std::min(m.underlineSize, std::max(1, m.descent));
    // The position is the line's top edge, so `lowest` is the place where its last row still fits
    // in the descent. With descent 4 and size 2 the position is held between -2 and 0. With
    // descent 0 the size is 1 and both bounds are 1, which puts the line just above the baseline.
    const int lowest = m.underlineSize - m.descent;
    m.underlinePosition = std::min(std::max(m.underlinePosition, lowest), std::max(lowest, 0));
    return opened;
}

// The character's width class decides first; only characters of no fixed class ask the font.
// GetGlyph passes the plain glyph index, before vertical substitution, so the test measures the
// ordinary horizontal advance.
bool SystemFontFace::IsTurned(uint32_t codePoint, unsigned glyphIndex) const
{
    switch (EastAsianWidthOf(codePoint)) {
    case EAST_ASIAN_WIDTH_WIDE:
        return true;
    case EAST_ASIAN_WIDTH_NARROW:
        return false;
    default: {
        // Symbols, Greek and Cyrillic are full-width in a Japanese face and stand upright there.
        FT_Face face = shared->face;
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units, so the answer is the same at every
        // pixel size. With 1000 units per em, an advance of 875 passes (7000 >= 7000) and 874 does
        // not.
        return face->units_per_EM > 0 && FT_Get_Advance(face, glyphIndex, FT_LOAD_NO_SCALE, &advance) == 0 &&
               advance * 8 >= static_cast<FT_Fixed>(face->units_per_EM) * 7;
    }
    }
}

// Meant to be called twice: a null buffer answers the bytes needed, then a second call writes
// them. The box is filled before the empty-glyph and capacity checks, so it is set even when the
// answer is 0 or the buffer is too small; a failure to load or render leaves it untouched.
long SystemFontFace::GetGlyph(uint32_t codePoint, SYSTEM_GLYPH_FORMAT format, unsigned char* buffer,
                              size_t capacity, SystemGlyphBox& box)
{
    FT_Face face = shared->face;
    FT_Activate_Size(size->size);
    const bool mono = format == GLYPH_MONO;
    FT_Int32 flags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT;
    // An embedded bitmap has no outline to shear, so the outline is asked for instead.
    if (slant)
        flags |= FT_LOAD_NO_BITMAP;
    // Index 0, given for a character the face lacks, is the missing-glyph shape and is drawn like
    // any other.
    FT_UInt glyphIndex = FT_Get_Char_Index(face, codePoint);
    const bool turned = vertical && IsTurned(codePoint, glyphIndex);
    if (turned)
        glyphIndex = shared->verticalForms->Substitute(glyphIndex);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return kGlyphError;
    FT_GlyphSlot slot = face->glyph;
    if (slant)
        FT_GlyphSlot_Oblique(slot);
    // Must come before rendering and before the box is read, since emboldening changes the slot's
    // metrics, the advance among them.
    if (emboldenPixels)
        FT_GlyphSlot_Embolden(slot);
    // An embedded bitmap arrives already rendered and skips this step.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return kGlyphError;

    const FT_Bitmap& bitmap = slot->bitmap;
    // The loops below read either one byte or one bit per pixel; other layouts, such as colour
    // bitmaps, are refused.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return kGlyphError;
    const int sourceWidth = static_cast<int>(bitmap.width);
    const int sourceRows = static_cast<int>(bitmap.rows);
    // A turned glyph's bitmap is the upright one a quarter counter-clockwise: its right side on top.
    const int width = turned ? sourceRows : sourceWidth;
    const int rows = turned ? sourceWidth : sourceRows;
    box.blackBoxX = width;
    box.blackBoxY = rows;
    if (turned) {
        // Down the line: the vertical metrics, or the em box centred in the cell. Across it: the
        // upright advance centred in the cell, its right side towards the cell's top.
        const bool hasVertical = FT_HAS_VERTICAL(face);
        const int advance = RoundPixels(slot->advance.x);
        // The space left of the cell's top once the advance is centred. With a cell of 20, advance
        // 16, left bearing 2 and a bitmap 12 wide, it is 2 + 16 - 2 - 12 = 4, so the turned bitmap
        // begins 4 rows below the cell's top.
        const int across = (pixelHeight - advance) / 2 + advance - slot->bitmap_left - sourceWidth;
        box.originX = hasVertical ? RoundPixels(slot->metrics.vertBearingY)
                                  : metrics.ascent - (pixelHeight - emHeight) / 2 - slot->bitmap_top;
        box.originY = metrics.ascent - across;
        box.cellIncX = hasVertical ? RoundPixels(slot->metrics.vertAdvance) : emHeight;
    } else {
        box.originX = slot->bitmap_left;
        box.originY = slot->bitmap_top;
        box.cellIncX = RoundPixels(slot->advance.x);
    }
    if (width <= 0 || rows <= 0 || !bitmap.buffer)
        return 0;

    // Rows end on a 4-byte boundary: a width of 33 takes 8 bytes in mono and 36 in grey.
    const size_t pitch = mono ? static_cast<size_t>(((width + 31) >> 5) << 2) : static_cast<size_t>((width + 3) & ~3);
    const size_t needed = pitch * static_cast<size_t>(rows);
    if (!buffer)
        return static_cast<long>(needed);
    if (needed > capacity)
        return kGlyphError;
    // FreeType rows may run bottom-up (negative pitch); ours always run top-down.
    const ptrdiff_t sourcePitch = bitmap.pitch;
    // With 10 rows and a pitch of -16 the top row starts 144 bytes in, and adding the pitch steps
    // down one row from there.
    const unsigned char* sourceTop =
        sourcePitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<ptrdiff_t>(sourceRows - 1) * -sourcePitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && !mono) {
        const bool grey65 = format != GLYPH_GREY256;
        for (int y = 0; y < rows; ++y) {
            unsigned char* out = buffer + static_cast<size_t>(y) * pitch;
            // The pixels themselves are all written below, so only the padding needs clearing.
            std::memset(out + width, 0, pitch - static_cast<size_t>(width));
            if (turned) {
                // Pixel (x, y) of a turned bitmap is column sourceWidth - 1 - y, row x of the upright one.
                const unsigned char* in = sourceTop + (sourceWidth - 1 - y);
                // Adding sourcePitch walks down one column of the upright glyph. One 16 wide and
                // 18 tall becomes 16 rows of 18 pixels, the first read from column 15.
                if (grey65) {
                    for (int x = 0; x < width; ++x, in += sourcePitch)
                        out[x] = kGrey65[*in];
                } else {
                    for (int x = 0; x < width; ++x, in += sourcePitch)
                        out[x] = *in;
                }
            } else if (grey65) {
                const unsigned char* in = sourceTop + y * sourcePitch;
                for (int x = 0; x < width; ++x)
                    out[x] = kGrey65[in[x]];
            } else {
                std::memcpy(out, sourceTop + y * sourcePitch, static_cast<size_t>(width));
            }
        }
        return static_cast<long>(needed);
    }
    // The general path, for mono output or a mono source. Mono output only sets bits, so the
    // buffer must start at zero.
    std::memset(buffer, 0, needed);
    const bool sourceMono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    for (int y = 0; y < rows; ++y) {
        unsigned char* out = buffer + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // Pixel (x, y) of a turned bitmap is column sourceWidth - 1 - y, row x of the upright one.
            const int sx = turned ? sourceWidth - 1 - y : x;
            const unsigned char* in = sourceTop + (turned ? x : y) * sourcePitch;
            // Mono sources keep the leftmost pixel in the highest bit: column 10 is byte 1 shifted
            // right by 5. A set bit counts as full coverage, 255.
            const int coverage = sourceMono ? ((in[sx >> 3] >> (7 - (sx & 7))) & 1) * 255 : in[sx];
            if (mono) {
                // A grey source is cut at half coverage.
                if (coverage >= 128)
                    out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else {
                out[x] = format == GLYPH_GREY256 ? static_cast<unsigned char>(coverage) : kGrey65[coverage];
            }
        }
    }
    return static_cast<long>(needed);
}

} // namespace taliven
