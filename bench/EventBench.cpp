// The tags of links, layer tweens and layer events at play:
// - 20 layers of 256 x 256, each turned or scaled by an endless lytween, one software frame of
//   tween pass, interpreter update and render at 1280 x 720 (target: under 8 ms), timed in the same
//   run against pixman's bilinear transformed OVER of the same pictures and transforms (counter
//   "ratio" = ours / pixman, target <= 1.5);
// - a page of 400 link characters: the frame's hit tests and highlight, with the pointer resting on
//   a link and on frames where it enters one (target: under 0.5 ms a frame);
// - 1,000 setonclick tags on one layer: the save stays the size one of them makes (counter
//   "growth_bytes", target 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "GRAPHICS/CMemoryBuffer.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/TweenRegistry.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "base/CSerializer.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"
#include "script/CTaliven.h"
#include "text/COneLink.h"

#if defined(TALIVEN_HAVE_PIXMAN)
#include <pixman.h>
#endif

using namespace taliven;

namespace {

constexpr int W = 1280, H = 720;
constexpr int kSide = 256;
constexpr int kLayers = 20;
constexpr unsigned kTurnTime = 4000;
constexpr unsigned kScaleTime = 3000;

using Clock = std::chrono::steady_clock;

// A picture with alpha: random colours, opaque, clear and soft bands.
std::shared_ptr<CSurface> Picture()
{
    auto s = std::make_shared<CSurface>();
    s->Init(kSide, kSide, ISurface::PIXEL_BITS_32, 0);
    std::mt19937 rng(7);
    for (int y = 0; y < kSide; ++y) {
        unsigned char* row = s->GetRow(y);
        for (int x = 0; x < kSide; ++x) {
            const unsigned v = rng();
            const int d = (x + y) % 128;
            const int a = d < 80 ? 255 : d < 96 ? 255 - (d - 80) * 16 : d < 112 ? 0 : (d - 112) * 16;
            // Premultiplied, as pixman reads it; our blend reads the same bytes.
            row[x * 4 + 0] = static_cast<unsigned char>((v & 255) * a / 255);
            row[x * 4 + 1] = static_cast<unsigned char>(((v >> 8) & 255) * a / 255);
            row[x * 4 + 2] = static_cast<unsigned char>(((v >> 16) & 255) * a / 255);
            row[x * 4 + 3] = static_cast<unsigned char>(a);
        }
    }
    return s;
}

// A 1280 x 720 game on the fake window driver with a scratch folder; Play boots it on a script.
struct Game {
    Game()
    {
        fake = &InstallFakeWindowDriver();
        fake->screenWidth = 4096;
        fake->screenHeight = 4096;
        window.Create(0, 0, W, H, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
        InitInput(window.GetHandle());
        CDynamicVariables& settings = *CDynamicVariables::GetInstance();
        settings.SetInt("ini.Width", W);
        settings.SetInt("ini.Height", H);
        settings.SetString("ini.Boot", "main.iet");
        settings.SetString("ini.Charset", "utf-8");
        folder = std::filesystem::temp_directory_path() / ("taliven-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        settings.SetString("SaveDataPath", os::EnginePathOf(folder.string()));
        taliven = std::make_unique<CTaliven>(window);
    }
    void Play(const std::string& script)
    {
        taliven->SetScriptReader([script](const std::string& name, std::string& text) {
            if (name != "main.iet") {
                return true;
            }
            text = script;
            return false;
        });
        taliven->Boot();
        Frame();
    }
    ~Game()
    {
        taliven.reset();
        DeleteAllTweens();
        DeleteInput();
        window.Destroy();
        CDynamicVariables::DestroyInstance();
        ShutdownWindowSystem();
        std::filesystem::remove_all(folder);
    }
    // One frame in the order of the main window: the tweens, the input, the interpreter.
    void Update()
    {
        now += 16;
        UpdateAllTweens(now);
        GetInput()->Update(now);
        taliven->Update(now);
    }
    void Frame()
    {
        Update();
        taliven->Render();
    }
    std::string WritePicture(const std::string& name)
    {
        CMemoryBuffer buffer(1 << 16);
        CPng().EncodeNoText(*Picture(), buffer, -1);
        std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data), buffer.size);
        return os::EnginePathOf((folder / name).string());
    }

