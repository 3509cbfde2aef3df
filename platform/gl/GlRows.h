#pragma once
// For the drivers only: the one rule every row transfer follows.

namespace taliven::gl {

// Rows y to y + rows - 1 of a texture, one every pitch bytes of pixels: inside the texture, each
// row whole, whole pixels apart.
inline bool FitsRows(int width, int height, int bytesPerPixel, int y, int rows, const void* pixels, int pitch)
{
    return pixels && y >= 0 && rows > 0 && y <= height - rows && pitch % bytesPerPixel == 0 &&
           pitch >= width * bytesPerPixel;
}

} // namespace taliven::gl
