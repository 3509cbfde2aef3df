#include <gtest/gtest.h>

#include <memory>

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "babel/babel.h"
#include "base/CFileFactory.h"
#include "base/CPoint.h"
#include "text/COneBlock.h"
#include "text/COneChar.h"
#include "text/COneLine.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/CTextRenderer.h"
#include "RealFont.h"

namespace taliven {
namespace {

// Shift_JIS text laid out with IPA Gothic at 24 pixels and drawn into a 160 x 120 target.
class TextRendererRealFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string path = test::FindIpaGothic();
        ASSERT_FALSE(path.empty()) << "IPA Gothic (fonts-ipafont-gothic) is not installed";
        fonts = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{std::make_shared<CFreeTypeFont>(files)},
                                                &surfaces);
        target = std::make_shared<CSurface>();
        ASSERT_FALSE(target->Init(160, 120, ISurface::PIXEL_BITS_32, 0));
        target->Fill(0);
        renderer->SetRenderTarget(target.get());
        text = std::make_unique<CTextRenderer>(fonts, &layers);
        CTextProperty& p = text->GetProperty();
        p.face = path;
        p.rubyFace = path;
        p.size = 24;
        p.rubySize = 12;
        p.width = 120;
        p.height = 120;
        p.anchorCenter = false;
    }
    static std::string Sjis(const char* utf8) { return babel::utf8_to_sjis(utf8); }
    // Any pixel of the rectangle with ink.
    bool Ink(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (target->GetPixel(CPoint(x, y)) & 0xFFFFFF)
                    return true;
        return false;
    }

    CFileFactory files;
    CSurfaceFactory surfaces;
    std::shared_ptr<CFontRenderer> fonts;
    std::shared_ptr<CNullRenderer> renderer = std::make_shared<CNullRenderer>();
    CLayerFactory layers{renderer};
    std::shared_ptr<CSurface> target;
    std::unique_ptr<CTextRenderer> text;
};

TEST_F(TextRendererRealFontTest, HungCommaAndRubyInkWhereTheLayoutPutsThem)
{
    // Five full-width characters fill 120 pixels; the comma hangs past the edge.
    EXPECT_GT(text->Print(Sjis("あいうえお、か").c_str()), 0);
    ASSERT_EQ(text->GetLineIndex(), 1);
    EXPECT_EQ(text->GetLines()[0]->GetWidth(), 144);
    EXPECT_GT(text->AddUnit(Sjis("漢"), Sjis("かん")), 0);
    text->Draw(CMatrix2D(), 255.0f);
    // Line 0 base row starts below the ruby room: rows 12-36.
    EXPECT_TRUE(Ink(0, 12, 24, 36));
    EXPECT_FALSE(Ink(0, 0, 120, 12));
    EXPECT_TRUE(Ink(120, 12, 144, 36));
    // Line 1: "か" then "漢" under its two ruby characters, which fill the block exactly.
    const auto* block = text->GetLines()[1]->GetBlocks()[1];
    EXPECT_EQ(block->GetWidth(), 24);
    EXPECT_EQ(block->GetRubyChars().size(), 2u);
    EXPECT_TRUE(Ink(24, 36, 48, 48));
    EXPECT_TRUE(Ink(24, 48, 48, 72));
    EXPECT_FALSE(Ink(60, 36, 160, 120));
}

} // namespace
} // namespace taliven
