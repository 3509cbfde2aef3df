/*
 * Composes quads into byte-array textures with integer arithmetic and plays the part of a device
 * that can be lost. Draw clips the quad and, for each target pixel left, has QuadShader sample the
 * source and blend the result over what is there. Transfers, clears, draws and presents look their
 * textures up by handle and do nothing to them while the device is lost; a successful Reset
 * empties the map and ends the loss. FakeDevices routes CreateDevice here for as long as it lives.
 */
#include "platform/gl/FakeGl.h"

#include "platform/gl/GlRows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace taliven::gl {

namespace {

using Bytes4 = std::array<int, 4>;

// The fragment program of the GL driver, pixel by pixel (channels in memory order B, G, R, A).
class QuadShader {
public:
    // Keeps references to the quad and the image, so both must outlive the shader; Draw holds them
    // for the whole loop.
    QuadShader(const Quad& q, const std::vector<unsigned char>& image, int imageWidth,
               const std::vector<unsigned char>* mask)
        : q(q), image(image), width(imageWidth), mask(mask)
    {
    }

    Bytes4 Sample(int i, int j) const
    {
        // Source positions are 16.16 fixed point: u = 0x18000 gives column 1 and, further down,
        // the fraction fx = 128. The right shift rounds down, so a slightly negative position
        // becomes -1 and falls outside instead of landing on texel 0.
        const int u = q.u + i * q.dudx + j * q.dudy;
        const int v = q.v + i * q.dvdx + j * q.dvdy;
        const int sx = u >> 16, sy = v >> 16;
        // The source rectangle includes its right and bottom edges. Outside it the sample is
        // transparent black, which a blend with source alpha skips, but kCopy writes and an opaque
        // kNormal paints as black.
        if (sx < q.left || sy < q.top || sx > q.right || sy > q.bottom)
            return {0, 0, 0, 0};
        // The last column and row have no neighbour inside the rectangle, so they are point
        // sampled even when filtering is on.
        if (!q.bilinear || sx == q.right || sy == q.bottom) {
            Bytes4 p = Texel(sx, sy);
            // The + 1 makes mask 255 keep the alpha exactly, while mask 0 still gives 0.
            if (mask)
                p[3] = p[3] * (Mask(sx, sy) + 1) >> 8;
            return p;
        }
        const int fx = (u >> 8) & 255, fy = (v >> 8) & 255;
        // The + 1 in each weight keeps a sample on a texel exact: fx = fy = 0 gives weights 256,
        // 1, 1, 1, and a weight of 1 shifts down to nothing. Four texels of 255 never add up to
        // more than 255.
        const int w00 = ((255 - fx) * (256 - fy) >> 8) + 1;
        const int w10 = (fx * (256 - fy) >> 8) + 1;
        const int w01 = ((255 - fx) * (fy + 1) >> 8) + 1;
        const int w11 = (fx * (fy + 1) >> 8) + 1;
        const Bytes4 p00 = Texel(sx, sy), p10 = Texel(sx + 1, sy), p01 = Texel(sx, sy + 1), p11 = Texel(sx + 1, sy + 1);
        Bytes4 p;
        for (int c = 0; c < 4; ++c)
            p[c] = (p00[c] * w00 >> 8) + (p10[c] * w10 >> 8) + (p01[c] * w01 >> 8) + (p11[c] * w11 >> 8);
        if (mask) {
            const int m = (Mask(sx, sy) * w00 >> 8) + (Mask(sx + 1, sy) * w10 >> 8) + (Mask(sx, sy + 1) * w01 >> 8) +
                          (Mask(sx + 1, sy + 1) * w11 >> 8);
            p[3] = p[3] * (m + 1) >> 8;
        }
        for (int& c : p)
            c &= 255;
        return p;
    }

    // The new destination pixel.
    Bytes4 Shade(const Bytes4& d, const Bytes4& s) const
    {
        // A copy replaces all four channels and ignores opacity; the other blends leave the
        // destination's alpha as it was.
        if (q.blend == Blend::kCopy)
            return s;
        Bytes4 r = d;
        const int a = s[3], o = std::clamp(q.opacity, 0, 255);
        // Full opacity has its own formulas because scaling by 255 and shifting by 8 loses a step:
        // 255 * 200 >> 8 is 199.
        const bool full = o == 255;
        if (q.blend == Blend::kColorKey) {
            // The key is compared with the sampled colour, blue in the low byte and alpha left
            // out. With filtering, a mix of key and other colours no longer matches and is drawn.
            const std::uint32_t rgb = static_cast<std::uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16));
            if (rgb != (q.colorKey & 0xFFFFFFu))
                for (int c = 0; c < 3; ++c)
                    r[c] = full ? s[c] : d[c] + (o * (s[c] - d[c]) >> 8);
            return r;
        }
        if (q.sourceAlpha && a == 0)
            return r;
        for (int c = 0; c < 3; ++c)
            r[c] = q.sourceAlpha ? WithAlpha(d[c], s[c], a, o, full) : Opaque(d[c], s[c], o, full);
        return r;
    }

