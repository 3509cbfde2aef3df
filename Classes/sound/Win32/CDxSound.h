#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/Audio.h"
#include "sound/ISoundPlayer.h"

namespace taliven {

// A player on one voice of the sound device: either the whole sound in one buffer, or a ring of
// two halves refilled from the source as the play cursor leaves each half.
class CDxSound : public ISoundPlayer {
public:
    // Sources above this rate, and buffers above this size (a whole sound, or the two halves of a
    // ring), are refused at open: a header may claim any rate and length.
    static constexpr uint32_t kMaxSampleRate = 384000;
    static constexpr uint32_t kMaxBufferBytes = 256u << 20;

    // The window is kept as given and never used here. A null device means the process's
    // default sound device, taken at open.
    explicit CDxSound(void* window, std::shared_ptr<audio::Device> device = nullptr);
    ~CDxSound() override;
    CDxSound(const CDxSound&) = delete;
    CDxSound& operator=(const CDxSound&) = delete;

    bool Open(std::shared_ptr<ISound> sound, bool whole) override;
    void Close() override;
    void Update() override;
    bool Play(bool loop) override;
    void Stop() override;
    int IsPlaying() override { return state; }
    int GetVolume() override { return volume; }
    FinishCallback GetFinishCallback() override { return finishCallback; }
    void SetVolume(int volume) override;
    void SetFinishCallback(FinishCallback callback) override { finishCallback = std::move(callback); }
    void ClearFinishCallback() override { finishCallback = nullptr; }

    // Open with halves of bufferMs milliseconds each when streaming. False on success.
    virtual bool OpenBuffer(std::shared_ptr<ISound> sound, bool whole, int bufferMs);

    // Attenuation in hundredths of a decibel for a volume per mille: 2000 × log10(v / 1000),
    // truncated toward zero; 0 from 1000 up, -10000 from 0 down.
    static int ToAttenuation(int volume);

private:
    struct CFormat {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
    };

    // Locks the secondary buffer, restoring a lost one and trying once more. False on success.
    bool LockBuffer(uint32_t offset, uint32_t bytes, uint8_t** data);
    void FillSilence(uint8_t* data, uint32_t bytes) const;
    void UpdateStreaming();
    // Fills `bytes` bytes from a looped source at its start, as rewinding and reading until they
    // are full would, and leaves the source where those reads would have: a loop shorter than the
    // block is read twice at most and copied. Answers the bytes filled, fewer when a read
    // delivered nothing.
    uint32_t FillLooped(uint8_t* data, uint32_t bytes);
    // Decodes a slice of the next half ahead of its refill, so that no single frame pays for a
    // whole second of decoding.
    void ReadAhead();
    // Reads the next half: the bytes read ahead, then the rest from the source. Answers the count
    // as one read of `halfSize` bytes would have; `lost` tells that a read answered -1.
    int ReadHalf(uint8_t* half, bool& lost);

    [[maybe_unused]] void* window;
    std::shared_ptr<audio::Device> device;
    std::shared_ptr<audio::Device> directSound;
    std::unique_ptr<audio::Voice> secondaryBuffer;
    CFormat format;
    uint32_t halfSize = 0;
    int state = 0;
    int volume = 1000;
    FinishCallback finishCallback;
    std::shared_ptr<ISound> sound;
    bool whole = false;
    bool nextHalf = false;
    int silenceCountdown = 0;
    std::vector<uint8_t> ahead;
    uint32_t aheadSize = 0;
    // The source gave a short read while reading ahead: the half ends there.
    bool aheadShort = false;
    // A looped source was rewound after a short read ahead and has delivered nothing since.
    bool aheadRewound = false;
    // A read ahead answered -1: the source holds no stream.
    bool aheadLost = false;
};

} // namespace taliven
