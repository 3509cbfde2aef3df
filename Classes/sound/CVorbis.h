#pragma once
#include <memory>

#include "sound/ISound.h"

namespace taliven {

// An Ogg Vorbis file held whole in memory and decoded on demand to 16-bit signed PCM.
class CVorbis : public ISound {
public:
    CVorbis();
    ~CVorbis() override;
    CVorbis(CVorbis&&) noexcept;
    CVorbis& operator=(CVorbis&&) noexcept;

    bool Open(std::shared_ptr<CFile> file) override;
    int Read(void* buffer, int bytes) override;
    void Rewind() override;
    uint32_t GetSampleRate() override { return sampleRate; }
    uint16_t GetBitsPerSample() override { return 16; }
    uint16_t GetChannels() override { return channels; }
    uint32_t GetLength() override { return length; }

private:
    // The compressed image with its read cursor and the decoder reading it. It stays at one
    // address for the decoder's life, since the decoder keeps pointers to it and into itself.
    class CStream;

    int Continue(uint8_t* buffer, int delivered, int asked);

    std::shared_ptr<CFile> file;
    std::unique_ptr<CStream> stream;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint32_t length = 0;
};

} // namespace taliven
