#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CGraphicRenderer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/Win32/CGdiRenderer.h"
#include "base/CPoint.h"
#include "platform/window/FakeWindowDriver.h"
#include "platform/window/SdlWindow.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace taliven;

namespace {

// Filled by the factory destructors below in every test that makes factories, so a test that reads
// it must clear it first.
std::vector<std::string> events;

// Always fails to initialise but is otherwise a working null renderer, so the holder has to pass
// over it.
class FailingRenderer : public CNullRenderer {
public:
    bool Init(WindowHandle) override
    {
        // Counted because a renderer stored in two entries would be initialised twice.
        ++initCalls;
        return true;
    }
    int initCalls = 0;
};

// Makes no layers; the tests need only its address and the moment of its destruction.
class NoLayers : public ILayerFactory {
public:
    explicit NoLayers(std::string n = "layers") : name(std::move(n)) {}
    ~NoLayers() override { events.push_back("~" + name); }
    std::shared_ptr<ILayer> Create() override { return nullptr; }
    std::string name;
};

class Surfaces : public CSurfaceFactory {
public:
    explicit Surfaces(std::string n = "surfaces") : name(std::move(n)) {}
    ~Surfaces() override { events.push_back("~" + name); }
    std::string name;
};

LResult Procedure(WindowHandle w, std::uint32_t m, WParam wp, LParam lp)
{
    return WindowDriver::DefaultProcedure(w, m, wp, lp);
}

// A popup has no caption or border, so the renderer's size can be compared with the size asked
// for. The driver must be chosen before this is called.
WindowHandle MakeWindow(int width, int height)
{
    WindowSystem().RegisterClass("test", Procedure, 0);
    return WindowSystem().Create("test", "renderer test", WS_POPUP, 0, 0, width, height, nullptr, nullptr);
}

// The video stack below SDL keeps allocations it never frees; the renderer's own allocations are
// checked by the tests over the fake window driver.
struct IgnorePlatformLeaks {
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker ignores what this thread allocates until the destructor runs, and the
    // destructor keeps the two calls paired even when an ASSERT or a skip leaves the test early.
    IgnorePlatformLeaks() { __lsan_disable(); }
    ~IgnorePlatformLeaks() { __lsan_enable(); }
#endif
};

} // namespace

TEST(RendererHolder, WithoutRenderersEverythingIsANoOp)
{
    CGraphicRenderer holder;
    // With no entry to try, Init has to report failure.
    EXPECT_TRUE(holder.Init(nullptr));
    EXPECT_EQ(holder.GetCurrentIndex(), -1);
    EXPECT_FALSE(holder.GetCurrentRenderer());
    EXPECT_EQ(holder.GetLayerFactory(), nullptr);
    EXPECT_EQ(holder.GetSurfaceFactory(), nullptr);
    EXPECT_EQ(holder.GetWidth(), 0);
    EXPECT_EQ(holder.GetHeight(), 0);
    EXPECT_EQ(holder.GetRenderTarget(), nullptr);
    CSurface s;
    holder.RenderStart();
    holder.RenderEnd();
    holder.Clear();
    holder.SetRenderTarget(&s);
    holder.CaptureScreen(&s);
    EXPECT_EQ(s.GetWidth(), 0);
}

TEST(RendererHolder, AddRendererRefusesMissingPartsAndKeepsOneEntryPerRenderer)
{
    events.clear();
    {
        CGraphicRenderer holder;
        auto failing = std::make_shared<FailingRenderer>();
        // The holder takes the raw factories over even when it refuses them, so the caller must
        // not delete them afterwards.
        EXPECT_TRUE(holder.AddRenderer(nullptr, new NoLayers("l0"), new Surfaces("s0")));
        EXPECT_TRUE(holder.AddRenderer(failing, nullptr, new Surfaces("s1")));
        EXPECT_TRUE(holder.AddRenderer(failing, new NoLayers("l2"), nullptr));
        // Refused parts are freed at once: nothing leaks.
        EXPECT_EQ(events, (std::vector<std::string>{"~l0", "~s0", "~s1", "~l2"}));
        events.clear();
        EXPECT_FALSE(holder.AddRenderer(failing, new NoLayers("l3"), new Surfaces("s3")));
        // Adding a known renderer again succeeds, but the first pair of factories stays and the
        // new pair is freed, hence l4 and s4 in the log rather than l3 and s3.
        EXPECT_FALSE(holder.AddRenderer(failing, new NoLayers("l4"), new Surfaces("s4")));
        EXPECT_EQ(events, (std::vector<std::string>{"~l4", "~s4"}));
        events.clear();
        EXPECT_TRUE(holder.Init(nullptr));
        EXPECT_EQ(failing->initCalls, 1); // one entry only
    }
    // Layer factories first, then surface factories.
    EXPECT_EQ(events, (std::vector<std::string>{"~l3", "~s3"}));
}

