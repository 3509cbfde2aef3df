// The device renderer, its surfaces and layers over the fake device: the lost and reset cycle,
// render targets, uploads of written rows only, failures, and the faults the device text had.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/Win32/CDxLayer.h"
#include "GRAPHICS/Win32/CDxRenderer.h"
#include "GRAPHICS/Win32/CDxSurface.h"
#include "app/CWindow.h"
#include "base/CPoint.h"
#include "platform/gl/FakeGl.h"
#include "platform/window/FakeWindowDriver.h"
#include "tests/GRAPHICS/DeviceFixture.h"
#include "tests/text/FakeFont.h"
#include "text/CFontRenderer.h"

namespace taliven::testing {
namespace {

// Depends on the position alone, so a device surface and a software surface painted with it hold
// the same picture. The unsigned products wrap by definition. Each third diagonal is fully clear,
// the rest has mixed alpha.
void Noise(int x, int y, unsigned char* p)
{
    const unsigned v = static_cast<unsigned>(x * 2654435761u ^ y * 40503u);
    p[0] = static_cast<unsigned char>(v >> 3);
    p[1] = static_cast<unsigned char>(v >> 11);
    p[2] = static_cast<unsigned char>(v >> 19);
    p[3] = static_cast<unsigned char>((x + y) % 3 == 0 ? 0 : v >> 24);
}

// Opaque everywhere, so a plain draw replaces what lies below, and simple enough to work out by
// hand: (1, 1) gives 9, 8, 0, 255, read as the pixel 0xFF000809, and (5, 5) has 45 in its first
// byte.
void Grey(int x, int y, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(x * 8 + y);
    p[1] = static_cast<unsigned char>(y * 8);
    p[2] = static_cast<unsigned char>(x ^ y);
    p[3] = 255;
}

// A child window filled with its colour of the table below (B, G, R).
std::map<WindowHandle, std::uint32_t> childColours;

// The canvas to paint on arrives in wParam. The colour is looked up at each paint, so a change in
// childColours shows only after the window is invalidated. Answering 1 to WM_ERASEBKGND says that
// the background has been dealt with.
LResult PaintChild(WindowHandle window, std::uint32_t message, WParam wParam, LParam)
{
    if (message == WM_PAINT) {
        const Canvas& client = *reinterpret_cast<const Canvas*>(wParam);
        FillRect(client, 0, 0, client.width, client.height, childColours[window]);
    }
    return message == WM_ERASEBKGND ? 1 : 0;
}

// Runs the device renderer on a fake device next to a software renderer with a back buffer of the
// same 32 x 24 pixels. Tests draw the same scene through both and compare Capture() with softBack,
// or read the fake's counters to see what was drawn, uploaded, read back or presented.
class FakeDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFakeWindowDriver();
        // Create and Init return true on failure, hence ASSERT_FALSE. The window's 32 x 24 pixels
        // give the back buffer its size, which softBack has to match for a comparison byte by
        // byte.
        ASSERT_FALSE(window.Create(0, 0, 32, 24, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
        ASSERT_FALSE(renderer->Init(window.GetHandle())) << renderer->GetErrorText();
        // The fake device comes into being within Init, so it can be fetched only afterwards. The
        // pointer doesn't own it.
        fake = devices.last;
        software->SetRenderTarget(softBack.get());
        softBack->Lock();
        softBack->Clear();
        softBack->Unlock();
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the device before the window it draws
        // to, and the window before the window system that holds it.
        renderer->ReleaseDevice();
        window.Destroy();
        ShutdownWindowSystem();
    }
    // A flags value of 1 asks for a render target, 0 for a plain picture. A null pattern leaves
    // the surface unpainted, for tests that fill it on the device.
    std::shared_ptr<CDxSurface> Surface(int w, int h, ISurface::PIXEL_BITS bits, int flags, const Pattern& pattern)
    {
        auto surface = std::make_shared<CDxSurface>(renderer);
        EXPECT_FALSE(surface->Init(w, h, bits, flags)) << surface->GetErrorText();
        if (pattern)
            Paint(*surface, pattern);
        return surface;
    }
    static std::shared_ptr<CSurface> SoftSurface(int w, int h, ISurface::PIXEL_BITS bits, const Pattern& pattern)
    {
        auto surface = std::make_shared<CSurface>();
        EXPECT_FALSE(surface->Init(w, h, bits, 0));
        Paint(*surface, pattern);
        return surface;
    }
    // One frame of the given layers into the back buffer, presented.
    void Frame(std::initializer_list<ILayer*> layers)
    {
        // RenderStart is also where a lost device is asked for its state and, if need be, reset,
        // so each call of Frame moves a recovery on by one step. While the device stays lost, the
        // draws below have no effect.
        renderer->RenderStart();
        renderer->Clear();
        for (ILayer* layer : layers)
            layer->Draw(CMatrix2D(), 255.0f);
        renderer->RenderEnd();
    }
    std::vector<unsigned char> Capture()
    {
        // The surface is passed without Init, as CaptureScreen gives it its size and format.
        // Despite the 24-bit format a pixel takes four bytes, so (x, y) starts at (y * 32 + x) *
        // 4. The shot comes from the back buffer and doesn't show child windows.
        CSurface shot;
        renderer->CaptureScreen(&shot);
        EXPECT_EQ(shot.GetPixelBits(), ISurface::PIXEL_BITS_24);
        return BytesOf(shot);
    }

    // Declared before the renderer, so it exists when the renderer asks for a device and, as
    // members are destroyed in reverse order, is still there when the renderer goes.
    gl::FakeDevices devices;
    CWindow window;
    std::shared_ptr<CDxRenderer> renderer = std::make_shared<CDxRenderer>();
    gl::FakeDevice* fake = nullptr;
    std::shared_ptr<CNullRenderer> software = std::make_shared<CNullRenderer>();
    std::shared_ptr<CSurface> softBack = [] {
        auto s = std::make_shared<CSurface>();
        s->Init(32, 24, ISurface::PIXEL_BITS_32, 0);
        return s;
    }();
};

TEST_F(FakeDeviceTest, ALostDeviceSkipsFramesUntilResetThenRebuildsRenderTargetsAndSendsPicturesAgain)
{
    auto picture = Surface(16, 12, ISurface::PIXEL_BITS_32, 0, Noise);
    auto target = Surface(16, 12, ISurface::PIXEL_BITS_32, 1, Grey);
    CDxLayer layer(renderer), staged(renderer);
    layer.SetSurface(picture);
    layer.SetLeft(5);
    staged.SetSurface(target);
    staged.SetTop(10);
    Frame({&layer, &staged});
    const std::vector<unsigned char> before = Capture();
    ASSERT_EQ(fake->presents, 1);

    // The device is to answer "lost" twice before it asks for a reset. The next frame still draws
    // and finds out about the loss on the way, which is why its present isn't counted.
    fake->Lose(2);
    Frame({&layer, &staged});
    EXPECT_TRUE(renderer->IsDeviceLost());
    EXPECT_NE(renderer->GetErrorText().find("GLR_DEVICE_LOST"), std::string::npos) << renderer->GetErrorText();
    // Read after the frame that met the loss, so that the draws of that frame don't count against
    // the two skipped ones.
    const int draws = fake->draws;
    // Two answers of "lost": nothing is drawn or shown.
    Frame({&layer, &staged});
    Frame({&layer, &staged});
    EXPECT_EQ(fake->draws, draws);
    EXPECT_EQ(fake->presents, 1);
    EXPECT_EQ(fake->resets, 0);

    // "Not reset": the device is reset; the render target comes back empty and is filled again
    // by its owner, the picture goes up again from its rows.
    const unsigned generation = renderer->GetGeneration();
    // RenderStart alone and not a whole Frame, so that the state right after the reset can be
    // looked at before anything is drawn or the target is painted again.
    renderer->RenderStart();
    EXPECT_FALSE(renderer->IsDeviceLost());
    EXPECT_EQ(fake->resets, 1);
    EXPECT_NE(renderer->GetGeneration(), generation);
    EXPECT_EQ(BytesOf(*target), std::vector<unsigned char>(16 * 12 * 4, 0));
    Paint(*target, Grey);
    Frame({&layer, &staged});
    EXPECT_EQ(fake->presents, 2);
    // The test painted only the target again. That the whole frame matches shows that the
    // picture's texture was rebuilt from the rows the surface keeps in memory.
    EXPECT_EQ(Capture(), before);
}

TEST_F(FakeDeviceTest, AnAllIsWellAnswerWhileLostDrawsAgainWithoutAReset)
{
    auto picture = Surface(8, 8, ISurface::PIXEL_BITS_24, 0, Grey);
    CDxLayer layer(renderer);
    layer.SetSurface(picture);
    Frame({&layer});
    fake->Lose();
    Frame({&layer});
    ASSERT_TRUE(renderer->IsDeviceLost());
    // The device recovers by itself and answers that all is well.
    fake->Recover();
    // The frame that hears the good answer is itself drawn and shown: one present before the loss,
    // none for the lost frame, and this one makes 2.
    Frame({&layer});
    EXPECT_FALSE(renderer->IsDeviceLost());
    EXPECT_EQ(fake->resets, 0);
    EXPECT_EQ(fake->presents, 2);
}

TEST_F(FakeDeviceTest, AFailedResetKeepsTheDeviceLostAndAsksAgainNextFrame)
{
    // With no "lost" answers due, the frame after the loss goes straight to a reset. That attempt
    // fails, the third frame tries again and succeeds, and the failed attempt counts too, which
    // gives 2 resets.
    fake->Lose(0);
    Frame({});
    fake->resetFailure = gl::Result::kNoContext;
    Frame({});
    EXPECT_TRUE(renderer->IsDeviceLost());
    EXPECT_NE(renderer->GetErrorText().find("taliven::CDxRenderer::DeviceReset() GLR_NO_CONTEXT"), std::string::npos)
        << renderer->GetErrorText();
    fake->resetFailure = gl::Result::kOk;
    Frame({});
    EXPECT_FALSE(renderer->IsDeviceLost());
    EXPECT_EQ(fake->resets, 2);
}

// Callbacks are filed under an address, here those of four locals, as a pair run before and after
// the reset. The test changes the list from within such a callback: a removed entry must not be
// called any more, and a new one must wait for the next reset.
TEST_F(FakeDeviceTest, ResetCallbacksMayRegisterAndRemoveCallbacksDuringTheWalk)
{
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, late = 0;
    renderer->AddResetCallbacks(&a, [&] { calls.push_back("a-"); },
                                [&] {
                                    calls.push_back("a+");
                                    // Registers itself anew, registers another and removes a third.
                                    renderer->AddResetCallbacks(&a, [&] { calls.push_back("a2-"); },
                                                                [&] { calls.push_back("a2+"); });
                                    renderer->AddResetCallbacks(&late, nullptr, [&] { calls.push_back("late+"); });
                                    renderer->RemoveResetCallbacks(&c);
                                });
    renderer->AddResetCallbacks(&b, [&] { calls.push_back("b-"); }, [&] { calls.push_back("b+"); });
    renderer->AddResetCallbacks(&c, [&] { calls.push_back("c-"); }, [&] { calls.push_back("c+"); });
    // Render targets register themselves as they are made again.
    auto target = Surface(8, 8, ISurface::PIXEL_BITS_32, 1, Grey);
    ASSERT_FALSE(renderer->DeviceReset());
    // Sorted because the order in which owners are called isn't part of the check. "c-" is there
    // and "c+" is not, as a+ removed c between the two; neither "a2+" nor "late+" may appear yet.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"a+", "a-", "b+", "b-", "c-"}));
    calls.clear();
    ASSERT_FALSE(renderer->DeviceReset());
    std::sort(calls.begin(), calls.end());
    // The second reset uses the changed list: a runs with its new pair, c is gone, and late has no
    // callback for before the reset, so only "late+" appears.
    EXPECT_EQ(calls, (std::vector<std::string>{"a2+", "a2-", "b+", "b-", "late+"}));
    EXPECT_NE(target->PrepareTexture(), 0u);
    // The callbacks refer to locals of this test, while the renderer lives on until TearDown, so
    // they have to be taken out here. c was already removed by a+.
    renderer->RemoveResetCallbacks(&a);
    renderer->RemoveResetCallbacks(&b);
    renderer->RemoveResetCallbacks(&late);
}

TEST_F(FakeDeviceTest, RenderTargetRowsAreReadBackOnceAndWrittenRowsGoUpBeforeTheNextDraw)
{
    auto target = Surface(16, 12, ISurface::PIXEL_BITS_32, 1, nullptr);
    auto picture = Surface(4, 4, ISurface::PIXEL_BITS_32, 0, Grey);
    // Cleared on the device, locked or not.
    target->Fill(static_cast<int>(0xFF102030u));
    target->Lock();
    EXPECT_EQ(static_cast<unsigned>(target->GetPixel(CPoint(3, 3))), 0xFF102030u);
    const int reads = fake->readRows;
    // Asking for a row marks it as written, whereas GetPixel does not: of the rows touched, only 5
    // and 6 go up later. Neither call reads from the device again.
    target->GetRow(5)[0] = 0x77;
    target->GetRow(6)[0] = 0x78;
    EXPECT_EQ(fake->readRows, reads);
    target->Unlock();
    EXPECT_EQ(reads, 12);
    // Drawn into: the two rows go up first, the rows in memory are stale afterwards.
    renderer->SetRenderTarget(target.get());
    CDxLayer layer(renderer);
    layer.SetSurface(picture);
    const int uploaded = fake->uploadedRows;
    layer.Draw(CMatrix2D(), 255.0f);
    // Two rows for the target's own changes and four for the picture, which is sent for the first
    // time. The target's rows must go first, or they would overwrite what is drawn.
    EXPECT_EQ(fake->uploadedRows - uploaded, 2 + 4);
    target->Lock();
    // Row 5 lies below the 4 x 4 picture, so the byte written by hand must survive the upload, the
    // draw and the second read-back. That read-back brings the count to 12 + 12 = 24.
    EXPECT_EQ(target->GetRow(5)[0], 0x77);
    EXPECT_EQ(static_cast<unsigned>(target->GetPixel(CPoint(1, 1))), 0xFF000809u);
    target->Unlock();
    EXPECT_EQ(fake->readRows, 24);
    renderer->SetRenderTarget(nullptr);
}

TEST_F(FakeDeviceTest, OnlyTheRowsOfANewGlyphGoUpToTheAtlas)
{
    auto font = std::make_shared<test::FakeFont>();
    for (uint16_t code : {'A', 'B'}) {
        test::FakeFont::Glyph g;
        g.advance = 10;
        g.cellHeight = 14;
        g.width = 8;
        g.rows = 12;
        g.pitch = 8;
        g.top = 12;
        // 8 bytes per row times 12 rows makes 96. Each glyph is filled with its own character
        // code, which makes the two differ.
        g.pixels.assign(96, static_cast<unsigned char>(code));
        font->glyphs[code] = g;
    }
    // Makes the font renderer's atlas a device surface, so that its uploads show in the fake's
    // counter.
    class Factory : public ISurfaceFactory {
    public:
        explicit Factory(std::shared_ptr<CDxRenderer> r) : renderer(std::move(r)) {}
        std::shared_ptr<ISurface> Create() override { return std::make_shared<CDxSurface>(renderer); }
        std::shared_ptr<CDxRenderer> renderer;
    } factory(renderer);
    CFontRenderer fonts({font}, &factory);
    ASSERT_FALSE(fonts.SelectFont("device-upload-face", 128, 232, false, false, false, false, false));
    const CFontRenderer::CClippedSurface a = fonts.RenderGlyph('A', 0xFFFFFF, 0, 0);
    ASSERT_TRUE(a.surface);
    CDxLayer layer(renderer);
    layer.SetSurface(a.surface);
    layer.Draw(CMatrix2D(), 255.0f);
    // Taken after the first draw, which sends the atlas for the first time. What follows counts
    // the second glyph alone.
    const int uploaded = fake->uploadedRows;
    const CFontRenderer::CClippedSurface b = fonts.RenderGlyph('B', 0xFFFFFF, 0, 0);
    // Both glyphs must share one atlas, otherwise the row count below would measure the first
    // upload of another surface.
    ASSERT_EQ(b.surface, a.surface);
    layer.Draw(CMatrix2D(), 255.0f);
    EXPECT_EQ(fake->uploadedRows - uploaded, b.rect.GetHeight());
    EXPECT_LT(b.rect.GetHeight(), a.surface->GetHeight());
    // The atlas outlives the local font renderer, and its surfaces hold this test's renderer, so
    // they are let go before TearDown releases the device.
    CFontRenderer::ReleaseSharedSurfaces();
}

TEST_F(FakeDeviceTest, TheColourKeyIsTestedPerPixelAndTheSharedPictureIsNeverWritten)
{
    constexpr int kKey = 0x0D0F11;
    // Every fourth diagonal takes the key colour while alpha stays 255, so only the key test, and
    // not alpha, can make these pixels vanish.
    const Pattern keyed = [](int x, int y, unsigned char* p) {
        Grey(x, y, p);
        if ((x + y) % 4 == 0) {
            p[0] = kKey & 0xFF;
            p[1] = (kKey >> 8) & 0xFF;
            p[2] = kKey >> 16;
        }
    };
    for (ISurface::PIXEL_BITS bits : {ISurface::PIXEL_BITS_24, ISurface::PIXEL_BITS_32}) {
        SCOPED_TRACE(bits);
        auto shared = Surface(16, 12, bits, 0, keyed);
        const std::vector<unsigned char> bytes = BytesOf(*shared);
        CDxLayer keyedLayer(renderer), plain(renderer);
        keyedLayer.SetSurface(shared);
        plain.SetSurface(shared);
        keyedLayer.SetLayerMode(IDisplayObject::LAYERMODE_COLORKEY);
        keyedLayer.SetColorKey(kKey);
        // The plain layer sits in the lower right quarter, clear of the keyed one. It shows the
        // same surface with the key pixels visible, so a key burnt into the shared texture would
        // be seen here.
        plain.SetLeft(16);
        plain.SetTop(12);
        Frame({&keyedLayer, &plain});
        EXPECT_EQ(BytesOf(*shared), bytes);

        auto soft = SoftSurface(16, 12, bits, keyed);
        CLayer softKeyed(software), softPlain(software);
        softKeyed.SetSurface(soft);
        softPlain.SetSurface(soft);
        softKeyed.SetLayerMode(IDisplayObject::LAYERMODE_COLORKEY);
        softKeyed.SetColorKey(kKey);
        softPlain.SetLeft(16);
        softPlain.SetTop(12);
        // softBack outlives the loop pass, so the drawing of the previous format has to be cleared
        // first.
        softBack->Lock();
        softBack->Clear();
        softBack->Unlock();
        softKeyed.Draw(CMatrix2D(), 255.0f);
        softPlain.Draw(CMatrix2D(), 255.0f);
        EXPECT_EQ(FirstDifference(BytesOf(*softBack), Capture(), 32), "");
    }
}

TEST_F(FakeDeviceTest, AlphaBeyond255DrawsAsOpaqueAndATurnedMirroredLayerIsDrawn)
{
    auto picture = Surface(12, 10, ISurface::PIXEL_BITS_32, 0, Noise);
    auto soft = SoftSurface(12, 10, ISurface::PIXEL_BITS_32, Noise);
    struct Case {
        int alpha;
        int rotate;
        bool mirror;
    };
    for (const Case& c : {Case{256, 0, false}, Case{300, 0, false}, Case{255, 90, true}, Case{200, 270, true}}) {
        SCOPED_TRACE(c.alpha);
        CDxLayer dev(renderer);
        CLayer ref(software);
        // Both kinds of layer are set up through the common base, so the two can't differ in a
        // setting. The anchor 6, 5 is the middle of the 12 x 10 picture, which keeps the turned
        // picture on the target.
        for (CLayer* layer : {static_cast<CLayer*>(&dev), &ref}) {
            layer->SetAlpha(c.alpha);
            layer->SetRotate(c.rotate);
            layer->SetReverseX(c.mirror);
            layer->SetLeft(10);
            layer->SetTop(6);
            layer->SetAnchorX(6);
            layer->SetAnchorY(5);
        }
        dev.SetSurface(picture);
        ref.SetSurface(soft);
        Frame({&dev});
        softBack->Lock();
        softBack->Clear();
        softBack->Unlock();
        ref.Draw(CMatrix2D(), 255.0f);
        const std::vector<unsigned char> want = BytesOf(*softBack);
        // Guards the comparison below: if neither layer drew anything, two blank pictures would
        // match.
        EXPECT_NE(want, std::vector<unsigned char>(want.size(), 0));
        EXPECT_EQ(FirstDifference(want, Capture(), 32), "");
    }
}

TEST_F(FakeDeviceTest, FailuresAreRecordedAndLeaveNoTexture)
{
    // A render target must be one texture.
    auto big = std::make_shared<CDxSurface>(renderer);
    // One pixel beyond the limit is enough for a render target to be refused. Init returns true
    // and the width stays 0. A plain picture may be larger than that.
    EXPECT_TRUE(big->Init(fake->GetMaxTextureSize() + 1, 4, ISurface::PIXEL_BITS_32, 1));
    EXPECT_EQ(big->GetWidth(), 0);
    EXPECT_NE(big->GetErrorText().find("taliven::CDxSurface::Init() GLR_INVALID_CALL"), std::string::npos);
    fake->textureFailure = gl::Result::kOutOfMemory;
    auto starved = std::make_shared<CDxSurface>(renderer);
    EXPECT_TRUE(starved->Init(8, 8, ISurface::PIXEL_BITS_24, 0));
    EXPECT_NE(starved->GetErrorText().find("GLR_OUT_OF_MEMORY - The device has no memory for the texture."),
              std::string::npos)
        << starved->GetErrorText();
    // After a failed Init, locking and unlocking must still be possible, and GetRow answers null,
    // which callers have to check before they write.
    starved->Lock();
    EXPECT_EQ(starved->GetRow(0), nullptr);
    starved->Unlock();
    EXPECT_TRUE(big->Init(4, 4, static_cast<ISurface::PIXEL_BITS>(3), 0));

    devices.failure = gl::Result::kSoftwareRasterizer;
    CDxRenderer refused;
    EXPECT_TRUE(refused.Init(window.GetHandle()));
    EXPECT_EQ(refused.GetWidth(), 0);
    EXPECT_EQ(refused.GetRenderTarget(), nullptr);
    const std::string& text = refused.GetErrorText();
    // The text begins with the source file and a line number in brackets. Only the part before the
    // number and the part after it are compared, so moving code in that file doesn't break the
    // test.
    EXPECT_EQ(text.rfind("CDxRenderer.cpp(", 0), 0u) << text;
    EXPECT_NE(text.find("): taliven::CDxRenderer::Init() GLR_SOFTWARE_RASTERIZER - The context is a software "
                        "rasteriser, not a hardware device."),
              std::string::npos)
        << text;
    // A renderer whose Init failed has no device, yet a whole frame on it must pass without a
    // crash.
    refused.RenderStart();
    refused.Clear();
    refused.RenderEnd();
}

TEST_F(FakeDeviceTest, APictureWiderThanATextureSendsOnlyWhatItShowsOnTheTarget)
{
    const int wide = fake->GetMaxTextureSize() + 808;
    auto picture = Surface(wide, 3, ISurface::PIXEL_BITS_24, 0, Grey);
    auto soft = SoftSurface(wide, 3, ISurface::PIXEL_BITS_24, Grey);
    // 0 stands for "no single texture": the picture itself was accepted, but it can't go up in one
    // piece. The layer has to send the visible part by itself.
    EXPECT_EQ(picture->PrepareTexture(), 0u);
    CDxLayer dev(renderer);
    CLayer ref(software);
    dev.SetSurface(picture);
    ref.SetSurface(soft);
    const int textures = fake->TextureCount();
    // The part on the target goes up (its three rows), and nothing when the same part shows again.
    struct Case {
        int left;
        int rowsSent;
    };
    // At -5000 the target shows the columns from 5000 on, and the part is sent with its three
    // rows. The same place again costs nothing. At -wide + 20 only the last 20 columns are
    // visible, which is another part and is sent anew.
    for (const Case& c : {Case{-5000, 3}, Case{-5000, 0}, Case{-wide + 20, 3}}) {
        SCOPED_TRACE(c.left);
        dev.SetLeft(c.left);
        ref.SetLeft(c.left);
        const int uploaded = fake->uploadedRows;
        Frame({&dev});
        EXPECT_EQ(fake->uploadedRows - uploaded, c.rowsSent);
        softBack->Lock();
        softBack->Clear();
        softBack->Unlock();
        ref.Draw(CMatrix2D(), 255.0f);
        EXPECT_EQ(FirstDifference(BytesOf(*softBack), Capture(), 32), "");
    }
    // One texture of the part shown, none of the picture.
    EXPECT_EQ(fake->TextureCount(), textures + 1);
}

TEST_F(FakeDeviceTest, AResizeGivesABlackBackBufferOfTheNewSizeAndLosesNothingElse)
{
    auto target = Surface(8, 8, ISurface::PIXEL_BITS_32, 1, Grey);
    const std::vector<unsigned char> kept = BytesOf(*target);
    auto picture = Surface(8, 8, ISurface::PIXEL_BITS_24, 0, Grey);
    CDxLayer layer(renderer);
    layer.SetSurface(picture);
    Frame({&layer});
    WindowSystem().Place(window.GetHandle(), ZOrder::Keep, 0, 0, 40, 30, false);
    int calls = 0;
    // The counter goes up both before and after a reset, so the 0 expected below shows that a
    // resize goes through neither half of the reset cycle.
    renderer->AddResetCallbacks(&calls, [&] { ++calls; }, [&] { ++calls; });
    EXPECT_FALSE(renderer->ResetDisplay(window.GetHandle()));
    EXPECT_EQ(renderer->GetWidth(), 40);
    EXPECT_EQ(renderer->GetHeight(), 30);
    // 40 * 30 pixels of four zero bytes: the frame drawn before the resize must be gone, while the
    // separate render target keeps its content.
    EXPECT_EQ(Capture(), std::vector<unsigned char>(40 * 30 * 4, 0));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(BytesOf(*target), kept);
    EXPECT_EQ(renderer->GetRenderTarget()->GetWidth(), 40);
    renderer->RemoveResetCallbacks(&calls);
}

TEST_F(FakeDeviceTest, ASurfaceOfAnotherKindIsRecordedAsTargetWhileDrawingStaysOnTheDevice)
{
    CSurface elsewhere;
    elsewhere.Init(4, 4, ISurface::PIXEL_BITS_32, 0);
    renderer->SetRenderTarget(&elsewhere);
    EXPECT_EQ(renderer->GetRenderTarget(), &elsewhere);
    // The device can't draw into a software surface. The given surface is only remembered, and the
    // device's own target remains the 32 pixel wide back buffer.
    EXPECT_EQ(renderer->GetDeviceTarget()->GetWidth(), 32);
    // A picture that is not the device's is copied to one for the draw.
    auto soft = SoftSurface(6, 6, ISurface::PIXEL_BITS_24, Grey);
    CDxLayer layer(renderer);
    layer.SetSurface(soft);
    layer.Draw(CMatrix2D(), 255.0f);
    renderer->SetRenderTarget(nullptr);
    std::vector<unsigned char> shot = Capture();
    // (5, 5) is the last pixel of the 6 x 6 picture. Its first byte, 5 * 8 + 5 = 45, shows that
    // the draw reached the back buffer.
    EXPECT_EQ(shot[(5 * 32 + 5) * 4], static_cast<unsigned char>(5 * 8 + 5));
}

TEST_F(FakeDeviceTest, ChildWindowsArePresentedOverTheFrameAndOnlyTheirChangedRowsGoUp)
{
    WindowDriver& system = WindowSystem();
    ASSERT_FALSE(system.RegisterClass("painted", &PaintChild, 0));
    WindowHandle box = system.Create("painted", "", WS_CHILD | WS_VISIBLE, 4, 3, 10, 8, window.GetHandle(), nullptr);
    // Reaching past its parent: shown cut to the box, over it.
    WindowHandle inner = system.Create("painted", "", WS_CHILD | WS_VISIBLE, 6, 5, 8, 6, box, nullptr);
    childColours = {{box, 0x102030}, {inner, 0x405060}};
    auto picture = Surface(32, 24, ISurface::PIXEL_BITS_24, 0, Grey);
    CDxLayer layer(renderer);
    layer.SetSurface(picture);
    Frame({&layer});
    const std::vector<unsigned char> scene = Capture();
    // Builds the expected screen from the captured scene: pixels in the box take its colour, and
    // those also in the inner window take the inner one's. The box size is a parameter for the
    // resizing below, where more of the inner window comes into view.
    const auto shown = [&](std::uint32_t boxColour, std::uint32_t innerColour, int boxWidth = 10, int boxHeight = 8) {
        std::vector<unsigned char> want = scene;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inBox = x >= 4 && x < 4 + boxWidth && y >= 3 && y < 3 + boxHeight;
                const bool inInner = inBox && x >= 10 && x < 18 && y >= 8 && y < 14;
                if (!inBox)
                    continue;
                const std::uint32_t rgb = inInner ? innerColour : boxColour;
                unsigned char* p = &want[(y * 32 + x) * 4];
                p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF;
            }
        return want;
    };
    EXPECT_EQ(FirstDifference(shown(0x102030, 0x405060), fake->presented, 32), "");
    EXPECT_EQ(scene[(5 * 32 + 5) * 4], static_cast<unsigned char>(5 * 8 + 5));  // the back buffer keeps the scene

