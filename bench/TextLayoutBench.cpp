#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tests/text/RealFont.h"
#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "babel/babel.h"
#include "base/CFileFactory.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/CTextRenderer.h"

namespace {

using namespace taliven;

// A 400-character Japanese page (Shift_JIS, 20 pixels, ruby at 10) in a 640 x 480 software target,
// glyph cache warm. Arg 0: build and lay out the page, then draw it (a new page every frame);
// arg 1: build and lay out only; arg 2: draw a laid-out page again (the frames that follow).
void BM_TextLayoutJapanesePageWithRuby(benchmark::State& state)
{
    CFileFactory files;
    CSurfaceFactory surfaces;
    auto fonts = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{std::make_shared<CFreeTypeFont>(files)},
                                                 &surfaces);
    auto renderer = std::make_shared<CNullRenderer>();
    CSurface target;
    target.Init(640, 480, ISurface::PIXEL_BITS_32, 0);
    renderer->SetRenderTarget(&target);
    CLayerFactory layers(renderer);
    CTextRenderer text(fonts, &layers);
    CTextProperty& p = text.GetProperty();
    p.face = p.rubyFace = test::FindIpaGothic();
    p.size = 20;
    p.rubySize = 10;
    const std::string sentence = babel::utf8_to_sjis("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ、");
    const std::string base = babel::utf8_to_sjis("薄暗");
    const std::string ruby = babel::utf8_to_sjis("うすぐら");
    auto build = [&] {
        text.ClearNow();
        for (int i = 0; i < 12; ++i) {
            text.Print(sentence.c_str());
            text.AddUnit(base, ruby);
        }
        text.Layout();
    };
    const int mode = static_cast<int>(state.range(0));
    build();
    text.Draw(CMatrix2D(), 255.0f); // warms the glyph cache
    for (auto _ : state) {
        if (mode != 2) {
            build();
        }
        if (mode != 1) {
            text.Draw(CMatrix2D(), 255.0f);
        }
        benchmark::DoNotOptimize(target.GetRow(0));
    }
    state.counters["chars"] = text.GetCharCount();
}
BENCHMARK(BM_TextLayoutJapanesePageWithRuby)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
