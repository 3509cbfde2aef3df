#pragma once

#include <memory>
#include <string>

#include "GRAPHICS/CSurface.h"
#include "platform/gl/Gl.h"

namespace taliven {

class CDxRenderer;

// A surface of the device renderer, its pixels in a texture of the renderer's device.
// - An ordinary surface keeps its rows in memory as well: rows handed out by GetRow between Lock and
//   Unlock count as written and go up to the texture, those rows only, when a draw next needs it.
//   A writer reaches each row it writes through GetRow, or calls OnPixelsWritten when it filled
//   them all (stepping a pointer from one row to the next).
// - A render target (Init flags bit 0) keeps its pixels on the device; rows asked for while locked
//   are read back first (one read of the whole texture) and the rows handed out go back before the
//   next draw. After a device reset its pixels are lost: the renderer's reset callbacks make it anew.
// - Anything the device draws into the texture makes the rows in memory stale until read back.
// - Without a device (none made, or lost) the rows still serve; the texture follows later.
class CDxSurface : public CSurface {
public:
    // The surface keeps its renderer alive.
    explicit CDxSurface(std::shared_ptr<CDxRenderer> renderer);
    // A surface the renderer owns itself (its back buffer); it does not hold the renderer.
    explicit CDxSurface(CDxRenderer& owner);
    ~CDxSurface() override;

    // An ordinary surface larger than the device's texture limit keeps its rows only and never has
    // a texture; a render target that large is refused. A texture that cannot be made is recorded
    // in the error text and makes Init fail.
    bool Init(int width, int height, PIXEL_BITS bits, int flags) override;
    void Lock() override { ++locks; }
    void Unlock() override;
    // Null while not locked, without pixels, or for a row outside the surface.
    unsigned char* GetRow(int y) override;
    // Reads without counting the row as written; -1 while not locked or outside the surface.
    int GetPixel(const IPoint& point) override;
    // A render target is cleared on the device (locked or not); an ordinary surface fills its
    // locked rows.
    void Fill(int value) override;
    void Clear() override { Fill(0); }
    // A writer filled every row (through one row's pointer, perhaps): all of them go up.
    void OnPixelsWritten() override;

    virtual int GetTextureWidth() const { return width; }
    virtual int GetTextureHeight() const { return height; }

    bool IsRenderTarget() const { return (flags & 1) != 0; }
    CDxRenderer& GetRenderer() const { return *owner; }
    const std::string& GetErrorText() const { return errorText; }
    // Drops the texture; the rows in memory stay.
    void Release();
    // The texture holding every row written so far (made when missing); 0 when the device has
    // none to give or the surface is larger than a texture.
    gl::Texture PrepareTexture();
    // The same for a draw into it, after which the rows in memory are stale.
    gl::Texture PrepareTarget();
    // Row y as the pixels stand, for reading only (counts nothing as written). Between Lock and
    // Unlock only.
    const unsigned char* PeekRow(int y);

private:
    bool Current();
    void MarkWritten(int first, int last);
    void ForgetWritten() { writtenTop = height, writtenBottom = -1; }
    bool Allocate();

    std::shared_ptr<CDxRenderer> renderer;
    CDxRenderer* owner;
    std::string errorText;
    gl::Texture texture = 0;
    // The device generation the texture belongs to, and the last one in which making it failed.
    unsigned textureGeneration = 0;
    unsigned failedGeneration = 0;
    bool failed = false;
    // The rows in memory hold the pixels (false after the device drew into the texture).
    bool rowsCurrent = true;
    int writtenTop = 0;
    int writtenBottom = -1;
    int locks = 0;
};

} // namespace taliven
