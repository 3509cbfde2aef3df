#pragma once
#include <algorithm>
#include <cstring>
#include <string>

#include "sound/ISound.h"

namespace soundtest {

// PCM bytes held in memory; after `readsBeforeLoss` reads it answers -1 like a source whose
// stream is gone.
class MemorySound : public taliven::ISound {
public:
    MemorySound(std::string pcm, uint32_t rate, uint16_t channels, uint16_t bits)
        : data(std::move(pcm)), sampleRate(rate), channelCount(channels), bitsPerSample(bits) {}
    bool Open(std::shared_ptr<taliven::CFile>) override { return false; }
    int Read(void* buffer, int bytes) override
    {
        if (readsBeforeLoss >= 0 && reads++ >= readsBeforeLoss)
            return -1;
        const size_t n = std::min(size_t(std::max(bytes, 0)), data.size() - position);
        std::memcpy(buffer, data.data() + position, n);
        position += n;
        return int(n);
    }
    void Rewind() override
    {
        position = 0;
        ++rewinds;
    }
    uint32_t GetSampleRate() override { return sampleRate; }
    uint16_t GetBitsPerSample() override { return bitsPerSample; }
    uint16_t GetChannels() override { return channelCount; }
    uint32_t GetLength() override { return uint32_t(data.size()); }

    std::string data;
    size_t position = 0;
    int rewinds = 0;
    int readsBeforeLoss = -1;
    int reads = 0;

private:
    uint32_t sampleRate;
    uint16_t channelCount;
    uint16_t bitsPerSample;
};

// 8-bit unsigned bytes 1, 2, ... 250, 1, 2, ... (never the silence byte 0x80 twice in a row).
inline std::string Pattern8(size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = char(1 + i % 250);
    return out;
}

// What the device outputs for an 8-bit sample at full volume.
inline int16_t Output8(uint8_t sample)
{
    return int16_t((int(sample) - 128) * 256);
}

} // namespace soundtest
