#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GRAPHICS/ISurface.h"
#include "base/CFile.h"

namespace taliven {

class CJpg;

// Player of ".mja" frame animations: "MJA", a flags byte (bit 0: every frame has a grey alpha
// JPEG), a little-endian u32 frame rate, then frames of a u32 size and a colour JPEG, each
// followed, with bit 0, by a u32 size and its alpha JPEG. Open indexes the file once; frames are
// read on demand into buffers sized once, at the largest frame, and decoded into the target
// surface (PIXEL_BITS_32 with alpha, PIXEL_BITS_24 without). The frame already in the target is
// not decoded again. The player reads the file only; the target stays its owner's.
class CMja {
public:
    struct CFrame {
        uint32_t offset = 0;    // of the colour JPEG's first byte
        uint32_t size = 0;      // of the colour JPEG
        uint32_t alphaSize = 0; // of the alpha JPEG that follows its own size field; 0 for none
    };

    CMja();
    virtual ~CMja();
    CMja(const CMja&) = delete;
    CMja& operator=(const CMja&) = delete;

    // Indexes the file from its current position and shows frame 0 in target; false on success.
    // Refused: no "MJA", a frame rate of 0, no frame, or a first frame that does not decode. A
    // frame whose sizes run past the end of the file ends the index (the frames before it play).
    virtual bool Open(ISurface* target, std::shared_ptr<CFile> file, bool loop);
    // Once per engine frame: shows the frame due at the process timer's time. The first call after
    // Open starts the clock. Without loop playing ends on the last frame, which stays shown; with
    // loop the clock starts again there. True when the target's pixels were written.
    virtual bool Update();
    bool Update(uint32_t now);
    virtual bool IsPlaying() const { return playing; }

    // Decodes frame index into the target, which then holds that frame; false on success.
    bool ShowFrame(int index);
    // Decodes frame index into any surface, leaving the target alone; false on success.
    bool DecodeFrame(int index, ISurface& surface);
    // Makes the next Update decode its frame even when it is the one shown (the target's pixels
    // were changed by someone else).
    void Invalidate() { shownFrame = -1; }

    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    const std::vector<CFrame>& GetFrames() const { return frames; }
    // Milliseconds per frame (1000 / frame rate).
    float GetFrameDuration() const { return frameDuration; }
    bool HasAlpha() const { return (flags & 1) != 0; }
    // The size of frame 0, as Open decoded it.
    int GetFrameWidth() const { return frameWidth; }
    int GetFrameHeight() const { return frameHeight; }
    // The frame the target holds; -1 before the first or after Invalidate.
    int GetShownFrame() const { return shownFrame; }

private:
    bool Index();

    std::shared_ptr<CJpg> decoder;
    ISurface* target = nullptr;
    std::shared_ptr<CFile> file;
    uint8_t flags = 0;
    std::vector<CFrame> frames;
    bool loop = false;
    bool started = false;
    bool playing = false;
    uint32_t startTime = 0;
    float frameDuration = 0.0f;
    std::unique_ptr<unsigned char[]> frameBuffer;
    std::unique_ptr<unsigned char[]> alphaBuffer;
    int shownFrame = -1;
    int frameWidth = 0;
    int frameHeight = 0;
};

} // namespace taliven
