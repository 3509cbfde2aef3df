#pragma once
// Software present: the back buffer of the software renderer, shown in a game window.
//
// Contract:
// - A `PresentBuffer` is our own top-down B, G, R, X buffer of exactly width x 4 bytes a row, sized
//   to the window's client area when it is made. Its memory stays at one address and keeps its
//   contents between frames; the engine draws into it directly.
// - `Present` shows the whole buffer in the window with one copy (into the SDL window surface),
//   then the window's visible child windows over it (`WindowDriver::ComposeChildren`), and leaves
//   the buffer unchanged. A buffer larger or smaller than the window shows the overlap at the
//   top-left. With SDL_VIDEODRIVER=offscreen the same path runs without a display.
// - A window without an SDL window behind it (a test's fake window driver) still gets a buffer;
//   presenting it then shows nothing.
// - Start-up thread only.
#include <memory>

#include "platform/window/Window.h"

namespace taliven {

class PresentBuffer {
public:
    // Null when the window is unknown, its client area is empty or memory runs out.
    static std::unique_ptr<PresentBuffer> Create(WindowHandle window);
    ~PresentBuffer();
    PresentBuffer(const PresentBuffer&) = delete;
    PresentBuffer& operator=(const PresentBuffer&) = delete;

    unsigned char* GetPixels() const { return pixels.get(); }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void Present();

private:
    PresentBuffer(WindowHandle window, int width, int height, std::unique_ptr<unsigned char[]> pixels);

    WindowHandle window;
    int width;
    int height;
    std::unique_ptr<unsigned char[]> pixels;
};

} // namespace taliven
