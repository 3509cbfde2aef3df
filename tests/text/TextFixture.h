#pragma once
// A text renderer over a fake font whose every glyph is 10 pixels wide (letters 6), drawn into
// software layers; texts are UTF-8.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/TweenRegistry.h"
#include "babel/babel.h"
#include "text/COneBlock.h"
#include "text/COneChar.h"
#include "text/COneLine.h"
#include "text/CFontRenderer.h"
#include "text/CTextRenderer.h"
#include "FakeFont.h"

namespace taliven::test {

class TextFixture : public ::testing::Test {
protected:
    using T = CTextRenderer;

    void SetUp() override
    {
        font = std::make_shared<FakeFont>();
        fontRenderer = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{font}, &surfaces);
        renderer = std::make_shared<CNullRenderer>();
        layers = std::make_unique<CLayerFactory>(renderer);
    }
    void TearDown() override { DeleteAllTweens(); }

    // Glyphs for every character of the text: advance w (letters 6), 12 rows.
    void Glyphs(const std::string& utf8, int w = 10)
    {
        for (char16_t c : babel::utf8_to_unicode(utf8)) {
            FakeFont::Glyph g;
            g.advance = (c < 0x80 && std::isalpha(static_cast<int>(c))) ? 6 : w;
            g.cellHeight = 12;
            g.width = 1;
            g.rows = 1;
            g.pitch = 4;
            g.pixels.assign(4, 255);
            font->glyphs[c] = g;
        }
    }

    // A renderer in UTF-8 under a face of the test's own (the glyph cache is process-wide).
    std::unique_ptr<T> Make()
    {
        auto r = std::make_unique<T>(fontRenderer, layers.get());
        r->SetCharset(2);
        CTextProperty& p = r->GetProperty();
        p.face = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        p.rubyFace = p.face + "-ruby";
        p.size = 12;
        p.rubySize = 0;
        p.width = 50;
        p.height = 48;
        return r;
    }

    static std::vector<int> BlockXs(const CTextRenderer::COneLine& line)
    {
        std::vector<int> xs;
        for (auto* b : line.GetBlocks())
            xs.push_back(b->GetBlockX());
        return xs;
    }

    CSurfaceFactory surfaces;
    std::shared_ptr<FakeFont> font;
    std::shared_ptr<CFontRenderer> fontRenderer;
    std::shared_ptr<CNullRenderer> renderer;
    std::unique_ptr<CLayerFactory> layers;
};

} // namespace taliven::test
