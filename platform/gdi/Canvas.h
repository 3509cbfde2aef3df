#pragma once
// A drawing target in memory (what a device context is to the desktop's drawing calls): the engine
// draws its own controls into canvases, and the window layer shows them over the game window.
//
// Contract:
// - Pixels are B, G, R, A bytes, rows top-down `pitch` bytes apart; the canvas does not own them.
// - Colours are 0xRRGGBB; drawing writes the three colour bytes and sets A to 255.
// - Every call clips to the canvas; rectangles are (x, y, width, height) and an empty or negative
//   size draws nothing.
// - Start-up thread only.
#include <cstdint>

namespace taliven {

struct Canvas {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;

    // The part (x, y, width, height) of this canvas, cut to it; empty when they do not meet.
    Canvas Part(int x, int y, int partWidth, int partHeight) const;
    unsigned char* Row(int y) const { return pixels + static_cast<long>(y) * pitch; }
};

void FillRect(const Canvas& canvas, int x, int y, int width, int height, uint32_t rgb);
// The one-pixel outline of the rectangle.
void FrameRect(const Canvas& canvas, int x, int y, int width, int height, uint32_t rgb);
// Copies the colour bytes of `source` to (x, y) of `target`, clipped to the target.
void CopyCanvas(const Canvas& target, int x, int y, const Canvas& source);

} // namespace taliven
