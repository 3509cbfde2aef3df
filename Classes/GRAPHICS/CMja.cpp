/*
 * Plays a file of JPEG frames into a surface against a millisecond clock. Open reads the header,
 * has Index record where each frame lies, and shows frame 0; Update then works out which frame is
 * due and passes it to ShowFrame, which decodes through DecodeFrame. The bool results of Open,
 * Index, ShowFrame and DecodeFrame are true on failure, whereas Update returns true when it has
 * moved to another frame.
 */
#include "GRAPHICS/CMja.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "GRAPHICS/CJpg.h"
#include "app/CTimer.h"
#include "base/ByteOrder.h"

namespace taliven {
namespace {

// True on a short read, which leaves out untouched, so calls can be chained with || in the
// conditions below.
bool ReadU32(CFile& file, uint32_t& out)
{
    unsigned char bytes[4];
    if (file.Read(bytes, 4) != 4) {
        return true;
    }
    out = LittleEndian32(bytes);
    return false;
}

} // namespace

CMja::CMja() : decoder(std::make_shared<CJpg>()) {}

CMja::~CMja() = default;

bool CMja::Open(ISurface* newTarget, std::shared_ptr<CFile> newFile, bool newLoop)
{
    // State is reset before anything is checked, so a refused Open leaves the player stopped and
    // without frames.
    target = newTarget;
    file = std::move(newFile);
    loop = newLoop;
    started = false;
    playing = false;
    frames.clear();
    shownFrame = -1;
    frameWidth = frameHeight = 0;
    if (!target || !file) {
        return true;
    }
    unsigned char head[4];
    uint32_t rate = 0;
    if (file->Read(head, 4) != 4 || head[0] != 'M' || head[1] != 'J' || head[2] != 'A' || ReadU32(*file, rate) ||
        rate == 0) {
        return true;
    }
    flags = head[3];
    // A rate of 25 gives 40 ms per frame; the zero rate refused above would have divided by zero.
    frameDuration = 1000.0f / static_cast<float>(rate);
    if (Index() || ShowFrame(0)) {
        frames.clear();
        return true;
    }
    // Read only after ShowFrame, since the target holds the size of frame 0 from then on.
    frameWidth = target->GetWidth();
    frameHeight = target->GetHeight();
    playing = true;
    return false;
}

bool CMja::Index()
{
    // Every size is checked against the bytes the file holds before it is trusted, so a short file
    // cannot make the buffers below large.
    const long long fileSize = file->GetSize();
    long long position = file->Tell();
    uint32_t largestFrame = 0;
    uint32_t largestAlpha = 0;
    while (position >= 0 && fileSize - position >= 4) {
        CFrame frame;
        uint32_t size = 0;
        if (file->Seek(static_cast<int32_t>(position), 0) != 0 || ReadU32(*file, size) ||
            size > fileSize - (position + 4)) {
            break;
        }
        // Skips the size field: with the field at 8 and a size of 100, the JPEG starts at 12 and
        // the next field is at 112.
        frame.offset = static_cast<uint32_t>(position + 4);
        frame.size = size;
        position = frame.offset + static_cast<long long>(size);
        if (HasAlpha()) {
            uint32_t alphaSize = 0;
            if (fileSize - position < 4 || file->Seek(static_cast<int32_t>(position), 0) != 0 ||
                ReadU32(*file, alphaSize) || alphaSize > fileSize - (position + 4)) {
                // Leaves before push_back, so a frame whose alpha is cut short is dropped whole.
                break;
            }
            frame.alphaSize = alphaSize;
            position += 4 + static_cast<long long>(alphaSize);
        }
        largestFrame = std::max(largestFrame, frame.size);
        largestAlpha = std::max(largestAlpha, frame.alphaSize);
        frames.push_back(frame);
    }
    if (frames.empty()) {
        return true;
    }
    // The buffers fit the largest sizes indexed, which lets DecodeFrame read any frame without a
    // bounds check of its own.
    frameBuffer.reset(new (std::nothrow) unsigned char[std::max<uint32_t>(largestFrame, 1)]);
    alphaBuffer.reset(largestAlpha ? new (std::nothrow) unsigned char[largestAlpha] : nullptr);
    return !frameBuffer || (largestAlpha && !alphaBuffer);
}

bool CMja::DecodeFrame(int index, ISurface& surface)
{
    if (index < 0 || index >= GetFrameCount() || !file) {
        return true;
    }
    const CFrame& frame = frames[static_cast<size_t>(index)];
    if (file->Seek(static_cast<int32_t>(frame.offset), 0) != 0 ||
        file->Read(frameBuffer.get(), frame.size) != static_cast<int>(frame.size)) {
        return true;
    }
    // Covers files without alpha and also a frame whose alpha size field is 0.
    if (frame.alphaSize == 0) {
        return decoder->Decode(&surface, frameBuffer.get(), static_cast<int>(frame.size), nullptr, 0);
    }
    // The extra 4 steps over the alpha's size field, which follows the colour JPEG directly.
    if (file->Seek(static_cast<int32_t>(frame.offset + frame.size + 4), 0) != 0 ||
        file->Read(alphaBuffer.get(), frame.alphaSize) != static_cast<int>(frame.alphaSize)) {
        return true;
    }
    return decoder->Decode(&surface, frameBuffer.get(), static_cast<int>(frame.size), alphaBuffer.get(),
                           static_cast<int>(frame.alphaSize));
}

bool CMja::ShowFrame(int index)
{
    // Checked before shownFrame changes, so a bad index does not disturb the record of what is
    // shown.
    if (!target || index < 0 || index >= GetFrameCount()) {
        return true;
    }
    // A frame that fails leaves the target as the decoder left it; it is not tried again.
    shownFrame = index;
    return DecodeFrame(index, *target);
}

bool CMja::Update()
{
    return Update(GetTimer()->GetTime());
}

bool CMja::Update(uint32_t now)
{
    if (!playing) {
        return false;
    }
    // Open has already shown frame 0, so the first call only sets the time origin.
    if (!started) {
        started = true;
        startTime = now;
        return false;
    }
    const int last = GetFrameCount() - 1;
    // At 40 ms per frame, 130 ms gives floor(3.25) = 3, so a late call skips frames instead of
    // falling behind. The unsigned subtraction stays right when the timer wraps.
    const double due = std::floor(static_cast<double>(now - startTime) / frameDuration);
    // Compared as a double before the cast, so a long pause lands on the last frame.
    int index = due < last ? static_cast<int>(due) : last;
    if (index == last) {
        if (loop) {
            startTime = now;
        } else {
            playing = false;
        }
    }
    if (index == shownFrame) {
        return false;
    }
    ShowFrame(index);
    return true;
}

} // namespace taliven
