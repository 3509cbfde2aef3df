/*
 * Renders characters of a font file through FreeType, which parses the file from a byte buffer
 * held here. Create opens or resizes a face and stores the size and ascent that GetGlyph needs to
 * place a bitmap in its cell, so a successful Create has to come first. Both return true on
 * failure. A process-wide set of live instances lets Create borrow bytes that another instance has
 * already read.
 */
#include "text/CFreeTypeFont.h"

#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "babel/babel.h"
#include "base/CFile.h"
#include "base/CFileFactory.h"

namespace taliven {

namespace {

// Every live instance, so that one can find another holding the same font file.
std::set<const CFreeTypeFont*>& LiveFonts()
{
    static std::set<const CFreeTypeFont*> fonts;
    return fonts;
}

} // namespace

CFreeTypeFont::CFreeTypeFont(CFileFactory& fileFactory) : file(fileFactory.Create())
{
    if (FT_Init_FreeType(&library) != 0)
        library = nullptr;
    LiveFonts().insert(this);
}

CFreeTypeFont::~CFreeTypeFont()
{
    LiveFonts().erase(this);
    // The face must go before the library that made it. The bytes it reads are a member, so they
    // outlast this body.
    ReleaseFace();
    if (library)
        FT_Done_FreeType(library);
}

void CFreeTypeFont::ReleaseFace()
{
    if (face)
        FT_Done_Face(face);
    face = nullptr;
}

CFreeTypeFont::FontData CFreeTypeFont::FindSharedData(const std::string& name) const
{
    for (const CFreeTypeFont* other : LiveFonts())
        if (other != this && other->fontData && other->faceName == name)
            return other->fontData;
    return nullptr;
}

bool CFreeTypeFont::Create(const char* faceArg, int /*charset*/, uint8_t requestedSize, bool /*bold*/,
                           bool /*italic*/, bool mono)
{
    if (mono || !faceArg || !library)
        return true;
    const std::string name = faceArg;

    // The face already open is only resized: the file is neither read nor parsed again.
    if (!(face && name == faceName && fontData)) {
        // Bytes of this name can be held without a face when FreeType rejected them earlier; they
        // are then tried again without reading the file.
        FontData data = (fontData && name == faceName) ? fontData : FindSharedData(name);
        if (!data) {
            if (!file || file->Open(name))
                return true;
            const int length = file->GetSize();
            if (length <= 0) {
                file->Close();
                return true;
            }
            auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(length));
            const int got = file->Read(bytes->data(), static_cast<uint32_t>(length));
            file->Close();
            // A short read fails before any member has changed, so the previous face stays usable.
            if (got != length)
                return true;
            data = std::move(bytes);
        }
        // The old face reads the old bytes until it is gone.
        const FontData previous = fontData;
        ReleaseFace();
        fontData = data;
        faceName = name;
        if (FT_New_Memory_Face(library, fontData->data(), static_cast<FT_Long>(fontData->size()), 0, &face) != 0) {
            face = nullptr;
            return true;
        }
    }

    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.width = 0;
    // The height is in 64ths of a pixel, so size 24 becomes 1536. The cell type fits ascender and
    // descender together into it, not the em square alone.
    request.height = static_cast<FT_Long>(requestedSize) * 64;
    request.horiResolution = 0;
    request.vertResolution = 0;
    if (FT_Request_Size(face, &request) != 0)
        return true;

    size = requestedSize;
    faceName = name;
    // Scales design units to whole pixels and drops the fraction: an ascender of 880 at 24 pixels
    // per em and 1000 units gives 21.
    if (face->units_per_EM != 0)
        ascent = static_cast<int>(static_cast<long>(face->ascender) * face->size->metrics.y_ppem / face->units_per_EM);
    else // bitmap-only faces have no design units
        ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    return false;
}

bool CFreeTypeFont::GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left,
                             int& top, int& width, int& rows, int& bytesPerPixel, int& pitch)
{
    if (!face)
        return true;
    FT_ULong character = code;
    // FreeType is asked by Unicode value, so a double-byte code is split and converted: 0x82A0
    // becomes bytes 82 A0, then U+3042. An unconvertible code asks for character 0.
    if (charMode == CHAR_MODE_SJIS && code > 255) {
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 255)};
        const std::u16string unicode = babel::sjis_cp932_to_unicode(std::string_view(bytes, 2));
        character = unicode.empty() ? 0 : unicode[0];
    }
    if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
        return true;

    const FT_GlyphSlot slot = face->glyph;
    // The pixels belong to the face's glyph slot, so the caller must use them before the next
    // glyph is loaded or the face is released.
    pixels = slot->bitmap.buffer;
    advance = static_cast<int>(slot->advance.x >> 6);
    cellHeight = size;
    left = slot->bitmap_left;
    // FreeType measures up from the baseline, the cell down from its top edge: ascent 21 and
    // bitmap top 18 give row 3.
    top = ascent - slot->bitmap_top;
    width = static_cast<int>(slot->bitmap.width);
    rows = static_cast<int>(slot->bitmap.rows);
    bytesPerPixel = 1;
    pitch = slot->bitmap.pitch;
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    // The cell grows to hold the whole bitmap, using the offsets already clamped: left 2 and width
    // 9 raise an advance of 10 to 11.
    if (advance < left + width)
        advance = left + width;
    if (cellHeight < top + rows)
        cellHeight = top + rows;
    return false;
}

} // namespace taliven
