/*
 * Keeps pixels in one memory block that is either allocated by Init or lent through AttachPixels.
 * The pixel accessors reach it through GetRow, whose null result tells them that there is nothing
 * to read or write. Init reports failure as true and then leaves the surface empty.
 */
#include "GRAPHICS/CSurface.h"

#include <cstring>
#include <new>

namespace taliven {

bool CSurface::Init(int newWidth, int newHeight, PIXEL_BITS bits, int newFlags)
{
    store.reset();
    pixels = nullptr;
    width = 0;
    height = 0;
    pixelBits = bits;
    flags = newFlags;
    if (bits != PIXEL_BITS_8 && bits != PIXEL_BITS_24 && bits != PIXEL_BITS_32)
        return true;
    if (newWidth <= 0 || newHeight <= 0)
        return true;
    // Image headers and tag attributes reach this: size the store in 64 bits before trusting it.
    const long long pixelCount = static_cast<long long>(newWidth) * newHeight;
    // 24-bit surfaces also take four bytes per pixel, matching GetBytesPerPixel.
    const int bytesPerPixel = bits == PIXEL_BITS_8 ? 1 : 4;
    // Dividing the limit avoids a larger product: at four bytes, 20000 x 20000 is 400,000,000
    // pixels against 268,435,456 allowed, so it is refused.
    if (pixelCount > MaxByteSize / bytesPerPixel)
        return true;
    const long long bytes = pixelCount * bytesPerPixel;
    store.reset(new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]);
    if (!store)
        return true;
    pixels = store.get();
    width = newWidth;
    height = newHeight;
    return false;
}

void CSurface::AttachPixels(unsigned char* memory, int newWidth, int newHeight)
{
    // Frees owned pixels first; the lent memory must hold packed four-byte rows and outlive its
    // use here.
    store.reset();
    pixels = memory;
    width = memory ? newWidth : 0;
    height = memory ? newHeight : 0;
    pixelBits = PIXEL_BITS_32;
}

unsigned char* CSurface::GetRow(int y)
{
    if (!pixels || pixelBits < PIXEL_BITS_8 || pixelBits > PIXEL_BITS_32)
        return nullptr;
    // y is not checked against the height, so callers must stay within 0 to height - 1.
    return pixels + static_cast<size_t>(y) * GetPitch();
}

int CSurface::GetPixel(const IPoint& point)
{
    const unsigned char* row = GetRow(point.GetY());
    if (!row)
        return -1;
    const int bytes = GetBytesPerPixel();
    unsigned int value = 0;
    const unsigned char* p = row + static_cast<size_t>(point.GetX()) * bytes;
    // The lowest byte comes first: bytes 10 20 30 FF (hex) give 0xFF302010. Fill writes in the
    // same order, so a filled value reads back unchanged.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<unsigned int>(p[i]) << (8 * i);
    return static_cast<int>(value);
}

void CSurface::Fill(int value)
{
    if (!GetRow(0))
        return;
    if (pixelBits == PIXEL_BITS_8) {
        for (int y = 0; y < height; ++y)
            std::memset(GetRow(y), value & 0xFF, static_cast<size_t>(width));
        return;
    }
    const unsigned int v = static_cast<unsigned int>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    for (int y = 0; y < height; ++y) {
        unsigned char* row = GetRow(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(row + x * 4, bytes, 4);
    }
}

void CSurface::Clear()
{
    if (!GetRow(0))
        return;
    for (int y = 0; y < height; ++y)
        std::memset(GetRow(y), 0, static_cast<size_t>(GetPitch()));
}

} // namespace taliven
