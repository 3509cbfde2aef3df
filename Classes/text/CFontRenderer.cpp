/*
 * Turns character codes into coloured glyph cells on shared 32-bit surfaces and keeps the finished
 * cells in a process-wide cache. SelectFont must succeed once before RenderGlyph can yield
 * anything; GetCharCode supplies the code. On a cache miss, RenderGlyph fetches the bitmap from
 * the chosen back end, gets a cell from the atlas for its size group, locks the surface and draws
 * shadow, outline, text and lines in that order. The cache and atlases are function-local statics
 * used by all renderers without locking here, so callers must serialise their use.
 */
#include "text/CFontRenderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "GRAPHICS/CSurface.h"
#include "babel/babel.h"
#include "base/MbCharLength.h"

namespace taliven {

namespace {

constexpr int kAtlasSize = 512;
// The fast path in DrawGrey copies a whole pixel as one 32-bit word, which gives B, G, R, A in
// memory only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "atlas pixels are written as little-endian words");

using GlyphCache = std::unordered_map<CFontRenderer::CGlyphKey, CFontRenderer::CClippedSurface, CFontRenderer::CGlyphKeyHash>;

// Shared by every renderer for the life of the process.
GlyphCache& Cache()
{
    static GlyphCache cache(11);
    return cache;
}

// The key is the font size divided by 8, so sizes 8 to 15 share atlas 1 and 16 to 23 share atlas
// 2. Cells of similar height then fill a row with little waste.
std::unordered_map<int, std::shared_ptr<CFontRenderer::CAtlas>>& Atlases()
{
    static std::unordered_map<int, std::shared_ptr<CFontRenderer::CAtlas>> atlases(11);
    return atlases;
}

// What a back end returns for one character. The pixels are borrowed, not owned; rows are pitch
// bytes apart, and a pixel takes one bit in mono, otherwise one coverage byte or four bytes B, G,
// R, A.
struct Glyph {
    const unsigned char* pixels = nullptr;
    int advance = 0;
    int cellHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int bytesPerPixel = 0;
    int pitch = 0;
};

struct Bgr {
    int b, g, r;
};

Bgr ToBgr(int color)
{
    return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

// The cell's pixels inside its atlas; writes outside the cell are dropped. Each row is asked of
// the surface, so a device surface learns which rows changed. The row list is the caller's, kept
// from glyph to glyph so that a glyph allocates nothing for it.
class CCell {
public:
    CCell(ISurface& surface, const CRect& rect, std::vector<unsigned char*>& rows)
        : w(rect.GetWidth()), h(rect.GetHeight()), rows(rows)
    {
        rows.clear();
        // One null row empties the whole cell, so drawing is all or nothing. A cell with no width
        // or height also ends up 0 x 0, and At then refuses every position.
        for (int y = 0; y < h && w > 0; ++y) {
            unsigned char* row = surface.GetRow(rect.GetY() + y);
            if (!row) {
                rows.clear();
                break;
            }
            rows.push_back(row + static_cast<size_t>(rect.GetX()) * 4);
        }
        if (rows.empty())
            w = h = 0;
    }
    int Width() const { return w; }
    int Height() const { return h; }
    unsigned char* At(int x, int y)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return nullptr;
        return rows[static_cast<size_t>(y)] + static_cast<size_t>(x) * 4;
    }
    void Put(int x, int y, Bgr c, int a)
    {
        if (unsigned char* p = At(x, y)) {
            p[0] = static_cast<unsigned char>(c.b);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.r);
            p[3] = static_cast<unsigned char>(a);
        }
    }
    // A line of thickness n from row r down, stopping at the first row outside the cell.
    void Line(int r, int n, Bgr c)
    {
        // A line that starts above the cell draws nothing at all: with r = -1 and n = 2 the first
        // step returns, although row 0 would fit.
        for (int i = 0; i < n; ++i) {
            if (r + i < 0 || r + i >= h)
                return;
            for (int x = 0; x < w; ++x)
                Put(x, r + i, c, 255);
        }
    }

private:
    int w, h;
    std::vector<unsigned char*>& rows;
};

// An 8-bit outline mask the size of the cell.
class CMask {
public:
    CMask(int width, int height) : w(width), h(height)
    {
        // Init returns true on failure. The mask then becomes 0 x 0, so Raise and Line do nothing
        // and the loops over it end at once. The minimum of 1 avoids asking for an empty surface.
        if (surface.Init(std::max(w, 1), std::max(h, 1), ISurface::PIXEL_BITS_8, 0))
            w = h = 0;
        surface.Clear();
    }
    // Has no bounds check; the caller must stay within w and h.
    int Get(int x, int y) { return surface.GetRow(y)[x]; }
    // Keeps the highest value seen, so overlapping stamps give the same result in any order: 100
    // followed by 60 stays 100.
    void Raise(int x, int y, int a)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            unsigned char& m = surface.GetRow(y)[x];
            if (m < a)
                m = static_cast<unsigned char>(a);
        }
    }
    void Line(int r, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (r + i < 0 || r + i >= h)
                return;
            std::memset(surface.GetRow(r + i), 255, static_cast<size_t>(w));
        }
    }
    int w, h;