    // Unchanged pictures are not sent again; a repainted one sends the rows that changed.
    const int rows = fake->uploadedRows;
    Frame({&layer});
    EXPECT_EQ(fake->uploadedRows, rows);
    // The box paints itself again with the same colour. No row differs from what was sent before,
    // so nothing goes up.
    system.Invalidate(box);
    Frame({&layer});
    EXPECT_EQ(fake->uploadedRows, rows);
    childColours[inner] = 0x708090;
    system.Invalidate(inner);
    Frame({&layer});
    // Only three rows of the inner window lie within the box, 8 to 10 of the frame, and the box's
    // own picture hasn't changed.
    EXPECT_EQ(fake->uploadedRows, rows + 3);
    EXPECT_EQ(FirstDifference(shown(0x102030, 0x708090), fake->presented, 32), "");

    // A picture that changes its height alone, or its width alone, is sent whole at its new size.
    for (const auto& [width, height] : {std::pair{10, 12}, std::pair{13, 12}}) {
        system.Place(box, ZOrder::Keep, 4, 3, width, height, false);
        Frame({&layer});
        EXPECT_EQ(FirstDifference(shown(0x102030, 0x708090, width, height), fake->presented, 32), "")
            << width << " x " << height;
    }
    system.Place(box, ZOrder::Keep, 4, 3, 10, 8, false);
    Frame({&layer});

    // Hidden, they are neither shown nor kept on the device.
    const int textures = fake->TextureCount();
    system.Show(box, SW_HIDE);
    Frame({&layer});
    EXPECT_EQ(FirstDifference(scene, fake->presented, 32), "");
    // One texture for each of the two windows: hiding the box hides the inner window as well, and
    // both are given up.
    EXPECT_EQ(fake->TextureCount(), textures - 2);
    system.Destroy(box);
}

} // namespace
} // namespace taliven::testing