private:
    Bytes4 Texel(int x, int y) const
    {
        const unsigned char* p = &image[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int Mask(int x, int y) const { return (*mask)[static_cast<size_t>(y) * width + x]; }
    // The clamp matters at the top end: d = t = 255 gives 510 - 254 = 256.
    static int Screen(int d, int t) { return std::min(d + t - (t * d >> 8), 255); }

    int WithAlpha(int d, int s, int a, int o, bool full) const
    {
        switch (q.blend) {
        case Blend::kNormal: return full ? d + ((s - d) * a >> 8) : d + ((o * (s - d) >> 8) * a >> 8);
        case Blend::kAdd: return std::min(full ? d + (s * a >> 8) : d + ((o * s >> 8) * a >> 8), 255);
        case Blend::kMultiply:
            // Alpha moves the factor from 255 towards the source. At full opacity d = 200, s =
            // 128, a = 255 gives the factor 255 - 126 = 129 and the result 100.
            return full ? d * (255 - ((255 - s) * a >> 8)) >> 8 : d * (255 - ((o * (255 - s) >> 8) * a >> 8)) >> 8;
        case Blend::kScreen: return Screen(d, full ? s * a >> 8 : (o * s >> 8) * a >> 8);
        default: return d;
        }
    }
    int Opaque(int d, int s, int o, bool full) const
    {
        switch (q.blend) {
        case Blend::kNormal: return full ? s : d + (o * (s - d) >> 8);
        case Blend::kAdd: return std::min(full ? d + s : d + (o * s >> 8), 255);
        case Blend::kMultiply: return full ? d * s >> 8 : d * (255 - (o * (255 - s) >> 8)) >> 8;
        case Blend::kScreen: return Screen(d, full ? s : o * s >> 8);
        default: return d;
        }
    }

    const Quad& q;
    const std::vector<unsigned char>& image;
    int width;
    const std::vector<unsigned char>* mask;
};

} // namespace

FakeDevice::Data* FakeDevice::Find(Texture texture)
{
    auto found = textures.find(texture);
    return found == textures.end() ? nullptr : &found->second;
}

const std::vector<unsigned char>* FakeDevice::Bytes(Texture texture) const
{
    auto found = textures.find(texture);
    return found == textures.end() ? nullptr : &found->second.bytes;
}

Result FakeDevice::CreateTexture(int width, int height, Format format, Texture& texture)
{
    // Cleared first, so a failed call leaves the caller with 0, a handle that is never given out.
    texture = 0;
    if (lost)
        return Result::kDeviceLost;
    if (textureFailure != Result::kOk)
        return textureFailure;
    if (width <= 0 || height <= 0 || width > maxTextureSize || height > maxTextureSize)
        return Result::kInvalidCall;
    Data data;
    data.width = width;
    data.height = height;
    data.format = format;
    data.bytes.assign(static_cast<size_t>(width) * height * data.BytesPerPixel(), 0);
    texture = next++;
    textures.emplace(texture, std::move(data));
    return Result::kOk;
}

void FakeDevice::DestroyTexture(Texture texture)
{
    // Ignored while lost, so the texture still counts until a Reset, and is still there after
    // Recover.
    if (!lost)
        textures.erase(texture);
}

Result FakeDevice::Upload(Texture texture, int y, int rows, const unsigned char* pixels, int pitch)
{
    return Transfer(texture, y, rows, pixels, pitch, uploadedRows, [pixels, pitch](unsigned char* row, int i, size_t bytes) {
        std::memcpy(row, pixels + static_cast<size_t>(i) * pitch, bytes);
    });
}

Result FakeDevice::Read(Texture texture, int y, int rows, unsigned char* pixels, int pitch)
{
    return Transfer(texture, y, rows, pixels, pitch, readRows, [pixels, pitch](unsigned char* row, int i, size_t bytes) {
        std::memcpy(pixels + static_cast<size_t>(i) * pitch, row, bytes);
    });
}

template <class Copy>
Result FakeDevice::Transfer(Texture texture, int y, int rows, const void* pixels, int pitch, int& counter,
                            const Copy& copy)
{
    // Loss is reported before the arguments are checked, so a bad handle on a lost device answers
    // kDeviceLost.
    if (lost)
        return Result::kDeviceLost;
    Data* data = Find(texture);
    if (!data || !FitsRows(data->width, data->height, data->BytesPerPixel(), y, rows, pixels, pitch))
        return Result::kInvalidCall;
    const size_t rowBytes = static_cast<size_t>(data->width) * data->BytesPerPixel();
    // y shifts only the texture side; the caller's buffer starts at its own row 0. In a kBgra
    // texture 4 wide, y = 2 and i = 1 reach byte 48.
    for (int i = 0; i < rows; ++i)
        copy(&data->bytes[(static_cast<size_t>(y) + i) * rowBytes], i, rowBytes);
    counter += rows;
    return Result::kOk;
}

