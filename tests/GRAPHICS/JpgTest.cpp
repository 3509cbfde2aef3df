// The JPEG decoder against ImageMagick's decode of the files it writes, the alpha pairs, and the
// streams and sizes it must refuse without taking memory or writing to stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GRAPHICS/CJpg.h"
#include "GRAPHICS/CSurface.h"
#include "ProbeSurface.h"
#include "base/CFile.h"
#include "tests/support/FormatFiles.h"
#include "tests/support/TempFolder.h"

using namespace taliven;
using taliven::testing::ProbeSurface;

namespace {

using Bytes = std::vector<unsigned char>;

// Gives each test its own folder and the helpers that write, reread and decode files there. The
// pictures come from convert, so without it the tests are skipped and do not fail.
class JpgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formatfiles::HaveConvert()) {
            GTEST_SKIP() << "ImageMagick convert is not installed";
        }
    }

    // A JPEG written by convert from the image arguments.
    Bytes Make(const std::string& name, const std::string& arguments)
    {
        const std::string path = (folder / name).string();
        // The path is quoted because the arguments form a command line; a true result means that
        // convert failed.
        EXPECT_FALSE(formatfiles::Convert(arguments + " '" + path + "'")) << arguments;
        return formatfiles::ReadBytes(path);
    }
    // ImageMagick's own decode of a file: R, G, B or grey bytes.
    Bytes Reference(const std::string& name, bool grey)
    {
        const std::string raw = (folder / (name + ".raw")).string();
        // The gray: and rgb: outputs are bare samples without a header, so the file is width *
        // height * 1 or 3 bytes and can be indexed directly.
        EXPECT_FALSE(formatfiles::Convert("'" + (folder / name).string() + "' -depth 8 " + (grey ? "gray:'" : "rgb:'") +
                                          raw + "'"));
        return formatfiles::ReadBytes(raw);
    }
    // Returns the decoder's own result, where true means failure. Without alpha data it passes a
    // null pointer and a length of 0.
    static bool Decode(CJpg& jpg, ISurface& target, const Bytes& data, const Bytes* alpha = nullptr)
    {
        return jpg.Decode(&target, data.data(), static_cast<int>(data.size()), alpha ? alpha->data() : nullptr,
                          alpha ? static_cast<int>(alpha->size()) : 0);
    }
    static const std::string kColour;
    static const std::string kGrey;

    // Must stay above folder, which is a reference into it: members are initialised in the order
    // of their declaration.
    taliven::testing::TempFolder files{"jpg"};
    const std::filesystem::path& folder = files.path;
};

// 1x1 sampling keeps the colour channels at full resolution, so upsampling adds no error and the
// small tolerance holds.
const std::string JpgTest::kColour = "-size 40x24 gradient:red-blue -type TrueColor -sampling-factor 1x1 -quality 90";
const std::string JpgTest::kGrey = "-size 40x24 gradient:white-black -colorspace Gray -type Grayscale -quality 90";

// The position of the frame header's precision byte (after the SOF marker and its length).
size_t FrameHeader(const Bytes& jpeg)
{
    // Starts behind the two bytes of the start marker and looks for FF C0 (baseline) or FF C2
    // (progressive). The two marker bytes and the two length bytes make up the 4 that is added.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            return i + 4;
        }
    }
    // Means not found; a real position is at least 6.
    return 0;
}

// Works on its own copy, so the caller's bytes stay as they are. After the precision byte the
// header holds the height and then the width, high byte first: 65500 is stored as FF DC. The
// compressed data is untouched, so a tiny file claims a huge picture.
Bytes WithSize(Bytes jpeg, int width, int height)
{
    const size_t at = FrameHeader(jpeg);
    jpeg[at + 1] = static_cast<unsigned char>(height >> 8);
    jpeg[at + 2] = static_cast<unsigned char>(height);
    jpeg[at + 3] = static_cast<unsigned char>(width >> 8);
    jpeg[at + 4] = static_cast<unsigned char>(width);
    return jpeg;
}

