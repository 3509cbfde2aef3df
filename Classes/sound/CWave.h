#pragma once
#include "sound/ISound.h"

namespace taliven {

// PCM samples of a RIFF wave file, read from the file as they are asked for.
class CWave : public ISound {
public:
    bool Open(std::shared_ptr<CFile> file) override;
    int Read(void* buffer, int bytes) override;
    void Rewind() override;
    uint32_t GetSampleRate() override { return sampleRate; }
    uint16_t GetBitsPerSample() override { return bitsPerSample; }
    uint16_t GetChannels() override { return channels; }
    uint32_t GetLength() override { return dataSize; }

private:
    // Answers the delivered count, plus what the "_b" file adds when this source continues.
    int Continue(uint8_t* buffer, int delivered, int asked);

    std::shared_ptr<CFile> file;
    bool opened = false;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t channels = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
    uint32_t readPosition = 0;
};

} // namespace taliven
