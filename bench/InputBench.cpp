// Player input: what an open dialog adds to a frame, one line of control text against SDL_ttf,
// and a commit into the engine-drawn IME.
// Targets: a frame with the dialog open costs under 0.3 ms more than without it (extra_ms; the box
// is kept as a picture and painted again only on a change or a caret blink; repaint_ms is a frame
// that must paint it); a line of text drawn by the controls' font costs at most 1.0 times SDL_ttf's
// TTF_RenderUTF8_Blended of the same line in the same font and size (ratio); a 30-character commit
// is one relayout of the engine-drawn input, under 1 ms (commit_ms, relayouts).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(TALIVEN_HAVE_SDL_TTF)
#include <SDL_ttf.h>
#endif

#include "tests/text/RealFont.h"
#include "GRAPHICS/CStage.h"
#include "GRAPHICS/CSurface.h"
#include "app/CDialog.h"
#include "app/CGameWindow.h"
#include "app/CIme.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/gdi/TextFont.h"
#include "platform/ime/FakeImeDriver.h"
#include "platform/window/FakeWindowDriver.h"
#include "platform/window/SdlWindowDriver.h"
#include "text/CFontRenderer.h"
#include "text/CLinkableTextRenderer.h"
#include "text/Win32/CSystemFont.h"

using namespace taliven;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// A 1280 x 720 game on the SDL driver with the offscreen video driver, so that every frame goes
// through the real software present into SDL's window surface; a full-screen picture as scene.
struct DialogScene {
    DialogScene()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto driver = std::make_unique<SdlWindowDriver>();
        display = driver->HasDisplay();
        UseWindowDriver(std::move(driver));
        UseImeDriver(std::make_unique<FakeImeDriver>());
        if (!display || window.Create(0, 0, 1280, 720, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr)) {
            display = false;
            return;
        }
        InitInput(window.GetHandle());
        CDynamicVariables::GetInstance()->SetInt("ini.Width", 1280);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", 720);
        stage = std::make_unique<CStage>(window);
        auto picture = std::make_shared<CSurface>();
        picture->Init(1280, 720, ISurface::PIXEL_BITS_24, 0);
        picture->Lock();
        picture->Fill(0x204060);
        picture->Unlock();
        std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
        layer->SetSurface(picture);
        stage->rootLayer->SetLayer("bg", std::make_shared<CTalivenLayer>(stage->surfaceManager, layer));
        stage->EndTransition();
        dialog.Open(window.GetHandle(), "title", "name?", true, true, [](bool, const std::string&) {});
    }
    ~DialogScene()
    {
        dialog.Destroy();
        stage.reset();
        DeleteInput();
        window.Destroy();
        ShutdownImeSystem();
        ShutdownWindowSystem();
        CDynamicVariables::DestroyInstance();
    }
    // One pass of the main loop: the waiting messages (timers among them), then a frame.
    void Frame()
    {
        Message message;
        WindowDriver& system = WindowSystem();
        while (system.Peek(message)) {
            system.Get(message);
            system.Dispatch(message);
        }
        stage->Update();
        stage->Render();
    }

    bool display = false;
    CGameWindow window;
    std::unique_ptr<CStage> stage;
    CDialog dialog;
};

void BM_FrameWithDialog(benchmark::State& state)
{
    DialogScene scene;
    if (!scene.display) {
        state.SkipWithError("SDL offscreen video is not available");
        return;
    }
    WindowDriver& system = WindowSystem();
    WindowHandle box = scene.dialog.GetHandle();
    for (int i = 0; i < 20; ++i)
        scene.Frame();
    double without = 0, with = 0, repaint = 0;
    for (auto _ : state) {
        // The same frame with the box hidden, shown as it is, and shown needing a paint.
        system.Show(box, SW_HIDE);
        auto t0 = Clock::now();
        scene.Frame();
        auto t1 = Clock::now();
        system.Show(box, SW_SHOW);
        scene.Frame();
        auto t2 = Clock::now();
        system.Invalidate(scene.dialog.GetEdit());
        auto t3 = Clock::now();
        scene.Frame();
        auto t4 = Clock::now();
        without += Seconds(t0, t1);
        with += Seconds(t1, t2);
        repaint += Seconds(t3, t4);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = without / n * 1e3;
    state.counters["extra_ms"] = (with - without) / n * 1e3;
    state.counters["repaint_ms"] = (repaint - without) / n * 1e3;
}
BENCHMARK(BM_FrameWithDialog)->Unit(benchmark::kMillisecond)->Iterations(300);

// The em size in pixels of a face whose cell (ascent + descent) is `cell` pixels, as our controls
// ask for it, so that the peer draws the very same glyph sizes.
int EmPixelsOfCell(const std::string& path, int cell)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int em = cell;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        const long units = face->ascender - face->descender;
        if (units > 0)
            em = static_cast<int>((static_cast<long>(cell) * face->units_per_EM + units / 2) / units);
        FT_Done_Face(face);
    }
    if (library)
        FT_Done_FreeType(library);
    return em;
}