TEST_F(JpgTest, DecodesLikeImageMagickWithinTheFastTransform)
{
    struct Case {
        const char* name;
        std::string arguments;
        bool grey;
    } cases[] = {
        {"baseline.jpg", kColour, false},
        {"progressive.jpg", kColour + " -interlace JPEG", false},
        {"grey.jpg", kGrey, true},
        {"subsampled.jpg", "-size 40x24 gradient:yellow-navy -type TrueColor -sampling-factor 2x2 -quality 95", false},
    };
    for (const Case& c : cases) {
        const Bytes file = Make(c.name, c.arguments);
        const Bytes want = Reference(c.name, c.grey);
        CJpg jpg;
        CSurface surface;
        ASSERT_FALSE(Decode(jpg, surface, file)) << c.name;
        ASSERT_EQ(surface.GetWidth(), 40);
        ASSERT_EQ(surface.GetHeight(), 24);
        EXPECT_EQ(surface.GetPixelBits(), c.grey ? ISurface::PIXEL_BITS_8 : ISurface::PIXEL_BITS_24) << c.name;
        // 960 bytes for grey and 2880 for colour; checked first because the loops below index into
        // want.
        ASSERT_EQ(want.size(), size_t(40 * 24 * (c.grey ? 1 : 3)));
        // The fast integer transform and plain upsampling stay within a few steps of the
        // library's accurate ones.
        const int tolerance = std::string(c.name) == "subsampled.jpg" ? 16 : 4;
        // Gathers the largest error over the whole picture, so a failure gives one figure per file
        // and not one per pixel.
        int worst = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                const unsigned char* got = surface.GetRow(y) + x * surface.GetBytesPerPixel();
                if (c.grey) {
                    worst = std::max(worst, std::abs(got[0] - want[y * 40 + x]));
                    continue;
                }
                const unsigned char* w = &want[(y * 40 + x) * 3];
                for (int i = 0; i < 3; ++i) {
                    // The surface keeps blue, green, red while the reference has red, green, blue,
                    // hence 2 - i. The bytes are promoted to int before the subtraction, so a
                    // negative difference does not wrap.
                    worst = std::max(worst, std::abs(got[2 - i] - w[i]));
                }
                // Pixels take four bytes even at 24 bits, and the decoder has to fill the spare
                // one with 255.
                ASSERT_EQ(got[3], 255) << c.name << " fourth byte at " << x << "," << y;
            }
        }
        EXPECT_LE(worst, tolerance) << c.name;
    }
}

TEST_F(JpgTest, ProgressiveDecodesLikeBaseline)
{
    CJpg jpg;
    CSurface baseline;
    CSurface progressive;
    ASSERT_FALSE(Decode(jpg, baseline, Make("b.jpg", kColour)));
    ASSERT_FALSE(Decode(jpg, progressive, Make("p.jpg", kColour + " -interlace JPEG")));
    for (int y = 0; y < 24; ++y) {
        // Exact equality is right here: progressive coding only sends the same coefficients in
        // another order, so the same transform must give the same bytes, the fourth one included.
        ASSERT_EQ(0, std::memcmp(baseline.GetRow(y), progressive.GetRow(y), 40 * 4)) << "row " << y;
    }
}

TEST_F(JpgTest, GreyJpegBecomesTheAlphaOfTheColourOne)
{
    const Bytes colour = Make("c.jpg", kColour);
    const Bytes alpha = Make("a.jpg", kGrey);
    CJpg jpg;
    // The colour and the grey file are first decoded alone, to serve as references for the two
    // halves of the pair.
    CSurface plain;
    CSurface grey;
    ASSERT_FALSE(Decode(jpg, plain, colour));
    ASSERT_FALSE(Decode(jpg, grey, alpha));
    // Twice: the second decode reuses the alpha buffer of the first.
    for (int pass = 0; pass < 2; ++pass) {
        // The surface is new in each pass while jpg is kept, so anything left over from the first
        // pass can only sit in the decoder.
        CSurface both;
        ASSERT_FALSE(Decode(jpg, both, colour, &alpha));
        ASSERT_EQ(both.GetPixelBits(), ISurface::PIXEL_BITS_32);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                const unsigned char* p = both.GetRow(y) + x * 4;
                // Three bytes only, since the fourth is 255 in the plain picture and alpha in the
                // paired one.
                ASSERT_EQ(0, std::memcmp(p, plain.GetRow(y) + x * 4, 3)) << x << "," << y;
                ASSERT_EQ(p[3], grey.GetRow(y)[x]) << x << "," << y;
            }
        }
    }
}