private:
    CSurface surface;
};

// 0x8140 is the wide space in Shift_JIS alone; under another charset that code may be a visible
// character, hence the charset test.
bool IsSpace(uint16_t code, int charset)
{
    return code == 0x20 || code == 0x3000 || (code == 0x8140 && charset == 0);
}

// The leftmost pixel is the highest bit of its byte. For x = 10 that is byte 1, shifted right by
// 5.
bool Bit(const Glyph& glyph, int x, int y)
{
    return (glyph.pixels[static_cast<size_t>(y) * glyph.pitch + (x >> 3)] >> (7 - (x & 7))) & 1;
}

int Coverage(const Glyph& glyph, int x, int y)
{
    const unsigned char* p = glyph.pixels + static_cast<size_t>(y) * glyph.pitch + static_cast<size_t>(x) * glyph.bytesPerPixel;
    return glyph.bytesPerPixel == 4 ? p[3] : p[0];
}

// The offset passed to Draw must equal the shift of the glyph pass it goes with, so that lines
// keep their place relative to the letter.
struct Lines {
    int underlineSize, underlinePosition, strikeoutSize, strikeoutPosition;
    bool underline, strikeout;
    void Draw(CCell& cell, int offset, Bgr c) const
    {
        if (underline)
            cell.Line(underlinePosition + offset, underlineSize, c);
        if (strikeout)
            cell.Line(strikeoutPosition + offset, strikeoutSize, c);
    }
};

// Passes overwrite one another, so the order decides what stays visible. With an outline the text
// moves in by 1 to leave room for the ring on the left and top, and the shadow moves to 3, one
// pixel past the ring's far edge.
void DrawMono(CCell& cell, const Glyph& g, const Lines& lines, bool shadow, bool outline, Bgr t, Bgr d, Bgr o)
{
    const int go = outline ? 1 : 0;
    const int so = outline ? 3 : 1;
    if (shadow) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (Bit(g, x, y))
                    cell.Put(g.left + so + x, g.top + so + y, d, 255);
        lines.Draw(cell, so, d);
    }
    if (outline) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                if (!Bit(g, x, y))
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            cell.Put(g.left + 1 + x + dx, g.top + 1 + y + dy, o, 255);
            }
        // Rows one above and one below the text line's position; the text line at offset 1 is
        // drawn last and covers the middle.
        lines.Draw(cell, 0, o);
        lines.Draw(cell, 2, o);
    }
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (Bit(g, x, y))
                cell.Put(g.left + go + x, g.top + go + y, t, 255);
    lines.Draw(cell, go, t);
}

