extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/video/PictureScaler.h"

namespace taliven::video {

// Draws decoded pictures into a B, G, R, X target through libswscale. Draw clips the placement to
// the target, blacks out what lies outside it, lets Scale fill the whole placement in the scratch
// buffer, and copies the visible part across. The scaler context and the scratch buffer are
// members, so later pictures reuse them, and the context is released here.
PictureScaler::~PictureScaler()
{
    sws_freeContext(scaler);
}

bool PictureScaler::Scale(const AVFrame& frame, unsigned char* target, int pitch, int width, int height)
{
    // The cached call hands back the same context while sizes and formats stay the same, and
    // otherwise frees it and builds a new one, so the member must take the result.
    scaler = sws_getCachedContext(scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                  height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return true;
    // Pictures of HD size without a stated colour space are taken as BT.709, as players do.
    int space = SWS_CS_DEFAULT;
    if (frame.colorspace == AVCOL_SPC_BT709 || (frame.colorspace == AVCOL_SPC_UNSPECIFIED && frame.height >= 720))
        space = SWS_CS_ITU709;
    else if (frame.colorspace == AVCOL_SPC_BT2020_NCL || frame.colorspace == AVCOL_SPC_BT2020_CL)
        space = SWS_CS_BT2020;
    const int range = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (space != colourSpace || range != colourRange) {
        int* inverse = nullptr;
        int* table = nullptr;
        int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                     &saturation) >= 0) {
            // Formats that are not YUV refuse colour-space details; they need none.
            sws_setColorspaceDetails(scaler, sws_getCoefficients(space), range, table, 1, brightness, contrast,
                                     saturation);
        }
        colourSpace = space;
        colourRange = range;
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    // sws_scale returns the number of rows written, so anything but the full height, a negative
    // error included, counts as failure.
    return sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides) != height;
}

void PictureScaler::Draw(const AVFrame* picture, unsigned char* pixels, int width, int height, int pitch,
                         const Placement& placement)
{
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 4)
        return;
    // Clipping is done in 64 bits because left + width may pass the range of int. With left -10,
    // width 100 and a target 80 wide, the visible columns are 0 to 80.
    const int64_t left = std::max<int64_t>(placement.left, 0);
    const int64_t top = std::max<int64_t>(placement.top, 0);
    const int64_t right = std::min<int64_t>(int64_t(placement.left) + placement.width, width);
    const int64_t bottom = std::min<int64_t>(int64_t(placement.top) + placement.height, height);
    const bool shown = picture && placement.width > 0 && placement.height > 0 && left < right && top < bottom;
    if (!shown) {
        for (int y = 0; y < height; ++y)
            std::memset(pixels + size_t(y) * pitch, 0, size_t(width) * 4);
        return;
    }
    for (int64_t y = 0; y < height; ++y) {
        unsigned char* row = pixels + size_t(y) * pitch;
        if (y < top || y >= bottom) {
            std::memset(row, 0, size_t(width) * 4);
        } else {
            std::memset(row, 0, size_t(left) * 4);
            std::memset(row + right * 4, 0, size_t(width - right) * 4);
        }
    }
    // The scaler writes whole blocks of pixels past a row's end (or leaves the last ones out
    // when the row has no room), so it writes into a padded picture of its own.
    const int64_t stride = (int64_t(placement.width) * 4 + 127) / 64 * 64;
    const int64_t bytes = stride * (int64_t(placement.height) + 1);
    bool failed = bytes > (int64_t(1) << 30);
    if (!failed && scratch.size() < static_cast<size_t>(bytes)) {
        try {
            scratch.resize(static_cast<size_t>(bytes));
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    if (!failed)
        failed = Scale(*picture, scratch.data(), static_cast<int>(stride), placement.width, placement.height);
    for (int64_t y = top; y < bottom && !failed; ++y) {
        // A placement that starts left of or above the target skips its hidden part: with left
        // -10, copying starts 10 pixels into each scratch row.
        const unsigned char* from = scratch.data() + size_t(y - placement.top) * stride + size_t(left - placement.left) * 4;
        std::memcpy(pixels + size_t(y) * pitch + size_t(left) * 4, from, size_t(right - left) * 4);
    }
    // The first loop blacked out only the margins, so after a failure the visible part still holds
    // old pixels and is cleared here.
    if (failed) {
        for (int64_t y = top; y < bottom; ++y)
            std::memset(pixels + size_t(y) * pitch + size_t(left) * 4, 0, size_t(right - left) * 4);
    }
}

} // namespace taliven::video
