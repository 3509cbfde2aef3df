/*
 * Keeps a picture in two places, rows in memory and a device texture, and copies between them only
 * when one side is asked for. Writes through GetRow widen a range of written rows, which
 * PrepareTexture uploads before a draw. A draw into the surface goes through PrepareTarget, which
 * marks the rows stale, and Current reads them back at the next row access. The renderer's
 * generation number shows when a texture is gone and has to be made again.
 */
#include "GRAPHICS/Win32/CDxSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "GRAPHICS/Win32/CDxRenderer.h"

namespace taliven {

namespace {

gl::Format FormatOf(ISurface::PIXEL_BITS bits)
{
    // 24 and 32 bits share one format because Init gives both 4 bytes a pixel.
    return bits == ISurface::PIXEL_BITS_8 ? gl::Format::kGrey : gl::Format::kBgra;
}

} // namespace

// The parameter hides the member and has been moved from, so owner must be read through
// this->renderer; that works because renderer is declared, and so initialised, before owner.
CDxSurface::CDxSurface(std::shared_ptr<CDxRenderer> renderer) : renderer(std::move(renderer)), owner(this->renderer.get())
{
}

CDxSurface::CDxSurface(CDxRenderer& owner) : owner(&owner) {}

CDxSurface::~CDxSurface()
{
    Release();
    // The callbacks hold a bare pointer to this surface, so a later reset would call into a
    // destroyed object if they stayed.
    owner->RemoveResetCallbacks(this);
}

void CDxSurface::Release()
{
    gl::Device* device = owner->GetDevice();
    // A handle of an older generation went with its device state and is only forgotten; the
    // current device must not be asked to destroy it.
    if (texture && device && textureGeneration == owner->GetGeneration())
        device->DestroyTexture(texture);
    texture = 0;
}

bool CDxSurface::Allocate()
{
    if (pixels)
        return true;
    const size_t bytes = static_cast<size_t>(width) * height * GetBytesPerPixel();
    // The trailing parentheses zero the rows, which Init relies on to match a new texture. When
    // memory runs out the result is null rather than an exception.
    store.reset(new (std::nothrow) unsigned char[bytes]());
    pixels = store.get();
    return pixels != nullptr;
}

bool CDxSurface::Init(int newWidth, int newHeight, PIXEL_BITS bits, int newFlags)
{
    // The surface is emptied first, so every failing exit leaves it 0 by 0: GetRow then returns
    // null and PrepareTexture returns 0.
    Release();
    store.reset();
    pixels = nullptr;
    width = height = 0;
    pixelBits = bits;
    flags = newFlags;
    rowsCurrent = true;
    failed = false;
    ForgetWritten();
    // Registered again below when this is a render target made successfully.
    owner->RemoveResetCallbacks(this);
    if (bits != PIXEL_BITS_8 && bits != PIXEL_BITS_24 && bits != PIXEL_BITS_32)
        return true;
    if (newWidth <= 0 || newHeight <= 0)
        return true;
    const int bytesPerPixel = bits == PIXEL_BITS_8 ? 1 : 4;
    // The product is taken in 64 bits, since 65536 by 65536 would wrap to 0 in 32. Dividing the
    // limit instead of multiplying the area leaves the pixel size out of the product.
    if (static_cast<long long>(newWidth) * newHeight > MaxByteSize / bytesPerPixel)
        return true;
    gl::Device* device = owner->GetDevice();
    // Without a device there is no limit to test, so any size passes here; PrepareTexture tests it
    // again once a device exists.
    const bool fits = !device || owner->FitsTexture(newWidth, newHeight);
    // A picture larger than a texture keeps its rows only, which layers draw through the software
    // path; a render target must be one texture.
    if (!fits && (newFlags & 1) != 0) {
        errorText = CDxRenderer::FormatFailure(__FILE__, __LINE__, "taliven::CDxSurface::Init", gl::Result::kInvalidCall);
        return true;
    }
    width = newWidth;
    height = newHeight;
    // A render target's rows are made only when someone asks for them.
    if (!IsRenderTarget() && !Allocate()) {
        width = height = 0;
        return true;
    }
    // The new texture and the new rows are both zero, so nothing needs to go up yet. A lost
    // device makes it later.
    if (device && fits && !owner->IsDeviceLost()) {
        const gl::Result made = device->CreateTexture(width, height, FormatOf(bits), texture);
        if (made != gl::Result::kOk) {
            errorText = CDxRenderer::FormatFailure(__FILE__, __LINE__, "taliven::CDxSurface::Init", made);
            texture = 0;
            store.reset();
            pixels = nullptr;
            width = height = 0;
            return true;
        }
        textureGeneration = owner->GetGeneration();
    }
    if (IsRenderTarget()) {
        // The after-reset callback captures the arguments by value, because Init clears the size
        // members before it sets them again.
        owner->AddResetCallbacks(this, [this] { Release(); },
                                 [this, newWidth, newHeight, bits, newFlags] { Init(newWidth, newHeight, bits, newFlags); });
    }
    return false;
}

void CDxSurface::MarkWritten(int first, int last)
{
    // One range covers all written rows, including untouched ones between them: in an empty range
    // of a 480-row surface (480 to -1), rows 10 and 40 give 10 to 40, so 31 rows go up.
    writtenTop = std::min(writtenTop, first);
    writtenBottom = std::max(writtenBottom, last);
}

gl::Texture CDxSurface::PrepareTexture()
{
    gl::Device* device = owner->GetDevice();
    if (width <= 0 || height <= 0 || !device || owner->IsDeviceLost() || !owner->FitsTexture(width, height))
        return 0;
    const unsigned generation = owner->GetGeneration();
    if (texture && textureGeneration != generation) {
        // It went with the old context; the rows in memory make it again.
        texture = 0;
        failed = false;
    }
    if (!texture) {
        // A failed creation is not repeated at every draw; it is tried again after the generation
        // changes or Init runs.
        if (failed && failedGeneration == generation)
            return 0;
        const gl::Result made = device->CreateTexture(width, height, FormatOf(pixelBits), texture);
        if (made != gl::Result::kOk) {
            errorText = CDxRenderer::FormatFailure(__FILE__, __LINE__, "taliven::CDxSurface::Init", made);
            texture = 0;
            failed = true;
            failedGeneration = generation;
            return 0;
        }
        textureGeneration = generation;
        // A new texture holds none of the picture, so all rows must go up, but stale rows are not
        // sent. With no rows in memory there is nothing to send.
        if (pixels && rowsCurrent)
            MarkWritten(0, height - 1);
        else if (!pixels)
            ForgetWritten();
    }
    // An empty range has its bottom above its top and is skipped. Rows 10 to 12 send 3 rows,
    // starting 10 pitches into the memory.
    if (writtenBottom >= writtenTop && pixels) {
        const gl::Result sent = device->Upload(texture, writtenTop, writtenBottom - writtenTop + 1,
                                               pixels + static_cast<size_t>(writtenTop) * GetPitch(), GetPitch());
        if (sent != gl::Result::kOk)
            errorText = CDxRenderer::FormatFailure(__FILE__, __LINE__, "taliven::CDxSurface::PrepareTexture", sent);
    }
    ForgetWritten();
    return texture;
}

gl::Texture CDxSurface::PrepareTarget()
{
    // Pending rows go up before the rows are marked stale, so the draw lands on top of them.
    const gl::Texture target = PrepareTexture();
    if (target)
        rowsCurrent = false;
    return target;
}

bool CDxSurface::Current()
{
    // A render target gets its rows here at first access. If the device has not drawn yet, these
    // zero rows already equal the zero texture and no read is needed.
    if (width <= 0 || height <= 0 || !Allocate())
        return false;
    if (rowsCurrent)
        return true;
    gl::Device* device = owner->GetDevice();
    // Asks PrepareTexture rather than using the stored handle, which may belong to an older
    // generation.
    const gl::Texture source = PrepareTexture();
    if (source && device) {
        const gl::Result read = device->Read(source, 0, height, pixels, GetPitch());
        if (read != gl::Result::kOk)
            errorText = CDxRenderer::FormatFailure(__FILE__, __LINE__, "taliven::CDxSurface::Lock", read);
    }
    rowsCurrent = true;
    return true;
}

unsigned char* CDxSurface::GetRow(int y)
{
    if (locks <= 0 || y < 0 || y >= height || !Current())
        return nullptr;
    // The row counts as written when it is handed out, before the caller changes it. A draw in
    // between uploads it and clears the mark, so a caller who writes after a draw must fetch the
    // row again.
    MarkWritten(y, y);
    return pixels + static_cast<size_t>(y) * GetPitch();
}

const unsigned char* CDxSurface::PeekRow(int y)
{
    if (locks <= 0 || y < 0 || y >= height || !Current())
        return nullptr;
    return pixels + static_cast<size_t>(y) * GetPitch();
}

int CDxSurface::GetPixel(const IPoint& point)
{
    const int x = point.GetX();
    const unsigned char* row = PeekRow(point.GetY());
    if (!row || x < 0 || x >= width)
        return -1;
    const int bytes = GetBytesPerPixel();
    unsigned int value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<unsigned int>(row[static_cast<size_t>(x) * bytes + i]) << (8 * i);
    return static_cast<int>(value);
}

void CDxSurface::OnPixelsWritten()
{
    // If the device has drawn since, the rows are stale, and marking them would send an old
    // picture over the new one.
    if (pixels && rowsCurrent)
        MarkWritten(0, height - 1);
}

void CDxSurface::Unlock()
{
    // Locks nest; a surplus Unlock does not take the count below zero.
    if (locks > 0)
        --locks;
}

void CDxSurface::Fill(int value)
{
    if (!IsRenderTarget()) {
        CSurface::Fill(value);
        return;
    }
    // Rows written before are overwritten, so they need not go up first.
    ForgetWritten();
    gl::Device* device = owner->GetDevice();
    // PrepareTarget also marks the rows stale, so the next row access reads the cleared picture
    // back.
    const gl::Texture target = device ? PrepareTarget() : 0;
    if (target)
        device->Clear(target, static_cast<std::uint32_t>(value));
}

} // namespace taliven