void DrawGrey(CCell& cell, const Glyph& g, const Lines& lines, bool shadow, bool outline, Bgr t, Bgr d, Bgr o)
{
    const int go = outline ? 1 : 0;
    const int so = outline ? 3 : 1;
    if (shadow) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int a = Coverage(g, x, y);
                // The colour is scaled by its coverage, the form the blending in the later passes
                // expects of what lies beneath.
                cell.Put(g.left + so + x, g.top + so + y, {(d.b * a) >> 8, (d.g * a) >> 8, (d.r * a) >> 8}, a);
            }
        lines.Draw(cell, so, d);
    }
    if (outline) {
        CMask mask(cell.Width(), cell.Height());
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int a = Coverage(g, x, y);
                if (a <= 0)
                    continue;
                // Top left of the 3 x 3 block whose centre is where the text pixel will land. The
                // eight cells around the centre are raised to this pixel's coverage.
                const int mx = g.left + x;
                const int my = g.top + y;
                for (int i = 0; i < 3; ++i) {
                    mask.Raise(mx + i, my, a);
                    mask.Raise(mx + i, my + 2, a);
                }
                mask.Raise(mx, my + 1, a);
                mask.Raise(mx + 2, my + 1, a);
            }
        if (lines.underline) {
            mask.Line(lines.underlinePosition, lines.underlineSize);
            mask.Line(lines.underlinePosition + 2, lines.underlineSize);
        }
        if (lines.strikeout) {
            mask.Line(lines.strikeoutPosition, lines.strikeoutSize);
            mask.Line(lines.strikeoutPosition + 2, lines.strikeoutSize);
        }
        for (int y = 0; y < mask.h; ++y)
            for (int x = 0; x < mask.w; ++x) {
                unsigned char* p = cell.At(x, y);
                if (!p)
                    continue;
                const int m = mask.Get(x, y);
                // Over a shadow the outline must be blended: m = 128 on shadow alpha 200 gives 128
                // + (127 * 200 >> 8) = 227. Without one nothing has been drawn beneath, so the
                // scaled colour is stored directly.
                if (shadow) {
                    p[0] = static_cast<unsigned char>(((o.b * m) >> 8) + ((p[0] * (255 - m)) >> 8));
                    p[1] = static_cast<unsigned char>(((o.g * m) >> 8) + ((p[1] * (255 - m)) >> 8));
                    p[2] = static_cast<unsigned char>(((o.r * m) >> 8) + ((p[2] * (255 - m)) >> 8));
                    p[3] = static_cast<unsigned char>(m + (((255 - m) * p[3]) >> 8));
                } else {
                    p[0] = static_cast<unsigned char>((o.b * m) >> 8);
                    p[1] = static_cast<unsigned char>((o.g * m) >> 8);
                    p[2] = static_cast<unsigned char>((o.r * m) >> 8);
                    p[3] = static_cast<unsigned char>(m);
                }
            }
    }
    if (shadow || outline) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                unsigned char* p = cell.At(g.left + go + x, g.top + go + y);
                if (!p)
                    continue;
                const int a = Coverage(g, x, y);
                Bgr source = t;
                // A four-byte glyph brings its own colours and ignores the text colour; shadow and
                // outline use just its alpha.
                if (g.bytesPerPixel == 4) {
                    const unsigned char* s = g.pixels + static_cast<size_t>(y) * g.pitch + static_cast<size_t>(x) * 4;
                    source = {s[0], s[1], s[2]};
                }
                const int alpha = a + (((255 - a) * p[3]) >> 8);
                p[3] = static_cast<unsigned char>(alpha);
                // Alpha reaches 255 only when a is 255, because the shift rounds the lower part
                // down. Nothing beneath shows then, so the colour is copied exactly.
                if (alpha == 255) {
                    p[0] = static_cast<unsigned char>(source.b);
                    p[1] = static_cast<unsigned char>(source.g);
                    p[2] = static_cast<unsigned char>(source.r);
                } else if (alpha > 0) {
                    const int in[3] = {source.b, source.g, source.r};
                    for (int c = 0; c < 3; ++c) {
                        // Dividing by alpha undoes the coverage scaling. Source 200 at a = 128
                        // over 50 with alpha 255: alpha is 254, the sum 100 + 24 = 124, and the
                        // result 124. The earlier passes leave no colour above its alpha, which
                        // keeps the quotient within a byte.
                        p[c] = static_cast<unsigned char>((((in[c] * a) >> 8) + ((p[c] * (255 - a)) >> 8)) * 255 / alpha);
                    }
                }
            }
    } else if (g.bytesPerPixel == 4) {
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const unsigned char* s = g.pixels + static_cast<size_t>(y) * g.pitch + static_cast<size_t>(x) * 4;
                cell.Put(g.left + x, g.top + y, {s[0], s[1], s[2]}, s[3]);
            }
    } else {
        // The common case, written row by row over the part that lies inside the cell.
        const int x0 = std::max(0, -g.left);
        // With left = -2, width 10 and a cell 6 wide, x runs from 2 to 7 and fills columns 0 to 5.
        // Clipping here lets one At call per row cover the whole run.
        const int x1 = std::min(g.width, cell.Width() - g.left);
        for (int y = 0; y < g.rows && x0 < x1; ++y) {
            unsigned char* out = cell.At(g.left + x0, g.top + y);
            if (!out)
                continue;
            const unsigned char* in = g.pixels + static_cast<size_t>(y) * g.pitch;
            // B, G, R, A in memory order: one little-endian word a pixel.
            const uint32_t colour = static_cast<uint32_t>(t.b) | static_cast<uint32_t>(t.g) << 8 |
                                    static_cast<uint32_t>(t.r) << 16;
            for (int x = x0; x < x1; ++x, out += 4) {
                // The colour stays unscaled and coverage goes into alpha alone, unlike the shadow
                // and outline passes.
                const uint32_t pixel = colour | static_cast<uint32_t>(in[x]) << 24;
                std::memcpy(out, &pixel, 4);
            }
        }
    }
    lines.Draw(cell, go, t);
}

} // namespace

