#pragma once

#include "base/IPoint.h"
#include "base/ISize.h"

namespace taliven {

// A pixel surface. Rows are addressable only between Lock and Unlock; four-byte pixels are stored
// B, G, R, A (the fourth byte ignored for PIXEL_BITS_24).
class ISurface : public ISize {
public:
    // Any int may arrive from a file or a tag; only these three are valid.
    enum PIXEL_BITS : int {
        PIXEL_BITS_8 = 0,
        PIXEL_BITS_24 = 1,
        PIXEL_BITS_32 = 2,
    };

    ~ISurface() override = default;

    int GetWidth() const override = 0;
    int GetHeight() const override = 0;
    // (Re)allocates the pixel store; false on success. On failure the surface has no pixels.
    // Flags bit 0 asks for a render target (only device surfaces act on it).
    virtual bool Init(int width, int height, PIXEL_BITS bits, int flags) = 0;
    virtual PIXEL_BITS GetPixelBits() const = 0;
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;
    // width x height x bytes per pixel: the figure the surface cache budgets with.
    virtual int GetByteSize() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // First byte of row y, null when the surface has no pixels. y must lie in 0..height-1.
    virtual unsigned char* GetRow(int y) = 0;
    // The pixel's bytes as a little-endian value (0xAARRGGBB, or 0xvv); -1 without pixels.
    virtual int GetPixel(const IPoint& point) = 0;
    virtual void Fill(int value) = 0;
    virtual void Clear() = 0;
    // Called by writers after the last row was filled.
    virtual void OnPixelsWritten() = 0;
    virtual void Reserved() = 0;
};

} // namespace taliven