    FakeWindowDriver* fake = nullptr;
    CGameWindow window;
    std::filesystem::path folder;
    std::unique_ptr<CTaliven> taliven;
    std::uint32_t now = 1000;
};

int LayerLeft(int i) { return (i % 5) * 256; }
int LayerTop(int i) { return (i / 5) * 160; }

// The tags that make the scene: the layers on a grid, the even ones turning, the odd ones scaling.
void MakeTweenedLayers(CTaliven& taliven, const std::string& picture)
{
    auto run = [&taliven](const std::string& name, std::map<std::string, std::string> attributes) {
        CScriptBlock block(name, 1);
        block.attributes = std::move(attributes);
        taliven.Dispatch(block, false);
    };
    for (int i = 0; i < kLayers; ++i) {
        const std::string id = "l" + std::to_string(i);
        run("lyc", {{"id", id}, {"file", picture}});
        run("lyprop", {{"id", id}, {"left", std::to_string(LayerLeft(i))}, {"top", std::to_string(LayerTop(i))}});
    }
    run("flip", {});
    for (int i = 0; i < kLayers; ++i) {
        const std::string id = "l" + std::to_string(i);
        if (i % 2 == 0) {
            run("lytween", {{"id", id}, {"param", "rotate"}, {"from", "0"}, {"to", "360"},
                            {"time", std::to_string(kTurnTime)}, {"loop", "-1"}});
            continue;
        }
        for (const char* param : {"xscale", "yscale"}) {
            run("lytween", {{"id", id}, {"param", param}, {"from", "60"}, {"to", "140"},
                            {"time", std::to_string(kScaleTime)}, {"yoyo", "-1"}});
        }
    }
}

#if defined(TALIVEN_HAVE_PIXMAN)
// The same pictures turned or scaled about their centres at the same places, each composited with
// pixman's bilinear filter (OVER) into a cleared 1280 x 720 frame.
struct PixmanScene {
    PixmanScene() : picture(Picture()), frame(static_cast<size_t>(W) * H)
    {
        source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
                                          reinterpret_cast<uint32_t*>(picture->GetRow(0)), picture->GetPitch());
        pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        target = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, frame.data(), W * 4);
    }
    ~PixmanScene()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
    void Frame(std::uint32_t elapsed)
    {
        pixman_color_t black = {0, 0, 0, 0xFFFF};
        pixman_rectangle16_t all = {0, 0, W, H};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, target, &black, 1, &all);
        for (int i = 0; i < kLayers; ++i) {
            double angle = 0.0;
            double scale = 1.0;
            if (i % 2 == 0) {
                angle = 2.0 * M_PI * static_cast<double>(elapsed % kTurnTime) / kTurnTime;
            } else {
                const double phase = static_cast<double>(elapsed % (2 * kScaleTime)) / kScaleTime;
                scale = 0.6 + 0.8 * (phase < 1.0 ? phase : 2.0 - phase);
            }
            pixman_f_transform forward;
            pixman_f_transform_init_translate(&forward, -kSide / 2.0, -kSide / 2.0);
            pixman_f_transform_scale(&forward, nullptr, scale, scale);
            pixman_f_transform_rotate(&forward, nullptr, std::cos(angle), std::sin(angle));
            pixman_f_transform_translate(&forward, nullptr, LayerLeft(i) + kSide / 2.0, LayerTop(i) + kSide / 2.0);
            pixman_f_transform inverse;
            pixman_f_transform_invert(&inverse, &forward);
            pixman_transform fixed;
            pixman_transform_from_pixman_f_transform(&fixed, &inverse);
            pixman_image_set_transform(source, &fixed);
            pixman_box16_t box = {0, 0, kSide, kSide};
            pixman_f_transform_bounds(&forward, &box);
            const int x0 = std::max<int>(box.x1, 0), y0 = std::max<int>(box.y1, 0);
            const int x1 = std::min<int>(box.x2, W), y1 = std::min<int>(box.y2, H);
            if (x1 > x0 && y1 > y0) {
                pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, x0, y0, 0, 0, x0, y0, x1 - x0,
                                         y1 - y0);
            }
        }
    }
    std::shared_ptr<CSurface> picture;
    std::vector<uint32_t> frame;
    pixman_image_t* source = nullptr;
    pixman_image_t* target = nullptr;
};
#endif

