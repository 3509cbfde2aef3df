#pragma once

#include <memory>

#include "GRAPHICS/ISurface.h"

namespace taliven {

// Software surface: packed top-down rows in ordinary memory (pitch = width x bytes per pixel).
// Init refuses non-positive sizes, unknown formats and sizes above MaxByteSize.
class CSurface : public ISurface {
public:
    static constexpr long long MaxByteSize = 1LL << 30;

    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    ~CSurface() override = default;

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool Init(int width, int height, PIXEL_BITS bits, int flags) override;
    PIXEL_BITS GetPixelBits() const override { return pixelBits; }
    int GetBytesPerPixel() const override { return pixelBits == PIXEL_BITS_8 ? 1 : 4; }
    int GetPitch() const override { return width * GetBytesPerPixel(); }
    int GetByteSize() const override { return width * height * GetBytesPerPixel(); }
    void Lock() override {}
    void Unlock() override {}
    unsigned char* GetRow(int y) override;
    int GetPixel(const IPoint& point) override;
    void Fill(int value) override;
    void Clear() override;
    void OnPixelsWritten() override {}
    void Reserved() override {}

protected:
    // Lets a derived surface show memory it does not own (a present buffer); null drops it.
    void AttachPixels(unsigned char* memory, int width, int height);

    std::unique_ptr<unsigned char[]> store;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    PIXEL_BITS pixelBits = PIXEL_BITS_32;
    int flags = 0;
};

} // namespace taliven