// Each value is mixed in before the next, so the same colours in different roles tend to hash
// apart. The cast to 32 bits stops a negative value from spreading its sign over the upper half.
size_t CFontRenderer::CGlyphKeyHash::operator()(const CGlyphKey& key) const
{
    size_t h = std::hash<std::string>()(key.face);
    for (int v : {key.color, key.shadowColor, key.outlineColor, key.code})
        h = (h ^ static_cast<size_t>(static_cast<uint32_t>(v))) * 0x100000001B3ull + (h >> 29);
    return h;
}

void CFontRenderer::ReleaseSharedSurfaces()
{
    // Call this while the factory still exists: each atlas keeps a plain pointer to it and would
    // use it for its next surface.
    Cache().clear();
    Atlases().clear();
}

CFontRenderer::CAtlas::CAtlas(ISurfaceFactory* factory, int width, int height)
    : factory(factory), width(width), height(height)
{
    surface = MakeSurface(width, height);
}

std::shared_ptr<ISurface> CFontRenderer::CAtlas::MakeSurface(int w, int h)
{
    if (!factory)
        return nullptr;
    std::shared_ptr<ISurface> made = factory->Create();
    // Init returns true on failure. Clearing matters because drawing leaves many pixels of a cell
    // untouched.
    if (!made || made->Init(w, h, ISurface::PIXEL_BITS_32, 0))
        return nullptr;
    made->Lock();
    made->Clear();
    made->Unlock();
    return made;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::Allocate(int w, int h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    // A cell larger than the atlas would reach past its surface: it gets one of its own.
    if (w > width || h > height) {
        // The surface is at least 1 x 1, while the returned rectangle keeps the requested size,
        // even 0.
        std::shared_ptr<ISurface> own = MakeSurface(std::max(w, 1), std::max(h, 1));
        if (!own)
            return CClippedSurface();
        return CClippedSurface(own, CRect(0, 0, w, h, true));
    }
    // At cursorX 500 a cell 20 wide would end at 520, past 512, so it starts a new row; after a
    // row 24 high, that row lies 25 further down.
    if (cursorX + w > width) {
        cursorX = 0;
        cursorY += rowHeight + 1;
        rowHeight = 0;
    }
    // Also retries after an earlier failure left no surface. Replacing the pointer does not harm
    // older cells, which hold their own reference.
    if (cursorY + h > height || !surface) {
        surface = MakeSurface(width, height);
        cursorX = cursorY = 0;
        if (!surface)
            return CClippedSurface();
    }
    rowHeight = std::max(rowHeight, h);
    CClippedSurface cell(surface, CRect(cursorX, cursorY, w, h, true));
    cursorX += w + 1;
    return cell;
}

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> fonts, ISurfaceFactory* surfaceFactory)
    : fonts(std::move(fonts)), surfaceFactory(surfaceFactory)
{
}

void CFontRenderer::SetCharset(int value)
{
    charset = value;
    // Every back end is told, not just the current one, since a later SelectFont may pick any of
    // them.
    for (const auto& backEnd : fonts)
        if (backEnd)
            backEnd->SetCharMode(value);
}

bool CFontRenderer::SelectFont(const char* faceName, int characterSet, uint8_t newSize, bool bold, bool italic,
                               bool underline, bool strikeout, bool mono)
{
    face = faceName ? faceName : "";
    size = newSize;
    // Changes one bit and leaves the rest, so shadow and outline settings survive a change of
    // font.
    const auto setBit = [this](int bit, bool on) { style = static_cast<uint8_t>(on ? (style | bit) : (style & ~bit)); };
    setBit(STYLE_BIT_BOLD, bold);
    setBit(STYLE_BIT_ITALIC, italic);
    setBit(STYLE_BIT_UNDERLINE, underline);
    setBit(STYLE_BIT_STRIKEOUT, strikeout);
    setBit(STYLE_BIT_MONO, mono);
    for (const auto& backEnd : fonts) {
        // Create returns false on success; the first back end to accept ends the search.
        if (backEnd && !backEnd->Create(face.c_str(), characterSet, size, bold, italic, mono)) {
            font = backEnd;
            return false;
        }
    }
    return true;
}

void CFontRenderer::SetShadow(bool on)
{
    style = static_cast<uint8_t>(on ? (style | STYLE_BIT_SHADOW) : (style & ~STYLE_BIT_SHADOW));
}