TEST(RendererHolder, FirstRendererThatInitialisesBecomesCurrent)
{
    FakeWindowDriver& fake = InstallFakeWindowDriver();
    (void)fake;
    WindowHandle window = MakeWindow(320, 240);
    ASSERT_NE(window, nullptr);

    CGraphicRenderer holder;
    auto failing = std::make_shared<FailingRenderer>();
    auto gdi = std::make_shared<CGdiRenderer>();
    // Kept as plain pointers for the comparisons below; the holder owns them once AddRenderer is
    // called.
    auto* gdiLayers = new NoLayers;
    auto* gdiSurfaces = new Surfaces;
    ASSERT_FALSE(holder.AddRenderer(failing, new NoLayers, new Surfaces));
    ASSERT_FALSE(holder.AddRenderer(gdi, gdiLayers, gdiSurfaces));
    EXPECT_FALSE(holder.Init(window));
    // Entry 0 failed, so the holder went on to entry 1, and the factories it hands out must be
    // those added with that renderer.
    EXPECT_EQ(holder.GetCurrentIndex(), 1);
    EXPECT_EQ(holder.GetCurrentRenderer(), gdi);
    EXPECT_EQ(holder.GetLayerFactory(), gdiLayers);
    EXPECT_EQ(holder.GetSurfaceFactory(), gdiSurfaces);
    EXPECT_EQ(holder.GetWidth(), 320);
    EXPECT_EQ(holder.GetHeight(), 240);

    // Calls go to the current renderer.
    EXPECT_EQ(holder.GetRenderTarget(), static_cast<ISurface*>(gdi.get()));
    CSurface other;
    holder.SetRenderTarget(&other);
    EXPECT_EQ(gdi->GetRenderTarget(), &other);
    // Null means the GDI renderer's own back buffer, whereas the null renderer is left with no
    // target.
    holder.SetRenderTarget(nullptr);
    EXPECT_EQ(gdi->GetRenderTarget(), static_cast<ISurface*>(gdi.get()));
    gdi->Fill(static_cast<int>(0x80FFFFFF));
    holder.Clear();
    // The last pixel of 320 x 240, so the clear must reach the far corner.
    EXPECT_EQ(gdi->GetPixel(CPoint(319, 239)), 0);
    // A fake window has no SDL window behind it: presenting shows nothing and does no harm.
    holder.RenderStart();
    holder.RenderEnd();
}

TEST(NullRenderer, LendsItsRenderTargetAndLeavesItsOwnPixels)
{
    CNullRenderer null;
    EXPECT_FALSE(null.Init(nullptr));
    EXPECT_EQ(null.GetRenderTarget(), nullptr);
    EXPECT_EQ(null.GetWidth(), 0);
    null.Clear(); // nothing to clear
    // This overload gives the renderer pixels of its own, unlike the Init with a window above,
    // which left the width at 0.
    ASSERT_FALSE(null.Init(2, 2, ISurface::PIXEL_BITS_32, 0));
    null.Fill(7);
    CSurface target;
    ASSERT_FALSE(target.Init(3, 1, ISurface::PIXEL_BITS_32, 0));
    target.Fill(9);
    null.SetRenderTarget(&target);
    EXPECT_EQ(null.GetRenderTarget(), &target);
    // Clears the lent target only: its 9 becomes 0 while the renderer's own 7 stays.
    null.Clear();
    EXPECT_EQ(target.GetPixel(CPoint(2, 0)), 0);
    EXPECT_EQ(null.GetPixel(CPoint(1, 1)), 7);
    EXPECT_EQ(null.GetWidth(), 2);
    // Its own surface as the target (a stage without a window draws there) is cleared, and the call
    // comes back.
    null.SetRenderTarget(&null);
    null.Clear();
    EXPECT_EQ(null.GetPixel(CPoint(1, 1)), 0);
    null.SetRenderTarget(nullptr);
    EXPECT_EQ(null.GetRenderTarget(), nullptr);
    CSurface capture;
    null.CaptureScreen(&capture);
    EXPECT_EQ(capture.GetWidth(), 0);
}

