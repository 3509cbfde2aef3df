#pragma once
// Sound output: one device, many voices.
//
// - A voice is a ring of bytes in its source's own format: any sample rate, 1 or 2 channels,
//   8-bit unsigned or 16-, 24- or 32-bit signed little-endian samples. The device resamples,
//   mixes and clips every playing voice into its own output; nothing else converts.
// - Lock hands out `bytes` bytes at `offset` that never cross the end of the ring; the bytes
//   show the ring's current content and reach the ring only at Unlock, so a refill never races
//   the mixer. One lock at a time per voice.
// - Play starts from the current position, once (stopping at the end of the ring, position back
//   to 0) or looped. Stop keeps the position. The play cursor advances in real time while the
//   voice plays.
// - Volume is an attenuation in hundredths of a decibel, -10000 (silence) to 0 (full).
// - Every call answers Result::Ok or a failure; a lost voice (FakeDevice::LoseVoices) answers
//   Result::Lost to Lock and Play until Restore.
// - Voices are made and driven from one engine thread. Mixing runs on the device's own thread
//   (the SDL audio callback) under the device's lock; no engine code runs there.
// - A voice keeps its device alive. Destroying a voice silences it at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace taliven::audio {

enum class Result { Ok, Failed, Lost };

struct VoiceFormat {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    // Bytes of one sample of every channel; 0 for a format no voice can take.
    uint32_t FrameBytes() const;
};

class Device;
struct VoiceState;

class Voice {
public:
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    const VoiceFormat& GetFormat() const;
    // Size of the ring in bytes.
    uint32_t GetSize() const;

    // Fails when a lock is held, bytes is 0 or the range leaves the ring.
    Result Lock(uint32_t offset, uint32_t bytes, uint8_t** data);
    // Copies the locked bytes into the ring; fails when nothing is locked.
    Result Unlock();
    Result Play(bool loop);
    Result Stop();
    // Byte offset inside the ring, rounded down to a whole frame.
    Result SetCurrentPosition(uint32_t offset);
    Result GetCurrentPosition(uint32_t* playCursor);
    Result GetStatus(bool* playing);
    // Fails (volume unchanged) outside -10000 to 0.
    Result SetVolume(int hundredthsOfDecibel);
    Result Restore();

private:
    friend class Device;
    Voice(std::shared_ptr<Device> owner, std::unique_ptr<VoiceState> voiceState);

    std::shared_ptr<Device> device;
    std::unique_ptr<VoiceState> state;
    std::vector<uint8_t> staging;
    uint32_t lockOffset = 0;
    bool locked = false;
};

class Device : public std::enable_shared_from_this<Device> {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // A stopped voice with a ring of `bytes` bytes of silence at position 0, or null when the
    // format is unsupported, bytes is 0 or not whole frames, or the memory cannot be had.
    std::unique_ptr<Voice> CreateVoice(const VoiceFormat& format, uint32_t bytes);
    // Output frames per second (stereo, 16-bit).
    int GetRate() const { return rate; }
    // "fake", "null", or the SDL driver's name.
    virtual std::string GetName() const = 0;

protected:
    explicit Device(int outputRate);
    // Mixes `frames` stereo frames into out (or, when out is null, only advances the cursors).
    // Caller holds `lock`.
    void MixLocked(int16_t* out, uint32_t frames);
    // Brings the cursors up to date before a voice call reads or changes them. Caller holds `lock`.
    virtual void CatchUpLocked() {}

    std::mutex lock;
    std::vector<VoiceState*> voices;

private:
    friend class Voice;
    void Detach(VoiceState* voice);

    int rate;
    std::vector<float> accumulator;
};

// The process's sound device: the SDL audio device while any voice or caller holds it (opened on
// first use), or, when no SDL device opens, a null device that advances cursors in real time.
// Never null.
std::shared_ptr<Device> OpenDefaultDevice();

// A device that outputs nothing and advances cursors by the time `nowNanoseconds` reports (the
// steady clock when empty).
std::shared_ptr<Device> MakeNullDevice(std::function<uint64_t()> nowNanoseconds = {});

// A device whose cursors move only when a test steps it; it keeps what it mixed.
class FakeDevice : public Device {
public:
    explicit FakeDevice(int outputRate = 44100);
    std::string GetName() const override { return "fake"; }

    // Mixes `frames` output frames and appends them (interleaved left, right) to the output.
    void Step(uint32_t frames);
    // Advances the cursors by `frames` output frames without recording anything.
    void Skip(uint32_t frames);
    // Takes and clears the recorded output.
    std::vector<int16_t> TakeOutput();
    // Every existing voice reports itself lost until restored.
    void LoseVoices();

private:
    std::vector<int16_t> output;
};

} // namespace taliven::audio