void CFontRenderer::SetOutline(bool on)
{
    style = static_cast<uint8_t>(on ? (style | STYLE_BIT_OUTLINE) : (style & ~STYLE_BIT_OUTLINE));
}

int CFontRenderer::GetCharCode(const char* text) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!text || !*text)
        return 0;
    if (charset == CharsetKind_ShiftJis || charset == CharsetKind_EucJp) {
        // MbCharLength never takes the terminating 0 (or any non-trail byte) as a trail.
        if (MbCharLength(text, bytes[1] ? 2 : 1, charset) == 2)
            return (bytes[0] << 8) | bytes[1];
        return bytes[0];
    }
    if (charset == CharsetKind_Utf8) {
        const size_t length = MbCharLength(text, strnlen(text, 6), charset);
        const std::u16string unicode = babel::utf8_to_unicode(std::string_view(text, length));
        // The result is the first UTF-16 unit: E3 81 82 gives 0x3042.
        return unicode.empty() ? 0 : unicode[0];
    }
    return 0;
}

CFontRenderer::CClippedSurface CFontRenderer::RenderGlyph(uint16_t code, int color, int shadowColor, int outlineColor)
{
    if (!font || code == 0)
        return CClippedSurface();
    // Bold with outline (0x21), size 24 and code 0x3042 pack to 0x21183042. Anything that alters
    // the pixels, underline and strikeout included, must be part of the key, or a wrong cell would
    // be returned.
    CGlyphKey key{face, color, shadowColor, outlineColor, (style << 24) | (size << 16) | code};
    GlyphCache& cache = Cache();
    // One look-up serves both the hit and the insertion; a failure takes its entry out again.
    const auto [slot, inserted] = cache.try_emplace(std::move(key));
    if (!inserted)
        return slot->second;
    // Without the erase, the empty entry would count as a hit and the glyph would not be tried
    // again.
    const auto fail = [&cache, it = slot] {
        cache.erase(it);
        return CClippedSurface();
    };

    std::shared_ptr<CAtlas>& atlas = Atlases()[size >> 3];
    if (!atlas)
        atlas = std::make_shared<CAtlas>(surfaceFactory, kAtlasSize, kAtlasSize);

    Glyph g;
    if (font->GetGlyph(code, g.pixels, g.advance, g.cellHeight, g.left, g.top, g.width, g.rows, g.bytesPerPixel,
                       g.pitch))
        return fail();
    // A bitmap whose rows do not hold its width is not read.
    const bool mono = style & STYLE_BIT_MONO;
    // Mono rows round up to whole bytes: 10 pixels need 2. A rejected bitmap gets size 0, yet the
    // cell keeps its advance and can still carry lines.
    const int rowBytes = mono ? (g.width + 7) / 8 : g.width * g.bytesPerPixel;
    if (g.width < 0 || g.rows < 0 || (g.width > 0 && g.rows > 0 && (!g.pixels || g.pitch < rowBytes)) ||
        (!mono && g.bytesPerPixel != 1 && g.bytesPerPixel != 4))
        g.width = g.rows = 0;
    Lines lines{font->GetUnderlineSize(), font->GetUnderlinePosition(), font->GetStrikeoutSize(),
                font->GetStrikeoutPosition(), IsUnderline(), IsStrikeout()};

    const bool shadow = style & STYLE_BIT_SHADOW;
    const bool outline = style & STYLE_BIT_OUTLINE;
    // Matches the offsets in the draw passes: an outline adds a pixel on each side, a shadow one
    // more. With both, a 12 x 16 glyph cell becomes 15 x 19.
    const int extra = (outline ? 2 : 0) + (shadow ? 1 : 0);
    CClippedSurface cell = atlas->Allocate(g.advance + extra, g.cellHeight + extra);
    if (!cell.surface)
        return fail();

    // A plain space skips drawing but is still cached, so its blank cell keeps the advance as its
    // width.
    if (!(IsSpace(code, charset) && !lines.underline && !lines.strikeout)) {
        cell.surface->Lock();
        CCell pixels(*cell.surface, cell.rect, cellRows);
        const Bgr t = ToBgr(color), d = ToBgr(shadowColor), o = ToBgr(outlineColor);
        if (mono)
            DrawMono(pixels, g, lines, shadow, outline, t, d, o);
        else
            DrawGrey(pixels, g, lines, shadow, outline, t, d, o);
        cell.surface->Unlock();
    }
    // The slot must still be valid here, so nothing after try_emplace may insert into the cache.
    slot->second = cell;
    return cell;
}

} // namespace taliven