const char* const kLine = "名前を入れてください Name: Alice 0123";

void BM_TextLine(benchmark::State& state)
{
#if defined(TALIVEN_HAVE_SDL_TTF)
    const std::string path = test::FindIpaGothic();
    std::unique_ptr<TextFont> ours = TextFont::Create("IPAGothic", 20);
    if (path.empty() || !ours || TTF_Init() != 0) {
        state.SkipWithError("no IPA Gothic font or SDL_ttf");
        return;
    }
    TTF_Font* peer = TTF_OpenFont(path.c_str(), EmPixelsOfCell(path, 20));
    if (!peer) {
        state.SkipWithError("SDL_ttf cannot open the font");
        return;
    }
    const SDL_Color white{255, 255, 255, 255};
    // Both keep their glyphs between lines: warm them first.
    std::vector<unsigned char> pixels;
    const auto drawOurs = [&] {
        // As the peer does: size the line, make a clear picture of it, draw the glyphs into it.
        const int width = ours->Measure(kLine);
        pixels.assign(static_cast<size_t>(width) * ours->GetHeight() * 4, 0);
        const Canvas canvas{pixels.data(), width, ours->GetHeight(), width * 4};
        ours->Draw(canvas, 0, 0, kLine, 0xFFFFFF);
    };
    drawOurs();
    SDL_FreeSurface(TTF_RenderUTF8_Blended(peer, kLine, white));
    double oursTime = 0, peerTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        drawOurs();
        benchmark::DoNotOptimize(pixels.data());
        auto t1 = Clock::now();
        SDL_Surface* line = TTF_RenderUTF8_Blended(peer, kLine, white);
        benchmark::DoNotOptimize(line);
        SDL_FreeSurface(line);
        auto t2 = Clock::now();
        oursTime += Seconds(t0, t1);
        peerTime += Seconds(t1, t2);
    }
    TTF_CloseFont(peer);
    TTF_Quit();
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_us"] = oursTime / n * 1e6;
    state.counters["sdl_ttf_us"] = peerTime / n * 1e6;
    state.counters["ratio"] = peerTime > 0 ? oursTime / peerTime : 0;
#else
    state.SkipWithError("built without SDL_ttf");
#endif
}
BENCHMARK(BM_TextLine)->Unit(benchmark::kMicrosecond);

// A message layer that counts its relayouts.
class CountingRenderer : public CLinkableTextRenderer {
public:
    using CLinkableTextRenderer::CLinkableTextRenderer;
    void Layout() override
    {
        if (!IsLaidOut())
            ++relayouts;
        CLinkableTextRenderer::Layout();
    }
    int relayouts = 0;
};

void BM_ImeCommit(benchmark::State& state)
{
    FakeWindowDriver& fake = InstallFakeWindowDriver();
    FakeImeDriver& ime = InstallFakeImeDriver();
    CGameWindow window;
    window.Create(0, 0, 800, 600, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
    InitInput(window.GetHandle());
    {
        CStage stage(window);
        // A message layer as the graphics system makes one, over the system fonts.
        auto fonts = std::make_shared<CFontRenderer>(std::vector<std::shared_ptr<CFont>>{std::make_shared<CSystemFont>()},
                                                     stage.surfaceFactory);
        CountingRenderer renderer(fonts, stage.layerFactory, stage.surfaceFactory);
        renderer.GetProperty().width = 760;
        renderer.GetProperty().height = 200;
        // Thirty characters of kana and kanji, in Shift_JIS in the layer.
        const std::string commit = "きょうはいい天気ですね、散歩に行きましょうか。それとも家で本を読もう";
        double seconds = 0;
        int relayouts = 0;
        for (auto _ : state) {
            CIme input;
            input.Open(&renderer, 0, 0, "");
            renderer.Layout();
            const int before = renderer.relayouts;
            auto t0 = Clock::now();
            ime.Commit(commit);
            fake.Drain();
            renderer.Update(CMatrix2D(), 255.0f);  // the frame after: nothing more to lay out
            auto t1 = Clock::now();
            seconds += Seconds(t0, t1);
            relayouts += renderer.relayouts - before;
            input.Close();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["commit_ms"] = seconds / n * 1e3;
        state.counters["relayouts"] = relayouts / n;
    }
    DeleteInput();
    window.Destroy();
    ShutdownImeSystem();
    ShutdownWindowSystem();
    CDynamicVariables::DestroyInstance();
}
BENCHMARK(BM_ImeCommit)->Unit(benchmark::kMillisecond);

} // namespace