TEST_F(JpgTest, RefusesStreamsItCannotShow)
{
    const Bytes colour = Make("c.jpg", kColour);
    const Bytes grey = Make("g.jpg", kGrey);
    const Bytes cmyk = Make("k.jpg", kColour + " -colorspace CMYK");
    const Bytes smallAlpha = Make("s.jpg", "-size 20x24 gradient:white-black -colorspace Gray -type Grayscale");
    Bytes notJpeg = colour;
    // Turns the opening FF D8 into FF D9, so the stream no longer begins with a start marker.
    notJpeg[1] = 0xD9;
    Bytes twelveBit = colour;
    twelveBit[FrameHeader(twelveBit)] = 12; // a precision the library refuses: an error, not a warning
    // 65500 * 65500 is about 4.29 billion pixels, beyond a signed 32-bit int and about 17 GB at
    // four bytes each. The size has to be refused from the header, before any memory is requested.
    const Bytes hugeColour = WithSize(colour, 65500, 65500);
    const Bytes hugeGrey = WithSize(grey, 65500, 65500);
    struct Case {
        const char* what;
        // A reference avoids copying the streams; the vectors above outlive the table.
        const Bytes& data;
        const Bytes* alpha;
    } cases[] = {
        {"grey with alpha", grey, &grey},
        {"four components", cmyk, nullptr},
        {"alpha of another size", colour, &smallAlpha},
        {"alpha of three components", colour, &colour},
        {"no start marker", notJpeg, nullptr},
        {"library error", twelveBit, nullptr},
        {"huge colour", hugeColour, nullptr},
        {"huge pair", hugeColour, &hugeGrey},
    };
    for (const Case& c : cases) {
        CJpg jpg;
        // New for each case, so the counters below belong to one decode.
        ProbeSurface surface;
        EXPECT_TRUE(Decode(jpg, surface, c.data, c.alpha)) << c.what;
        // A refusal must come before the surface is set up, so that a failed decode leaves the
        // caller's picture alone.
        EXPECT_EQ(surface.inits, 0) << c.what;
        EXPECT_EQ(surface.written, 0) << c.what;
    }
    CJpg jpg;
    CSurface surface;
    // One byte is too short even for the start marker; the next two calls pass a null target and
    // null data with a length that is not zero.
    EXPECT_TRUE(jpg.Decode(&surface, colour.data(), 1, nullptr, 0));
    EXPECT_TRUE(jpg.Decode(nullptr, colour.data(), static_cast<int>(colour.size()), nullptr, 0));
    EXPECT_TRUE(jpg.Decode(&surface, nullptr, 100, nullptr, 0));
}

TEST_F(JpgTest, SurfaceThatRefusesInitOrARowFailsTheDecode)
{
    const Bytes colour = Make("c.jpg", kColour);
    CJpg jpg;
    ProbeSurface refusing;
    refusing.refuseInit = true;
    EXPECT_TRUE(Decode(jpg, refusing, colour));
    // Once Init has failed, the decoder must not ask for rows.
    EXPECT_EQ(refusing.rowsAsked, 0);
    ProbeSurface holed;
    holed.missingRow = 5;
    EXPECT_TRUE(Decode(jpg, holed, colour));
    // Rows 0 to 5 are asked for and the sixth is missing. Nothing was written into the five
    // already handed out, so the rows must be collected before decoding into them.
    EXPECT_EQ(holed.rowsAsked, 6);
    EXPECT_EQ(holed.written, 0);
}

TEST_F(JpgTest, DataEndingEarlyStillDecodesAndSaysNothing)
{
    // A busy picture makes enough compressed data for the cut to fall within the pixels and leave
    // the header whole.
    Bytes cut = Make("n.jpg", "-size 160x96 plasma:fractal -seed 7 -type TrueColor -quality 90");
    cut.resize(cut.size() * 2 / 3);
    CJpg jpg;
    CSurface surface;
    ::testing::internal::CaptureStderr();
    // Kept in a variable and judged after the capture has ended, so that only the decoder runs
    // while stderr is being collected.
    const bool failed = Decode(jpg, surface, cut);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(failed);
    // The surface keeps the height given in the header, even though the data for the last rows is
    // gone.
    EXPECT_EQ(surface.GetHeight(), 96);
}

// The loader reads from the file's position to its end.
TEST_F(JpgTest, LoadReadsTheRestOfTheFile)
{
    const Bytes jpeg = Make("c.jpg", kColour);
    Bytes prefixed = jpeg;
    // Seven bytes that are not JPEG data: a loader that went back to the start of the file would
    // find no start marker and fail.
    prefixed.insert(prefixed.begin(), 7, 'x');
    const std::string path = (folder / "prefixed.bin").string();
    formatfiles::WriteBytes(path, prefixed);
    CFile file;
    ASSERT_FALSE(file.Open(path));
    ASSERT_EQ(file.Seek(7, 0), 0);
    CJpg jpg;
    CSurface surface;
    EXPECT_FALSE(jpg.Load(&surface, file));
    EXPECT_EQ(surface.GetWidth(), 40);
    std::vector<std::string> extensions;
    jpg.GetExtensions(extensions);
    // Compares the whole list, so the order and both spellings of each extension are part of what
    // is expected.
    EXPECT_EQ(extensions, (std::vector<std::string>{"jpg", "jpeg", "JPG", "JPEG"}));
}

} // namespace
