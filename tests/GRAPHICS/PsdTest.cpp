// The PSD reader against ImageMagick's decode of the same documents (composites and layers, raw
// and packed, 3 and 4 channels), with the white matte undone by the rule the engine uses, and the
// documents it must refuse before taking memory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CPsdLoader.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/ILayer.h"
#include "ProbeSurface.h"
#include "base/CFile.h"
#include "tests/support/FormatFiles.h"

using namespace taliven;
using taliven::testing::ProbeSurface;

namespace {

using Bytes = std::vector<unsigned char>;

// The colour a semi-transparent pixel gets once the white matte is undone.
int Unmatte(int colour, int alpha)
{
    if (alpha == 0 || alpha == 255) {
        return colour;
    }
    const int value = (colour - 255) * 256 / alpha + 255;
    return value < 0 ? 0 : value;
}

class PsdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!formatfiles::HaveConvert() || formatfiles::Folder().empty()) {
            GTEST_SKIP() << "ImageMagick convert or python3 is missing";
        }
    }
    // ImageMagick's R, G, B, A of image index of a document, the stored colours as they are.
    static Bytes Reference(const std::string& name, int index)
    {
        const std::string raw = formatfiles::File(name + "." + std::to_string(index) + ".rgba");
        EXPECT_FALSE(formatfiles::Convert("-define psd:alpha-unblend=off '" + formatfiles::File(name) + "[" +
                                          std::to_string(index) + "]' -depth 8 rgba:'" + raw + "'"));
        return formatfiles::ReadBytes(raw);
    }
    static bool Load(CPsdLoader& loader, ISurface& target, const std::string& path)
    {
        CFile file;
        return file.Open(path) || loader.Load(&target, file);
    }
    // The layers of a fixture document, as software layers.
    static bool LoadLayers(const std::string& name, CPsdLoader::LayerList& list, int& width, int& height)
    {
        CLayerFactory layers(std::make_shared<CNullRenderer>());
        CSurfaceFactory surfaces;
        CFile file;
        return file.Open(formatfiles::File(name)) || CPsdLoader().LoadLayers(list, width, height, file, layers, surfaces);
    }
    // Every pixel of surface against ImageMagick's: colours unmatted by the document's alpha,
    // alpha itself as stored, or 255 for pictures without one.
    static void ExpectPixels(ISurface& surface, const Bytes& want, bool hasAlpha, bool compareAlpha,
                             const std::string& what)
    {
        const int width = surface.GetWidth();
        ASSERT_EQ(want.size(), static_cast<size_t>(width * surface.GetHeight() * 4)) << what;
        for (int y = 0; y < surface.GetHeight(); ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* got = surface.GetRow(y) + x * 4;
                const unsigned char* w = &want[static_cast<size_t>(y * width + x) * 4];
                const int alpha = hasAlpha ? w[3] : 255;
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(got[2 - c], Unmatte(w[c], alpha)) << what << " at " << x << "," << y << " channel " << c;
                }
                if (compareAlpha) {
                    ASSERT_EQ(got[3], alpha) << what << " at " << x << "," << y;
                }
            }
        }
    }
};

// A document with empty sections and the given composite data (after the compression word).
Bytes Document(int width, int height, int channels, int compression, const Bytes& data)
{
    auto be16 = [](Bytes& b, int v) { b.insert(b.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}); };
    auto be32 = [&](Bytes& b, uint32_t v) { be16(b, static_cast<int>(v >> 16)); be16(b, static_cast<int>(v & 0xFFFF)); };
    Bytes out = {'8', 'B', 'P', 'S'};
    be16(out, 1);
    out.insert(out.end(), 6, 0);
    be16(out, channels);
    be32(out, static_cast<uint32_t>(height));
    be32(out, static_cast<uint32_t>(width));
    be16(out, 8);
    be16(out, 3);
    be32(out, 0);
    be32(out, 0);
    be32(out, 0);
    be16(out, compression);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::string Write(const std::string& name, const Bytes& bytes)
{
    const std::string path = formatfiles::File(name);
    formatfiles::WriteBytes(path, bytes);
    return path;
}