void FakeDevice::Clear(Texture target, std::uint32_t value)
{
    Data* data = lost ? nullptr : Find(target);
    if (!data)
        return;
    if (data->format == Format::kGrey) {
        std::fill(data->bytes.begin(), data->bytes.end(), static_cast<unsigned char>(value));
        return;
    }
    // The low byte goes first in memory: 0x11223344 stores 44, 33, 22, 11. A grey texture takes
    // just the low byte.
    for (size_t i = 0; i < data->bytes.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            data->bytes[i + c] = static_cast<unsigned char>(value >> (8 * c));
}

void FakeDevice::Draw(Texture target, const Quad& quad)
{
    Data* out = lost ? nullptr : Find(target);
    Data* image = Find(quad.image);
    if (!out || !image || out->format != Format::kBgra || image->format != Format::kBgra)
        return;
    Data* maskData = Find(quad.mask);
    // A mask that is unknown, not grey or of another size is dropped and the quad drawn without
    // it; equal size lets image and mask share one index.
    const bool masked = maskData && maskData->format == Format::kGrey && maskData->width == image->width &&
                        maskData->height == image->height;
    Quad q = quad;
    // Clamping the inclusive source rectangle to the image keeps each texel read inside its bytes.
    q.left = std::max(q.left, 0);
    q.top = std::max(q.top, 0);
    q.right = std::min(q.right, image->width - 1);
    q.bottom = std::min(q.bottom, image->height - 1);
    const QuadShader shader(q, image->bytes, image->width, masked ? &maskData->bytes : nullptr);
    // Counts accepted quads, including those that clipping leaves without a pixel.
    ++draws;
    const int x0 = std::max(q.x, 0), y0 = std::max(q.y, 0);
    const int x1 = std::min(q.x + q.width, out->width), y1 = std::min(q.y + q.height, out->height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            unsigned char* p = &out->bytes[(static_cast<size_t>(y) * out->width + x) * 4];
            // Sampling steps are counted from the origin, not from the clipped corner, so clipping
            // does not shift the picture: originX = 10 and x = 12 give i = 2.
            const Bytes4 r = shader.Shade({p[0], p[1], p[2], p[3]}, shader.Sample(x - q.originX, y - q.originY));
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<unsigned char>(r[c]);
        }
}

Result FakeDevice::Present(Texture backBuffer)
{
    if (lost)
        return Result::kDeviceLost;
    Data* data = Find(backBuffer);
    if (!data)
        return Result::kInvalidCall;
    ++presents;
    presented = data->bytes;
    presentedWidth = data->width;
    presentedHeight = data->height;
    return Result::kOk;
}

Result FakeDevice::QueryStatus()
{
    // Queued answers neither change the lost state nor use up the countdown below.
    if (!statusAnswers.empty()) {
        const Result answer = statusAnswers.front();
        statusAnswers.pop_front();
        return answer;
    }
    if (!lost)
        return Result::kOk;
    if (lostAnswersLeft > 0) {
        --lostAnswersLeft;
        return Result::kDeviceLost;
    }
    return Result::kDeviceNotReset;
}

Result FakeDevice::Reset()
{
    // Attempts are counted, failed ones too. A failure keeps the textures and the loss; success
    // does not wait for the kDeviceLost countdown to run out.
    ++resets;
    if (resetFailure != Result::kOk)
        return resetFailure;
    textures.clear();
    lost = false;
    return Result::kOk;
}

void FakeDevice::Lose(int lostAnswers)
{
    lost = true;
    lostAnswersLeft = lostAnswers;
}

FakeDevices::FakeDevices()
{
    // The maker captures this object and reads its fields at each call, so a test can change
    // `failure` or the size limit between devices.
    UseDeviceMaker([this](WindowHandle, std::unique_ptr<Device>& device) {
        if (failure != Result::kOk)
            return failure;
        auto made = std::make_unique<FakeDevice>(maxTextureSize);
        // Taken before the move empties the pointer; it dangles once the device's owner destroys
        // it.
        last = made.get();
        ++this->made;
        device = std::move(made);
        return Result::kOk;
    });
}

FakeDevices::~FakeDevices()
{
    // Must run before the captured object is gone. It empties the maker rather than restoring an
    // earlier one, so CreateDevice goes back to SDL.
    UseDeviceMaker({});
}

} // namespace taliven::gl