TEST(GdiRenderer, CaptureCopiesTheBackBufferAsTwentyFourBit)
{
    InstallFakeWindowDriver();
    WindowHandle window = MakeWindow(33, 17);
    CGdiRenderer gdi;
    ASSERT_FALSE(gdi.Init(window));
    EXPECT_EQ(gdi.GetPixelBits(), ISurface::PIXEL_BITS_32);
    EXPECT_EQ(gdi.GetPitch(), 33 * 4);
    // The largest value is 131 + 16 * 3 = 179, so nothing wraps, and each row differs from the one
    // before by 3, which exposes a shifted row.
    for (int y = 0; y < 17; ++y)
        for (int i = 0; i < 33 * 4; ++i)
            gdi.GetRow(y)[i] = static_cast<unsigned char>(i + y * 3);
    CSurface capture;
    gdi.CaptureScreen(&capture);
    ASSERT_EQ(capture.GetPixelBits(), ISurface::PIXEL_BITS_24);
    ASSERT_EQ(capture.GetWidth(), 33);
    ASSERT_EQ(capture.GetHeight(), 17);
    // A 24-bit surface still takes 4 bytes a pixel here, so the fourth byte is compared too.
    for (int y = 0; y < 17; ++y)
        EXPECT_EQ(std::memcmp(capture.GetRow(y), gdi.GetRow(y), 33 * 4), 0);
    gdi.CaptureScreen(nullptr);
}

TEST(GdiRenderer, NoBufferMeansAFailedInitAndNoPixels)
{
    InstallFakeWindowDriver();
    WindowHandle empty = MakeWindow(0, 0);
    CGdiRenderer gdi;
    EXPECT_TRUE(gdi.Init(empty));
    EXPECT_EQ(gdi.GetRow(0), nullptr);
    EXPECT_EQ(gdi.GetWidth(), 0);
    // After a failed Init, clearing and presenting must cope with having no buffer.
    gdi.Clear();
    gdi.RenderEnd();
    EXPECT_TRUE(gdi.Init(nullptr));
    // Init again on a good window rebuilds everything.
    WindowHandle good = MakeWindow(8, 4);
    EXPECT_FALSE(gdi.Init(good));
    EXPECT_NE(gdi.GetRow(3), nullptr);
    EXPECT_EQ(gdi.GetWidth(), 8);
}

TEST(GdiRenderer, PresentsIntoAnOffscreenWindow)
{
    // SDL reads this when its video starts, so it has to be set before the window is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    UseWindowDriver(nullptr);
    // Declared before the window so that its scope covers SDL's allocations as well as the
    // shutdown at the end.
    [[maybe_unused]] IgnorePlatformLeaks ignore;
    WindowHandle window = MakeWindow(64, 48);
    ASSERT_NE(window, nullptr);
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl)
        GTEST_SKIP() << "no SDL window (offscreen video driver unavailable)";
    CGraphicRenderer holder;
    auto gdi = std::make_shared<CGdiRenderer>();
    ASSERT_FALSE(holder.AddRenderer(gdi, new NoLayers, new Surfaces));
    ASSERT_FALSE(holder.Init(window));
    ASSERT_EQ(gdi->GetWidth(), 64);
    // A test pattern: bars of colour, changing per row.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = gdi->GetRow(y) + x * 4;
            // The largest values are 63 * 4 = 252, 47 * 5 = 235 and 63 * 3 = 189, so no channel
            // wraps and swapped channels or rows show up.
            p[0] = static_cast<unsigned char>(x * 4);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = static_cast<unsigned char>((x ^ y) * 3);
            p[3] = 0;
        }
    holder.RenderStart();
    holder.RenderEnd();

    // The window owns this surface, so it is not freed here.
    SDL_Surface* shown = SDL_GetWindowSurface(sdl);
    ASSERT_NE(shown, nullptr);
    ASSERT_GE(shown->w, 64);
    ASSERT_GE(shown->h, 48);
    std::vector<unsigned char> seen(64 * 48 * 4);
    // The window may use another pixel format; XRGB8888 lies in memory as blue, green, red, unused
    // on a little-endian machine, the order of the pattern.
    ASSERT_EQ(SDL_ConvertPixels(64, 48, shown->format->format, shown->pixels, shown->pitch,
                                SDL_PIXELFORMAT_XRGB8888, seen.data(), 64 * 4),
              0);
    CSurface capture;
    holder.CaptureScreen(&capture);
    ASSERT_EQ(capture.GetWidth(), 64);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const unsigned char* a = &seen[(y * 64 + x) * 4];
            const unsigned char* b = capture.GetRow(y) + x * 4;
            ASSERT_EQ(a[0], b[0]) << x << "," << y;
            ASSERT_EQ(a[1], b[1]);
            ASSERT_EQ(a[2], b[2]);
            // Ties the capture to the pattern itself, since two equally blank pictures would pass
            // the comparisons above.
            ASSERT_EQ(b[0], static_cast<unsigned char>(x * 4));
        }
    ShutdownWindowSystem();
}
