/*
 * Checks CPng's reading and writing against results obtained without it: fixtures written by
 * libpng, known source surfaces, and ImageMagick's decode of its own files. The CPng, CFile and
 * CSurface calls return true on failure, so ASSERT_FALSE means success here, whereas
 * pngfixture::Write returns true when it worked. Reading tests build an Image, write it to a
 * temporary folder, load it through LoadFile and compare the surface with what ExpectedFormat and
 * ExpectedPixel derive from the same Image. Colour surfaces are compared as four bytes per pixel
 * in the order blue, green, red, alpha, also in the 24-bit format.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "PngFixtures.h"
#include "base/CFile.h"

using namespace taliven;
using pngfixture::Image;

namespace {

struct Loaded {
    bool failed = true;
    CSurface surface;
};

// A file that cannot be opened and a picture that cannot be decoded both give true, so a caller
// cannot tell them apart.
bool LoadFile(CPng& png, const std::string& path, CSurface& surface)
{
    CFile file;
    if (file.Open(path))
        return true;
    return png.Load(&surface, file);
}

// Each channel changes by its own step, so swapped channels or an index off by one show up: entry
// 1 is 37, 244, 6. Red wraps past 255 from entry 7 on, where 259 becomes 3.
std::vector<unsigned char> Palette(int entries)
{
    std::vector<unsigned char> p;
    for (int i = 0; i < entries; ++i) {
        p.push_back(static_cast<unsigned char>(i * 37));
        p.push_back(static_cast<unsigned char>(255 - i * 11));
        p.push_back(static_cast<unsigned char>(i * 5 + 1));
    }
    return p;
}

// What the reader is to produce for a fixture: the format and each pixel's bytes.
ISurface::PIXEL_BITS ExpectedFormat(const Image& im)
{
    switch (im.colorType) {
    case PNG_COLOR_TYPE_GRAY: return ISurface::PIXEL_BITS_8;
    case PNG_COLOR_TYPE_RGB: return ISurface::PIXEL_BITS_24;
    // Palette pictures are expected as colours, not indices, and get the format with alpha only if
    // the fixture has a tRNS chunk.
    case PNG_COLOR_TYPE_PALETTE: return im.trns.empty() ? ISurface::PIXEL_BITS_24 : ISurface::PIXEL_BITS_32;
    default: return ISurface::PIXEL_BITS_32;
    }
}

// Gives the bytes in surface order, blue first. Grey with alpha repeats its grey value in all
// three colour bytes, while plain grey stays a single byte.
std::vector<int> ExpectedPixel(const Image& im, int x, int y)
{
    const int ch = pngfixture::Channels(im.colorType);
    const int* s = &im.samples[(static_cast<size_t>(y) * im.width + x) * ch];
    // Depth 16 keeps the high byte without rounding, so 0x12FF gives 0x12. Lower depths are
    // stretched until their maximum is 255: 5 at depth 4 gives 5 * 255 / 15 = 85. The division is
    // exact for depths 1, 2, 4 and 8.
    auto to8 = [&](int v) { return im.depth == 16 ? v >> 8 : v * 255 / ((1 << im.depth) - 1); };
    switch (im.colorType) {
    case PNG_COLOR_TYPE_GRAY: return {to8(s[0])};
    case PNG_COLOR_TYPE_RGB: return {to8(s[2]), to8(s[1]), to8(s[0]), 255};
    case PNG_COLOR_TYPE_RGB_ALPHA: return {to8(s[2]), to8(s[1]), to8(s[0]), to8(s[3])};
    case PNG_COLOR_TYPE_GRAY_ALPHA: return {to8(s[0]), to8(s[0]), to8(s[0]), to8(s[1])};
    default: {
        const unsigned char* p = &im.palette[static_cast<size_t>(s[0]) * 3];
        // A tRNS chunk may be shorter than the palette; the entries beyond it are opaque. With the
        // alphas 0, 128, 255 and four entries, index 3 gets 255.
        const int a = static_cast<size_t>(s[0]) < im.trns.size() ? im.trns[s[0]] : 255;
        return {p[2], p[1], p[0], a};
    }
    }
}

} // namespace

// The table holds every pairing of colour type and depth that PNG allows, with tRNS added for some
// palette cases, and each is run plain and interlaced. A failed comparison names the case, the
// pixel and the byte.
TEST(Png, ReadsEveryColourTypeAndDepthPlainAndInterlaced)
{
    pngfixture::TempDir dir;
    struct Case {
        int colorType, depth;
        bool trns;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false},       {PNG_COLOR_TYPE_GRAY, 2, false},      {PNG_COLOR_TYPE_GRAY, 4, false},
        {PNG_COLOR_TYPE_GRAY, 8, false},       {PNG_COLOR_TYPE_GRAY, 16, false},     {PNG_COLOR_TYPE_RGB, 8, false},
        {PNG_COLOR_TYPE_RGB, 16, false},       {PNG_COLOR_TYPE_PALETTE, 1, false},   {PNG_COLOR_TYPE_PALETTE, 2, true},
        {PNG_COLOR_TYPE_PALETTE, 4, false},    {PNG_COLOR_TYPE_PALETTE, 8, false},   {PNG_COLOR_TYPE_PALETTE, 8, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            Image im;
            // Neither side is a multiple of 8, so packed rows end inside a byte (13 one-bit
            // samples fill one byte and five bits of the next) and the 8 by 8 interlacing grid is
            // cut off at the right and bottom edges.
            im.width = 13;
            im.height = 11;
            im.colorType = c.colorType;
            im.depth = c.depth;
            im.interlaced = interlaced;
            if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
                // Depths 1, 2 and 4 get a full palette of 2, 4 or 16 entries. Depth 8 stops at 16
                // too, which Pattern respects by taking its top index from the palette.
                im.palette = Palette(1 << std::min(c.depth, 4));
                if (c.trns)
                    im.trns = {0, 128, 255};
            }
            // The seed moves on for each picture, which gives each its own pattern and, through
            // the name below, its own file.
            pngfixture::Pattern(im, seed++);
            const std::string path = dir.File("case" + std::to_string(seed) + ".png");
            ASSERT_TRUE(pngfixture::Write(path, im));
            const std::string what = "type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth) +
                                     (c.trns ? " tRNS" : "") + (interlaced ? " interlaced" : "");
            CPng png;
            CSurface s;
            ASSERT_FALSE(LoadFile(png, path, s)) << what;
            ASSERT_EQ(s.GetPixelBits(), ExpectedFormat(im)) << what;
            ASSERT_EQ(s.GetWidth(), im.width);
            ASSERT_EQ(s.GetHeight(), im.height);
            for (int y = 0; y < im.height; ++y)
                for (int x = 0; x < im.width; ++x) {
                    const std::vector<int> want = ExpectedPixel(im, x, y);
                    const unsigned char* got = s.GetRow(y) + x * s.GetBytesPerPixel();
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_EQ(got[i], want[i]) << what << " at " << x << "," << y << " byte " << i;
                }
        }
    }
}

// Each surface format is encoded with two texts, written to disk and read back with a second CPng,
// so nothing the encoding object holds can help the reader.
TEST(Png, RoundTripsEveryFormatAndText)
{
    const ISurface::PIXEL_BITS formats[] = {ISurface::PIXEL_BITS_8, ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32};
    const int expectedColourType[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    pngfixture::TempDir dir;
    for (int f = 0; f < 3; ++f) {
        CSurface src;
        ASSERT_FALSE(src.Init(17, 9, formats[f], 0));
        // The fill covers the whole pitch, including the fourth byte of 24-bit pixels, so that the
        // comparison at the end can tell whether that byte is reset.
        for (int y = 0; y < 9; ++y)
            for (int i = 0; i < src.GetPitch(); ++i)
                src.GetRow(y)[i] = static_cast<unsigned char>(i * 7 + y * 31);
        // A 16-byte start is smaller than the PNG signature and header together, so each encode
        // has to enlarge the buffer.
        CMemoryBuffer buffer(16);
        const std::map<std::string, std::string> text = {{"Title", "taliven"}, {"Author", "x y"}};
        CPng png;
        ASSERT_FALSE(png.Encode(src, buffer, 6, text));
        // The signature takes 8 bytes and the header chunk 25, which makes 33. Within them, after
        // signature, length, type, width and height (8 + 4 + 4 + 4 + 4), byte 24 is the bit depth
        // and byte 25 the colour type.
        ASSERT_GT(buffer.size, 33);
        EXPECT_EQ(buffer.data[25], expectedColourType[f]);
        EXPECT_EQ(buffer.data[24], 8);
        // One tEXt chunk per entry, in key order.
        const std::string bytes(reinterpret_cast<char*>(buffer.data), buffer.size);
        // A tEXt chunk's key follows its type directly, so the joined string finds the right
        // chunk. The map sorts Author before Title although Title is listed first.
        const size_t author = bytes.find("tEXtAuthor"), title = bytes.find("tEXtTitle");
        ASSERT_NE(author, std::string::npos);
        ASSERT_NE(title, std::string::npos);
        EXPECT_LT(author, title);
        EXPECT_LT(title, bytes.find("IDAT"));

        const std::string path = dir.File("rt" + std::to_string(f) + ".png");
        pngfixture::WriteBytes(path, {buffer.data, buffer.data + buffer.size});
        CPng reader;
        CSurface back;
        ASSERT_FALSE(LoadFile(reader, path, back));
        EXPECT_EQ(reader.text, text);
        ASSERT_EQ(back.GetPixelBits(), formats[f]);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                for (int i = 0; i < src.GetBytesPerPixel(); ++i) {
                    // An RGB file has no room for a fourth byte, so it must come back as 255
                    // whatever the source held there.
                    const unsigned char want = (formats[f] == ISurface::PIXEL_BITS_24 && i == 3)
                                                   ? 255
                                                   : src.GetRow(y)[x * src.GetBytesPerPixel() + i];
                    ASSERT_EQ(back.GetRow(y)[x * back.GetBytesPerPixel() + i], want) << f << " " << x << "," << y;
                }
    }
}

TEST(Png, EncodeWithoutTextWritesNoTextChunkAndDefaultLevelWorks)
{
    CSurface src;
    ASSERT_FALSE(src.Init(4, 4, ISurface::PIXEL_BITS_24, 0));
    src.Fill(0x00123456);
    CMemoryBuffer buffer(102400);
    CPng png;
    // Level -1 is zlib's way of asking for its default compression.
    ASSERT_FALSE(png.EncodeNoText(src, buffer, -1));
    const std::string bytes(reinterpret_cast<char*>(buffer.data), buffer.size);
    EXPECT_EQ(bytes.find("tEXt"), std::string::npos);
    // Byte 0 of the signature is 0x89, so the letters start at byte 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(buffer.capacity, 102400); // large enough: never reallocated
    // Encoding again starts from the buffer's beginning.
    const int first = buffer.size;
    ASSERT_FALSE(png.EncodeNoText(src, buffer, -1));
    EXPECT_EQ(buffer.size, first);
}

// The same surface is encoded into buffers of different starting sizes, and each result is held
// against the one that had ample room.
TEST(Png, OutputBufferGrowsFromAnySize)
{
    CSurface src;
    ASSERT_FALSE(src.Init(64, 64, ISurface::PIXEL_BITS_32, 0));
    for (int y = 0; y < 64; ++y)
        for (int i = 0; i < 256; ++i)
            src.GetRow(y)[i] = static_cast<unsigned char>((i * 131) ^ (y * 17));
    CPng png;
    // Level 0 stores the pixels uncompressed, so the output is a little over 64 * 64 * 4 = 16384
    // bytes: well within this 1 MiB reference, yet far beyond the small buffers below.
    CMemoryBuffer big(1 << 20);
    ASSERT_FALSE(png.EncodeNoText(src, big, 0));

    CMemoryBuffer tiny(1);
    ASSERT_FALSE(png.EncodeNoText(src, tiny, 0));
    EXPECT_EQ(tiny.size, big.size);
    EXPECT_GE(tiny.capacity, tiny.size);
    // Equal sizes alone would not show bytes lost or misplaced while the buffer was being moved to
    // larger storage.
    EXPECT_EQ(std::memcmp(tiny.data, big.data, big.size), 0);

    // An allocated buffer of capacity 0 still grows.
    CMemoryBuffer zero;
    // An array of length 0 still has a non-null address, which sets this case apart from the
    // counting one below. Growth by multiplying the capacity alone would stay at 0.
    zero.data = new unsigned char[0];
    ASSERT_FALSE(png.EncodeNoText(src, zero, 0));
    EXPECT_EQ(zero.size, big.size);
    EXPECT_EQ(std::memcmp(zero.data, big.data, big.size), 0);

    // Without data only the size is counted.
    CMemoryBuffer counting;
    ASSERT_FALSE(png.EncodeNoText(src, counting, 0));
    EXPECT_EQ(counting.size, big.size);
    EXPECT_EQ(counting.data, nullptr);
}

TEST(Png, EncodeRefusesSurfacesWithoutPixels)
{
    CSurface empty;
    CMemoryBuffer buffer(64);
    CPng png;
    EXPECT_TRUE(png.EncodeNoText(empty, buffer, -1));
    CSurface bad;
    // Init's result is left unchecked on purpose of the test's scope: only the encoder's refusal
    // of the resulting surface matters here.
    bad.Init(2, 2, static_cast<ISurface::PIXEL_BITS>(3), 0);
    EXPECT_TRUE(png.EncodeNoText(bad, buffer, -1));
    CSurface ok;
    ok.Init(2, 2, ISurface::PIXEL_BITS_8, 0);
    EXPECT_TRUE(png.EncodeNoText(ok, buffer, 42)); // no such compression level
}

TEST(Png, HeaderOnlyLoadFillsTextAndDuplicateKeysKeepTheLast)
{
    pngfixture::TempDir dir;
    Image im;
    im.width = 3;
    im.height = 2;
    im.colorType = PNG_COLOR_TYPE_RGB;
    // The repeated key is written as two separate chunks in this order, so the second is read last
    // and replaces the first, leaving two entries in the map.
    im.texts = {{"Comment", "first"}, {"Software", "test"}, {"Comment", "second"}};
    pngfixture::Pattern(im, 3);
    const std::string path = dir.File("t.png");
    ASSERT_TRUE(pngfixture::Write(path, im));
    CPng png;
    CFile file;
    ASSERT_FALSE(file.Open(path));
    // With a null surface the texts must be filled although there is nowhere to put a picture.
    ASSERT_FALSE(png.Load(nullptr, file));
    EXPECT_EQ(png.text.size(), 2u);
    EXPECT_EQ(png.text["Comment"], "second");
    EXPECT_EQ(png.text["Software"], "test");
}

TEST(Png, CompressedAndInternationalTextChunksAreRead)
{
    pngfixture::TempDir dir;
    // These are deflated tEXt, plain iTXt and deflated iTXt; plain tEXt is the fixture's default
    // and is covered by the test above.
    for (int compression : {PNG_TEXT_COMPRESSION_zTXt, PNG_ITXT_COMPRESSION_NONE, PNG_ITXT_COMPRESSION_zTXt}) {
        SCOPED_TRACE(compression);
        Image im;
        im.width = 2;
        im.height = 2;
        im.colorType = PNG_COLOR_TYPE_RGB;
        im.texts = {{"Comment", "some words"}};
        im.textCompression = compression;
        pngfixture::Pattern(im, 5);
        const std::string path = dir.File("t.png");
        ASSERT_TRUE(pngfixture::Write(path, im));
        CPng png;
        CFile file;
        ASSERT_FALSE(file.Open(path));
        ASSERT_FALSE(png.Load(nullptr, file));
        EXPECT_EQ(png.text["Comment"], "some words");
    }
}

TEST(Png, NotAPngFailsAndKeepsText)
{
    pngfixture::TempDir dir;
    const std::string path = dir.File("x.png");
    pngfixture::WriteBytes(path, std::vector<unsigned char>(64, 'x'));
    CPng png;
    // An entry placed before the load shows whether a failing load leaves the map alone.
    png.text["keep"] = "me";
    CSurface s;
    EXPECT_TRUE(LoadFile(png, path, s));
    EXPECT_EQ(png.text["keep"], "me");
    // These bytes begin like a PNG but end before the eight-byte signature is complete, so the
    // reader must cope with a short read as well as a wrong one.
    pngfixture::WriteBytes(path, {0x89, 'P', 'N'});
    EXPECT_TRUE(LoadFile(png, path, s));
}

// Damages one good file in three ways: cut short, with an oversized chunk length, and with single
// bytes changed. The first two must fail; a changed byte may still load, but then the picture must
// equal the undamaged one.
TEST(Png, TruncatedAndCorruptFilesFailCleanly)
{
    pngfixture::TempDir dir;
    Image im;
    im.width = 40;
    im.height = 30;
    im.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    im.texts = {{"k", "v"}};
    pngfixture::Pattern(im, 9);
    const std::string good = dir.File("good.png");
    ASSERT_TRUE(pngfixture::Write(good, im));
    const std::vector<unsigned char> bytes = pngfixture::ReadBytes(good);
    const std::string path = dir.File("bad.png");
    // Every cut of the file, and a flipped byte in each region.
    for (size_t cut = 16; cut + 12 < bytes.size(); cut += 7) {
        // Cuts start inside the header chunk and stop before the closing 12-byte IEND chunk, so
        // each loses at least one byte of what comes ahead of IEND.
        pngfixture::WriteBytes(path, {bytes.begin(), bytes.begin() + static_cast<long>(cut)});
        CPng png;
        CSurface s;
        EXPECT_TRUE(LoadFile(png, path, s)) << "cut at " << cut;
    }
    // A chunk that claims 1.8 GB right after the header: refused without allocating it.
    std::vector<unsigned char> claim(bytes.begin(), bytes.begin() + 33);
    // The string is a length of 0x6F00000C (1862270988), the type tEXt and only three bytes of
    // content. The explicit count of 11 is needed because the zero bytes in the length would
    // otherwise end the string early.
    const std::string tail("\x6F\x00\x00\x0C" "tEXtCom", 11);
    for (char b : tail)
        claim.push_back(static_cast<unsigned char>(b));
    pngfixture::WriteBytes(path, claim);
    {
        CPng png;
        CSurface s;
        EXPECT_TRUE(LoadFile(png, path, s));
    }
    CPng reader;
    CSurface reference;
    ASSERT_FALSE(LoadFile(reader, good, reference));
    // The strides below, and one byte inside the text chunk.
    std::vector<size_t> flips;
    for (size_t at = 16; at < bytes.size() - 12; at += 11)
        flips.push_back(at);
    // Taking 1 off the end leaves out the literal's closing zero, which is not part of the chunk
    // type in the file.
    const auto text = std::search(bytes.begin(), bytes.end(), std::begin("tEXt"), std::end("tEXt") - 1);
    ASSERT_NE(text, bytes.end());
    // Four bytes past the start of the type is the first byte of the key. Changing it leaves the
    // chunk's type and length intact, so just its checksum no longer fits.
    flips.push_back(static_cast<size_t>(text - bytes.begin()) + 4);
    for (const size_t at : flips) {
        std::vector<unsigned char> broken = bytes;
        // XOR with a nonzero value is sure to change the byte, so no round tests an intact file by
        // accident.
        broken[at] ^= 0x5A;
        pngfixture::WriteBytes(path, broken);
        CPng png;
        CSurface s;
        // Every critical chunk carries a checksum: a load that succeeds read the picture intact
        // (the byte lay in the text chunk, whose damage is only warned about).
        if (LoadFile(png, path, s))
            continue;
        ASSERT_EQ(s.GetWidth(), 40) << "flip at " << at;
        ASSERT_EQ(s.GetHeight(), 30) << "flip at " << at;
        // Rows are compared one at a time over their 160 picture bytes, so any padding after them
        // plays no part.
        for (int y = 0; y < 30; ++y)
            ASSERT_EQ(std::memcmp(s.GetRow(y), reference.GetRow(y), 40 * 4), 0) << "flip at " << at << ", row " << y;
    }
}

// Files written by another encoder (ImageMagick), checked against that program's own decode.
TEST(Png, ReadsFilesWrittenByImageMagick)
{
    // The shell's exit status is 0 only if the program is found; otherwise the test is skipped,
    // not failed.
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick convert is not installed";
    pngfixture::TempDir dir;
    const std::string base = "-size 9x7 gradient:red-blue";
    // The alpha expression makes opacity rise from left to right, from 0 in the first column to
    // 8/9 in the last, so misplaced alpha values are noticed.
    const std::string withAlpha = base + " -alpha set -channel A -fx 'i/w' +channel";
    struct Case {
        std::string args;
        // Depths up to 8 must match exactly. At depth 16 one step is allowed, because the reader
        // keeps the high byte while a rounding conversion can land one higher: 0x12FF gives 0x12
        // or 0x13.
        int tolerance;
        // The prefix picks ImageMagick's output kind; the last case uses png8: to get a palette
        // picture with transparency.
        std::string format = "png:";
    } cases[] = {
        {base + " -depth 8 -define png:color-type=2", 0},
        {base + " -depth 8 -define png:color-type=2 -interlace PNG", 0},
        {base + " -colorspace Gray -depth 8 -define png:color-type=0", 0},
        {base + " -colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4", 0},
        {withAlpha + " -depth 8 -define png:color-type=6", 0},
        {withAlpha + " -depth 8 -define png:color-type=6 -interlace PNG", 0},
        {withAlpha + " -colorspace Gray -depth 8 -define png:color-type=4", 0},
        {withAlpha + " -depth 16 -define png:color-type=6", 1},
        {base + " -depth 16 -define png:color-type=2", 1},
        {base + " -colors 8 -define png:color-type=3", 0},
        {"-size 9x7 xc:none -fill red -draw 'point 1,1' -draw 'point 4,3'", 0, "png8:"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string png = dir.File("im" + std::to_string(n) + ".png");
        const std::string raw = dir.File("im" + std::to_string(n) + ".raw");
        ++n;
        ASSERT_EQ(std::system(("convert " + c.args + " " + c.format + "'" + png + "' 2>/dev/null").c_str()), 0) << c.args;
        const std::vector<unsigned char> file = pngfixture::ReadBytes(png);
        ASSERT_GT(file.size(), 33u);
        const int colourType = file[25];
        const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
        // The raw dump follows the colour type found in the file: one byte per pixel for plain
        // grey, four for everything else, including grey with alpha, which the reader also widens
        // to four.
        ASSERT_EQ(std::system(("convert '" + png + "' -depth 8 " + (grey ? "gray:'" : "rgba:'") + raw + "'").c_str()), 0);
        const std::vector<unsigned char> want = pngfixture::ReadBytes(raw);

        CPng reader;
        CSurface s;
        ASSERT_FALSE(LoadFile(reader, png, s)) << c.args;
        ASSERT_EQ(s.GetWidth(), 9);
        ASSERT_EQ(s.GetHeight(), 7);
        const int bpp = s.GetBytesPerPixel();
        // This gives 63 bytes for grey and 252 otherwise. It checks that the reader chose the
        // matching pixel size and keeps the indexing below within the dump.
        ASSERT_EQ(want.size(), static_cast<size_t>(9 * 7 * bpp)) << c.args;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const unsigned char* got = s.GetRow(y) + x * bpp;
                const unsigned char* w = &want[static_cast<size_t>(y * 9 + x) * bpp];
                if (grey) {
                    ASSERT_NEAR(got[0], w[0], c.tolerance) << c.args;
                    continue;
                }
                // The dump is in the order red, green, blue, alpha and the surface has blue first,
                // so red and blue trade places. Pictures without alpha have 255 as their fourth
                // byte on both sides.
                const int expect[4] = {w[2], w[1], w[0], w[3]};
                for (int i = 0; i < 4; ++i)
                    ASSERT_NEAR(got[i], expect[i], c.tolerance) << c.args << " at " << x << "," << y << " byte " << i;
            }
    }
}
