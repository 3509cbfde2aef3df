#pragma once
// The device renderer on a real GL context in this process: an offscreen SDL window with Mesa's
// llvmpipe (forced, as a software rasteriser does not count as a device otherwise) and a debug
// context whose error messages fail the test. Also the software side to compare with: a null
// renderer drawing CLayers into a CSurface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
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
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "tests/support/OffscreenGl.h"

namespace taliven::testing {

// Bytes of a picture by position: fills a surface of either kind the same way.
using Pattern = std::function<void(int x, int y, unsigned char* pixel)>;

inline void Paint(ISurface& surface, const Pattern& pattern)
{
    surface.Lock();
    const int bytes = surface.GetBytesPerPixel();
    for (int y = 0; y < surface.GetHeight(); ++y) {
        unsigned char* row = surface.GetRow(y);
        for (int x = 0; x < surface.GetWidth(); ++x)
            pattern(x, y, row + x * bytes);
    }
    surface.Unlock();
}

// Rows of bytes into a surface of the same size and format.
inline void Put(ISurface& surface, const std::vector<unsigned char>& bytes)
{
    surface.Lock();
    const size_t rowBytes = static_cast<size_t>(surface.GetWidth()) * surface.GetBytesPerPixel();
    for (int y = 0; y < surface.GetHeight(); ++y)
        std::memcpy(surface.GetRow(y), &bytes[y * rowBytes], rowBytes);
    surface.Unlock();
}

// Every byte of a surface, row after row.
inline std::vector<unsigned char> BytesOf(ISurface& surface)
{
    std::vector<unsigned char> bytes;
    surface.Lock();
    const size_t rowBytes = static_cast<size_t>(surface.GetWidth()) * surface.GetBytesPerPixel();
    for (int y = 0; y < surface.GetHeight(); ++y) {
        const unsigned char* row = surface.GetRow(y);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    surface.Unlock();
    return bytes;
}

// The first pixel at which two four-byte pictures of the given width differ, as text; empty when
// they are equal.
inline std::string FirstDifference(const std::vector<unsigned char>& want, const std::vector<unsigned char>& got,
                                   int width)
{
    if (want.size() != got.size())
        return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i])
            continue;
        const size_t pixel = i / 4;
        auto bgra = [pixel](const std::vector<unsigned char>& v) {
            const unsigned char* p = &v[pixel * 4];
            return "(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                   std::to_string(p[3]) + ")";
        };
        return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + "): software " +
               bgra(want) + ", device " + bgra(got);
    }
    return "";
}

// While it lives, devices made keep their textures to `limit` pixels wide and high.
struct LoweredTextureLimit {
    explicit LoweredTextureLimit(int limit) { setenv("TALIVEN_GL_MAX_TEXTURE_SIZE", std::to_string(limit).c_str(), 1); }
    ~LoweredTextureLimit() { unsetenv("TALIVEN_GL_MAX_TEXTURE_SIZE"); }
    LoweredTextureLimit(const LoweredTextureLimit&) = delete;
    LoweredTextureLimit& operator=(const LoweredTextureLimit&) = delete;
};

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BeginOffscreenGl();
        gl::PreferFramebufferFetch(framebufferFetch);
        ASSERT_FALSE(window.Create(0, 0, 64, 48, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
        device = std::make_shared<CDxRenderer>();
        ASSERT_FALSE(device->Init(window.GetHandle())) << device->GetErrorText();
        software->SetRenderTarget(nullptr);
    }
    void TearDown() override
    {
        if (device && device->GetDevice()) {
            const std::vector<std::string> messages = device->GetDevice()->TakeDebugMessages();
            for (const std::string& message : messages)
                ADD_FAILURE() << "GL: " << message;
        }
        // Surfaces a test keeps outlive this; the device goes with the window.
        if (device)
            device->ReleaseDevice();
        device.reset();
        window.Destroy();
        gl::PreferFramebufferFetch(true);
        EndOffscreenGl();
    }

    std::shared_ptr<CDxSurface> DeviceSurface(int w, int h, ISurface::PIXEL_BITS bits, int flags = 0)
    {
        auto surface = std::make_shared<CDxSurface>(device);
        EXPECT_FALSE(surface->Init(w, h, bits, flags)) << surface->GetErrorText();
        return surface;
    }
    static std::shared_ptr<CSurface> SoftwareSurface(int w, int h, ISurface::PIXEL_BITS bits)
    {
        auto surface = std::make_shared<CSurface>();
        EXPECT_FALSE(surface->Init(w, h, bits, 0));
        return surface;
    }

    // The destination read through framebuffer fetch where the context has it, or always from the
    // target texture across barriers; a test sets it before SetUp runs.
    bool framebufferFetch = true;
    CWindow window;
    std::shared_ptr<CDxRenderer> device;
    std::shared_ptr<CNullRenderer> software = std::make_shared<CNullRenderer>();
};

} // namespace taliven::testing
