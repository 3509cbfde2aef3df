/*
 * Clips rectangles to a pixel buffer and fills, outlines or copies within them. Part turns the
 * requested rectangle into a smaller canvas over the same memory, and the fill and copy loops then
 * run over that part's rows, so bounds are settled once, before a pixel is written. Null pixels in
 * a part mean there is nothing to draw.
 */
#include "platform/gdi/Canvas.h"

#include <algorithm>
#include <cstring>

namespace taliven {

Canvas Canvas::Part(int x, int y, int partWidth, int partHeight) const
{
    // In 64 bits: a far-off rectangle must not wrap into the canvas.
    const long long left = std::max<long long>(x, 0), top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + partWidth, width);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + partHeight, height);
    Canvas part;
    part.pitch = pitch;
    if (!pixels || right <= left || bottom <= top)
        return part;
    part.width = static_cast<int>(right - left);
    part.height = static_cast<int>(bottom - top);
    // Only the overlap is kept: Part(-3, 2, 10, 4) on a 100 by 50 canvas has left 0 and right 7,
    // so it is 7 by 4 pixels and starts at row 2, column 0.
    part.pixels = pixels + top * pitch + left * 4;
    return part;
}

void FillRect(const Canvas& canvas, int x, int y, int width, int height, uint32_t rgb)
{
    const Canvas area = canvas.Part(x, y, width, height);
    if (!area.pixels)
        return;
    // The low byte of the colour is blue, so 0x112233 is stored as 33 22 11 FF.
    const unsigned char pixel[4] = {static_cast<unsigned char>(rgb), static_cast<unsigned char>(rgb >> 8),
                                    static_cast<unsigned char>(rgb >> 16), 255};
    for (int row = 0; row < area.height; ++row) {
        unsigned char* out = area.Row(row);
        for (int column = 0; column < area.width; ++column)
            std::memcpy(out + column * 4, pixel, 4);
    }
}

void FrameRect(const Canvas& canvas, int x, int y, int width, int height, uint32_t rgb)
{
    if (width <= 0 || height <= 0)
        return;
    FillRect(canvas, x, y, width, 1, rgb);
    FillRect(canvas, x, y + height - 1, width, 1, rgb);
    FillRect(canvas, x, y, 1, height, rgb);
    FillRect(canvas, x + width - 1, y, 1, height, rgb);
}

void CopyCanvas(const Canvas& target, int x, int y, const Canvas& source)
{
    if (!source.pixels)
        return;
    const Canvas area = target.Part(x, y, source.width, source.height);
    if (!area.pixels)
        return;
    // The part starts where the clipped source does.
    const int fromX = std::max(0, -x), fromY = std::max(0, -y);
    // At x = -3, source column 3 lands on target column 0.
    for (int row = 0; row < area.height; ++row)
        std::memcpy(area.Row(row), source.Row(row + fromY) + fromX * 4, static_cast<size_t>(area.width) * 4);
}

} // namespace taliven
