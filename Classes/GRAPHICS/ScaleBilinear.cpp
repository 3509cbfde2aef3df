/*
 * Scales a rectangle of one four-byte-pixel surface into another with bilinear filtering. A strong
 * reduction first goes through a temporary surface of half the size, by recursion, until the
 * remaining step is at most 2:1. The final pass walks the destination pixels, keeps the source
 * position in fixed point and mixes the four neighbouring source pixels. Both surfaces stay locked
 * for the whole of that pass.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CSurface.h"

namespace taliven {
namespace {

// Float to int as the scaler's fixed-point set-up needs it, without undefined conversions.
long long ToFixed(double v)
{
    // Only NaN differs from itself; it becomes 0.
    if (!(v == v))
        return 0;
    // Casting a double beyond the range of long long is undefined, so the value is clamped first.
    return static_cast<long long>(std::clamp(v, -9.0e15, 9.0e15));
}

// Weighs b by f/256, with f in 0..255: a = 100, b = 200, f = 128 gives 150. At f = 255 the result
// is 199, just short of b.
unsigned char Mix(int a, int b, int f)
{
    return static_cast<unsigned char>(a + ((b - a) * f >> 8));
}

} // namespace

void ScaleBilinear(float sourceX, float sourceY, float sourceWidth, float sourceHeight, float destinationX,
                   float destinationY, int destinationWidth, int destinationHeight, ISurface& source,
                   ISurface& destination)
{
    // Written as a negated comparison so that NaN sizes are turned away too.
    if (!(sourceWidth > 0) || !(sourceHeight > 0) || destinationWidth < 1 || destinationHeight < 1)
        return;
    if (source.GetBytesPerPixel() != 4 || destination.GetBytesPerPixel() != 4)
        return;
    // One axis below one half is enough to halve both. Going from 1000 to 200 wide passes through
    // 500 and 250, and the last pass then scales by 0.8.
    if (destinationWidth / sourceWidth < 0.5f || destinationHeight / sourceHeight < 0.5f) {
        // Halve first, so that every bilinear pass reduces by at most 2:1.
        const double halfW = std::ceil(sourceWidth / 2.0), halfH = std::ceil(sourceHeight / 2.0);
        // Keeps the casts to int below within range.
        if (halfW > 1 << 30 || halfH > 1 << 30)
            return;
        CSurface half;
        // Init answers true on failure; the destination is then left untouched.
        if (half.Init(static_cast<int>(halfW), static_cast<int>(halfH), source.GetPixelBits(), 0))
            return;
        ScaleBilinear(sourceX, sourceY, sourceWidth, sourceHeight, 0, 0, half.GetWidth(), half.GetHeight(), source,
                      half);
        ScaleBilinear(0, 0, static_cast<float>(half.GetWidth()), static_cast<float>(half.GetHeight()), destinationX,
                      destinationY, destinationWidth, destinationHeight, half, destination);
        return;
    }

    // Source distance per destination pixel, with the whole pixel above bit 16. Stretching 100
    // pixels to 200 gives a step of 32767; from a start of 0, column 3 stands at 98301, which is
    // pixel 1 with weight 127.
    const long long stepX = ToFixed(sourceWidth * 65535.0f / destinationWidth);
    const long long stepY = ToFixed(sourceHeight * 65535.0f / destinationHeight);
    const long long startX = ToFixed(static_cast<double>(static_cast<float>(stepX) * destinationX + sourceX * 65535.0f));
    const long long startY = ToFixed(static_cast<double>(static_cast<float>(stepY) * destinationY + sourceY * 65535.0f));
    const long long firstRow = ToFixed(destinationY), firstColumn = ToFixed(destinationX);

    source.Lock();
    destination.Lock();
    const int srcW = source.GetWidth(), srcH = source.GetHeight();
    const int dstW = destination.GetWidth(), dstH = destination.GetHeight();
    // A surface without pixels skips the loops but still reaches the Unlock calls.
    if (srcW > 0 && srcH > 0 && source.GetRow(0) && destination.GetRow(0)) {
        long long Y = startY;
        // Y advances in the loop header, so rows skipped outside the destination still move the
        // source position along.
        for (int i = 0; i < destinationHeight; ++i, Y += stepY) {
            const long long row = firstRow + i;
            if (row < 0 || row >= dstH)
                continue;
            // Samples are kept inside the source surface, whatever the rectangle's origin.
            const int upper = static_cast<int>(std::clamp<long long>(Y >> 16, 0, srcH - 1));
            // On the last source row both samples come from the same row, which avoids reading
            // past the end.
            const int lower = std::min(upper + 1, srcH - 1);
            const int fy = static_cast<int>((Y >> 8) & 0xFF);
            const unsigned char* up = source.GetRow(upper);
            const unsigned char* low = source.GetRow(lower);
            unsigned char* out = destination.GetRow(static_cast<int>(row));
            long long X = startX;
            for (int j = 0; j < destinationWidth; ++j, X += stepX) {
                const long long column = firstColumn + j;
                if (column < 0 || column >= dstW)
                    continue;
                const int left = static_cast<int>(std::clamp<long long>(X >> 16, 0, srcW - 1));
                const int right = std::min(left + 1, srcW - 1);
                const int fx = static_cast<int>((X >> 8) & 0xFF);
                const unsigned char* e = up + left * 4;
                const unsigned char* f = up + right * 4;
                const unsigned char* g = low + left * 4;
                const unsigned char* h = low + right * 4;
                unsigned char* p = out + column * 4;
                // The fourth byte is mixed like the colours: first across each row by fx, then
                // between the rows by fy.
                for (int c = 0; c < 4; ++c) {
                    const int top = Mix(e[c], f[c], fx);
                    const int bottom = Mix(g[c], h[c], fx);
                    p[c] = Mix(top, bottom, fy);
                }
            }
        }
    }
    destination.Unlock();
    source.Unlock();
}

} // namespace taliven
