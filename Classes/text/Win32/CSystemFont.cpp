#include "text/Win32/CSystemFont.h"

#include <cstring>
#include <string>

#include "babel/babel.h"
#include "platform/gdi/Fonts.h"

namespace taliven {

namespace {

// 65 grey levels to 0-255 in place: v becomes v x 4, and 255 when v > 63. Eight bytes at a time:
// the levels are spread in every byte of a word at once, the full ones marked by bits 6 and 7.
void SpreadGreyLevels(unsigned char* bytes, size_t count)
{
    constexpr uint64_t kLow6 = 0x3F3F3F3F3F3F3F3Full;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const uint64_t full = ((word | (word << 1)) & kHigh) >> 7; // 1 in each byte above 63
        word = ((word & kLow6) << 2) | (full * 0xFF);
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < count; ++i)
        bytes[i] = bytes[i] > 63 ? 255 : static_cast<unsigned char>(bytes[i] * 4);
}

bool IsValidUtf8(const std::string& text)
{
    return babel::unicode_to_utf8(babel::utf8_to_unicode(text)) == text;
}

} // namespace

CSystemFont::CSystemFont() = default;

CSystemFont::~CSystemFont()
{
    Release();
}

void CSystemFont::Release()
{
    font.reset();
    glyphBuffer = std::vector<unsigned char>();
    ascent = 0;
    mono = false;
}

bool CSystemFont::Create(const char* face, int /*charset*/, uint8_t requestedSize, bool bold, bool italic,
                         bool monoFont)
{
    const std::string name = face ? face : "";
    // A UTF-8 game names its faces in UTF-8; any other text, or bytes that are no UTF-8, are Shift_JIS.
    const std::string family = (charMode == CHAR_MODE_UTF16 && IsValidUtf8(name)) ? name : babel::sjis_to_utf8(name);
    // The new face is opened before the old one goes, so a face file both use stays parsed.
    std::unique_ptr<SystemFontFace> next = SystemFontFace::Open(family, requestedSize, bold, italic);
    Release();
    font = std::move(next);
    size = requestedSize;
    mono = monoFont;
    if (font) {
        const SystemFontMetrics& metrics = font->GetMetrics();
        ascent = metrics.ascent;
        strikeoutSize = metrics.strikeoutSize;
        strikeoutPosition = ascent - metrics.strikeoutPosition;
        underlineSize = metrics.underlineSize;
        underlinePosition = ascent - metrics.underlinePosition;
        spaceAdvance = metrics.averageCharWidth;
        fullWidthSpaceAdvance = 2 * metrics.averageCharWidth;
    }
    const size_t wanted = static_cast<size_t>(requestedSize) * requestedSize * 2;
    if (glyphBuffer.size() < wanted)
        glyphBuffer = std::vector<unsigned char>(wanted);
    return false;
}

bool CSystemFont::GetGlyph(uint16_t code, const unsigned char*& pixels, int& advance, int& cellHeight, int& left,
                           int& top, int& width, int& rows, int& bytesPerPixel, int& pitch)
{
    if (!font)
        return true;
    bytesPerPixel = 1;
    uint32_t codePoint = 0;
    if (charMode == CHAR_MODE_SJIS) {
        std::string bytes;
        if (code > 255)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 255);
        const std::u16string unicode = babel::sjis_cp932_to_unicode(bytes);
        codePoint = unicode.empty() ? 0 : unicode[0];
    } else if (charMode == CHAR_MODE_UTF16) {
        codePoint = code;
    } else {
        return true;
    }

    SystemGlyphBox box;
    const long written =
        font->GetGlyph(codePoint, mono ? GLYPH_MONO : GLYPH_GREY65, glyphBuffer.data(), glyphBuffer.size(), box);
    if (written == kGlyphError || written == 0) {
        if (code == 0x20)
            advance = spaceAdvance;
        else if ((code == 0x8140 && charMode == CHAR_MODE_SJIS) || code == 0x3000)
            advance = fullWidthSpaceAdvance;
        else
            return true;
        pixels = nullptr;
        cellHeight = size;
        left = top = width = rows = bytesPerPixel = pitch = 0;
        return false;
    }

    pixels = glyphBuffer.data();
    advance = box.cellIncX;
    cellHeight = size;
    left = box.originX < 0 ? 0 : box.originX;
    top = ascent - box.originY;
    if (top < 0)
        top = 0;
    width = box.blackBoxX;
    rows = box.blackBoxY;
    pitch = mono ? (((width + 31) >> 3) & ~3) : ((width + 3) & ~3);
    if (advance < left + width)
        advance = left + width;
    if (cellHeight < top + rows)
        cellHeight = top + rows;
    if (!mono)
        SpreadGreyLevels(glyphBuffer.data(), static_cast<size_t>(pitch) * rows);
    return advance <= 0 || cellHeight <= 0;
}

} // namespace taliven