TEST_F(PsdTest, CompositeMatchesImageMagickRawAndPacked)
{
    // Documents of ImageMagick's own writer too, packed and raw, with a layer each.
    const std::string picture = "-size 13x7 plasma:fractal -seed 3 -alpha set -channel A -fx 'i/w' +channel -depth 8";
    ASSERT_FALSE(formatfiles::Convert(picture + " -compress RLE '" + formatfiles::File("im4rle.psd") + "'"));
    ASSERT_FALSE(formatfiles::Convert(picture + " -compress None '" + formatfiles::File("im4raw.psd") + "'"));
    for (const char* name : {"psd3raw.psd", "psd3rle.psd", "psd4raw.psd", "psd4rle.psd", "im4rle.psd", "im4raw.psd"}) {
        const bool alpha = name[3] == '4' || name[2] == '4';
        CPsdLoader loader;
        CSurface surface;
        ASSERT_FALSE(Load(loader, surface, formatfiles::File(name))) << name;
        ASSERT_EQ(surface.GetWidth(), 13);
        ASSERT_EQ(surface.GetHeight(), 7);
        EXPECT_EQ(surface.GetPixelBits(), alpha ? ISurface::PIXEL_BITS_32 : ISurface::PIXEL_BITS_24) << name;
        ExpectPixels(surface, Reference(name, 0), alpha, true, name);
        // Each holds one layer as large as the document, counted negative as writers do when the
        // composite has a transparency channel.
        CPsdLoader::LayerList list;
        int width = 0;
        int height = 0;
        ASSERT_FALSE(LoadLayers(name, list, width, height)) << name;
        ASSERT_EQ(list.size(), 1u) << name;
        ISurface& layer = *list[0].second->GetSurface();
        ASSERT_EQ(layer.GetWidth(), 13) << name;
        ASSERT_EQ(layer.GetHeight(), 7) << name;
        ExpectPixels(layer, Reference(name, 0), alpha, true, std::string(name) + " layer");
    }
}

TEST_F(PsdTest, WhiteMatteAndTransparentDocuments)
{
    // Colour 128 at alpha 128 comes out as 1; at 255 unchanged; at 0 kept as stored.
    const Bytes planes = {128, 128, 128, /*G*/ 128, 128, 128, /*B*/ 128, 128, 128, /*A*/ 128, 255, 0};
    CPsdLoader loader;
    CSurface surface;
    ASSERT_FALSE(Load(loader, surface, Write("matte.psd", Document(3, 1, 4, 0, planes))));
    const unsigned char* row = surface.GetRow(0);
    EXPECT_EQ(Bytes(row, row + 12), (Bytes{1, 1, 1, 128, 128, 128, 128, 255, 128, 128, 128, 0}));

    // Alpha 0 everywhere: the document is shown opaque.
    CSurface zero;
    ASSERT_FALSE(Load(loader, zero, formatfiles::File("psdzero.psd")));
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(zero.GetRow(1)[x * 4 + 3], 255);
    }
}