void BM_TweenedLayersFrame(benchmark::State& state)
{
    Game game;
    game.Play("[stop]");
    // The scene is built by the tags themselves.
    MakeTweenedLayers(*game.taliven, game.WritePicture("layer.png"));
    game.Frame();
    if (game.taliven->stage->rootLayer->GetNextChildren().size() != kLayers) {
        state.SkipWithError("the layers were not made");
        return;
    }
#if defined(TALIVEN_HAVE_PIXMAN)
    PixmanScene reference;
#endif
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game.Frame();
        const auto t1 = Clock::now();
#if defined(TALIVEN_HAVE_PIXMAN)
        reference.Frame(game.now);
        benchmark::DoNotOptimize(reference.frame.data());
#endif
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
#if defined(TALIVEN_HAVE_PIXMAN)
    state.counters["pixman_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
#endif
}
BENCHMARK(BM_TweenedLayersFrame)->Unit(benchmark::kMillisecond);

// 40 links of 10 characters in 20-pixel text: 400 link characters on the page.
std::string LinkPageScript()
{
    std::string script = "[font size=20 width=1200 height=600 left=20 top=20]";
    for (int i = 0; i < 40; ++i) {
        script += "[link label=l" + std::to_string(i) + "]あいうえおかきくけこ[/link]";
    }
    return script + "[stop]";
}

// The pointer over the middle of the n-th character of the first line (60 to its 1200 pixels).
void PointAtChar(FakeWindowDriver& fake, int n)
{
    fake.cursorX = 20 + n * 20 + 10;
    fake.cursorY = 30;
}

void LinkPageFrames(benchmark::State& state, bool entering)
{
    Game game;
    FakeWindowDriver& fake = *game.fake;
    game.Play(LinkPageScript());
    for (int i = 0; i < 60; ++i) {
        game.Frame();  // the reveal ends
    }
    if (game.taliven->stage->GetMessageRenderer().GetLinks().size() != 40) {
        state.SkipWithError("the links were not made");
        return;
    }
    const auto& links = game.taliven->stage->GetMessageRenderer().GetLinks();
    PointAtChar(fake, 35);
    game.Update();
    PointAtChar(fake, 55);
    game.Update();
    if (links[3]->IsHover() || !links[5]->IsHover()) {
        state.SkipWithError("the pointer does not light the links");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        // Resting on a character of link 3, or moving between links 3 and 5 every frame.
        PointAtChar(fake, entering && frame++ % 2 ? 55 : 35);
        game.Update();
    }
}

void BM_LinkPageRestingPointer(benchmark::State& state) { LinkPageFrames(state, false); }
BENCHMARK(BM_LinkPageRestingPointer)->Unit(benchmark::kMicrosecond);

void BM_LinkPageEnteringPointer(benchmark::State& state) { LinkPageFrames(state, true); }
BENCHMARK(BM_LinkPageEnteringPointer)->Unit(benchmark::kMicrosecond);

size_t SaveSize(CTaliven& taliven)
{
    CSerializer archive;
    taliven.saveData->WriteGameState(archive, false);
    return archive.GetData() ? archive.GetData()->size : 0;
}

void BM_ThousandSetonClicks(benchmark::State& state)
{
    Game game;
    game.Play("[lyc id=btn width=40 height=20 color=FF0000][flip][stop]");
    CScriptBlock block("setonclick", 1);
    block.attributes = {{"id", "btn"}, {"label", "clicked"}};
    game.taliven->Dispatch(block, false);
    const size_t one = SaveSize(*game.taliven);
    size_t thousand = one;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            game.taliven->Dispatch(block, false);
        }
        state.PauseTiming();
        thousand = SaveSize(*game.taliven);
        state.ResumeTiming();
    }
    state.counters["growth_bytes"] = static_cast<double>(thousand) - static_cast<double>(one);
    state.counters["records"] = static_cast<double>(game.taliven->saveData->layerRecords["btn"].size());
}
BENCHMARK(BM_ThousandSetonClicks)->Unit(benchmark::kMillisecond);

} // namespace
