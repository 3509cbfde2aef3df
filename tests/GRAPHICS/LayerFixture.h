#pragma once
// A software layer set-up for tests: a null renderer drawing into a small target surface, and the
// input singleton over a fake window whose pointer and buttons the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "app/CInput.h"
#include "app/CWindow.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {

struct Bgra {
    int b, g, r, a;
    bool operator==(const Bgra&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    return out << "(" << p.b << "," << p.g << "," << p.r << "," << p.a << ")";
}

inline void PutPixel(ISurface& s, int x, int y, Bgra p)
{
    unsigned char* q = s.GetRow(y) + x * 4;
    q[0] = static_cast<unsigned char>(p.b);
    q[1] = static_cast<unsigned char>(p.g);
    q[2] = static_cast<unsigned char>(p.r);
    q[3] = static_cast<unsigned char>(p.a);
}

inline Bgra PixelAt(ISurface& s, int x, int y)
{
    const unsigned char* q = s.GetRow(y) + x * 4;
    return {q[0], q[1], q[2], q[3]};
}

inline std::shared_ptr<CSurface> MakeSurface(int w, int h, ISurface::PIXEL_BITS bits, std::uint32_t fill = 0)
{
    auto s = std::make_shared<CSurface>();
    EXPECT_FALSE(s->Init(w, h, bits, 0));
    s->Fill(static_cast<int>(fill));
    return s;
}

class LayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = &InstallFakeWindowDriver();
        ASSERT_FALSE(window.Create(100, 50, 64, 64, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
        input = InitInput(window.GetHandle());
        renderer = std::make_shared<CNullRenderer>();
        target = MakeSurface(16, 16, ISurface::PIXEL_BITS_32);
        renderer->SetRenderTarget(target.get());
        PointAt(-50, -50);
    }
    void TearDown() override
    {
        DeleteInput();
        window.Destroy();
        ShutdownWindowSystem();
    }
    // Moves the pointer to a client point and samples a frame with the left button as given.
    void Frame(int x, int y, bool leftDown)
    {
        PointAt(x, y);
        fake->keys[VK_LBUTTON] = leftDown;
        now += 16;
        input->Update(now);
    }
    void PointAt(int x, int y)
    {
        fake->cursorX = 100 + x;
        fake->cursorY = 50 + y;
    }
    std::shared_ptr<CLayer> MakeLayer(std::shared_ptr<ISurface> image)
    {
        auto layer = std::make_shared<CLayer>(renderer);
        layer->SetSurface(std::move(image));
        return layer;
    }

    FakeWindowDriver* fake = nullptr;
    CWindow window;
    CInput* input = nullptr;
    std::shared_ptr<CNullRenderer> renderer;
    std::shared_ptr<CSurface> target;
    std::uint32_t now = 1000;
};

} // namespace taliven