TEST_F(PsdTest, RefusesWhatItCannotRead)
{
    // A packed row whose run passes the end of the row: 3 pixels wide, a run of 4.
    const Bytes overrun = Document(3, 1, 3, 1, {0, 2, 0, 2, 0, 2, 0xFD, 9, 0xFD, 9});
    // Rows shorter than their width.
    const Bytes shortRow = Document(3, 1, 3, 1, {0, 2, 0, 2, 0, 2, 0xFF, 9, 0xFF, 9, 0xFF, 9});
    const Bytes valid = Document(1, 1, 3, 0, {1, 2, 3});
    Bytes notPsd = valid;
    notPsd[0] = '7';
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"16 bits per channel", formatfiles::File("psd16.psd")},
        {"CMYK", formatfiles::File("psdcmyk.psd")},
        {"2 channels", Write("two.psd", Document(1, 1, 2, 0, {1, 2}))},
        {"compression 2", Write("zip.psd", Document(1, 1, 3, 2, {1, 2, 3}))},
        {"no signature", Write("not.psd", notPsd)},
        // 4000 x 4000 claimed, a few bytes held: refused before any pixel memory is taken.
        {"raw planes past the end", formatfiles::File("psdshort.psd")},
        {"row table past the end", Write("table.psd", Document(100, 30000, 3, 1, {0, 1}))},
        {"run past the row", Write("overrun.psd", overrun)},
        {"row ends short", Write("short.psd", shortRow)},
        {"sections past the end", Write("cut.psd", Bytes(valid.begin(), valid.begin() + 30))},
    };
    for (const Case& c : cases) {
        CPsdLoader loader;
        ProbeSurface surface;
        EXPECT_TRUE(Load(loader, surface, c.path)) << c.what;
        EXPECT_EQ(surface.written, 0) << c.what;
        if (std::string(c.what).find("past") != std::string::npos) {
            EXPECT_EQ(surface.inits, 0) << c.what;
        }
    }
}

TEST_F(PsdTest, LayersMatchImageMagick)
{
    CPsdLoader::LayerList list;
    int width = 0;
    int height = 0;
    ASSERT_FALSE(LoadLayers("psdlayers.psd", list, width, height));
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 6);
    ASSERT_EQ(list.size(), 5u);

    struct Expect {
        const char* name;
        int left, top, width, height, alpha, mode;
        ISurface::PIXEL_BITS bits;
        int reference; // ImageMagick's index of the layer; it skips empty layers
    } expected[] = {
        {"ab", 2, 1, 4, 3, 255, IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 1},
        {"abc", 0, 0, 3, 2, 128, IDisplayObject::LAYERMODE_SCREEN, ISurface::PIXEL_BITS_24, 2},
        // An unknown blend key is normal; this layer also has mask data, which is stepped over.
        {"dodge", 5, 3, 4, 2, 255, IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 3},
        {"mul", 1, 2, 2, 1, 255, IDisplayObject::LAYERMODE_MULTIPLY, ISurface::PIXEL_BITS_24, 4},
        {"empty", 0, 0, 0, 0, 255, IDisplayObject::LAYERMODE_NORMAL, ISurface::PIXEL_BITS_32, 0},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const Expect& e = expected[i];
        const auto& [name, layer] = list[i];
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(layer->GetLeft(), e.left) << name;
        EXPECT_EQ(layer->GetTop(), e.top) << name;
        EXPECT_EQ(layer->GetAlpha(), e.alpha) << name;
        EXPECT_EQ(layer->GetLayerMode(), e.mode) << name;
        ISurface& surface = *layer->GetSurface();
        EXPECT_EQ(surface.GetWidth(), e.width) << name;
        EXPECT_EQ(surface.GetHeight(), e.height) << name;
        if (e.reference == 0) {
            continue;
        }
        EXPECT_EQ(surface.GetPixelBits(), e.bits) << name;
        const bool alpha = e.bits == ISurface::PIXEL_BITS_32;
        // ImageMagick folds the opacity of a layer into its alpha; the engine keeps it apart.
        ExpectPixels(surface, Reference("psdlayers.psd", e.reference), alpha, e.alpha == 255, name);
    }
}

TEST_F(PsdTest, UserMaskChannelFailsTheLayers)
{
    CPsdLoader::LayerList list = {{"old", nullptr}};
    int width = 0;
    int height = 0;
    EXPECT_TRUE(LoadLayers("psdusermask.psd", list, width, height));
    EXPECT_TRUE(list.empty());
    // The composite of the same document still loads.
    CPsdLoader loader;
    CSurface composite;
    EXPECT_FALSE(Load(loader, composite, formatfiles::File("psdusermask.psd")));
}

} // namespace
