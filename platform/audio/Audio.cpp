/*
 * Mixes voices of differing formats and rates into 16-bit stereo, or moves only their cursors when
 * there is no output buffer. A Voice owns its VoiceState, and the Device keeps a raw pointer to it
 * from CreateVoice until Detach; the fields that change are touched under the device's lock. Voice
 * calls that depend on time run CatchUpLocked first, which on the null device turns elapsed clock
 * time into MixLocked calls without a buffer. MixLocked hands each playing voice to AdvanceVoice
 * for bare cursor movement, or to MixAny, which picks the sample decoder by format.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>

namespace taliven::audio {

struct VoiceState {
    VoiceFormat format;
    uint32_t frameBytes = 0;
    uint32_t frames = 0;
    std::vector<uint8_t> ring;
    // Play position in frames of the voice, 32.32 fixed point (the fraction drives resampling).
    uint64_t position = 0;
    float gain = 1.0f;
    bool playing = false;
    bool looping = false;
    bool lost = false;
};

uint32_t VoiceFormat::FrameBytes() const
{
    if (sampleRate == 0 || (channels != 1 && channels != 2))
        return 0;
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return 0;
    return channels * (bitsPerSample / 8u);
}

namespace {

template <int Bits>
inline float SampleAt(const uint8_t* p)
{
    if constexpr (Bits == 8) {
        // Unsigned samples centre on 128: 0 becomes -1.0, 128 becomes 0 and 255 about 0.992.
        return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    } else if constexpr (Bits == 16) {
        return static_cast<int16_t>(p[0] | (p[1] << 8)) * (1.0f / 32768.0f);
    } else if constexpr (Bits == 24) {
        // The three bytes go into the top of the word so that the sample's sign bit lands on bit
        // 31; the scale is then the same as for 32 bits.
        const uint32_t v = (uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24);
        return static_cast<int32_t>(v) * (1.0f / 2147483648.0f);
    } else {
        const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
            (uint32_t(p[3]) << 24);
        return static_cast<int32_t>(v) * (1.0f / 2147483648.0f);
    }
}

// Adds one voice, resampled by linear interpolation, into the stereo accumulator.
template <int Bits, int Channels>
void MixVoice(VoiceState& voice, float* acc, uint32_t frames, uint64_t step)
{
    constexpr int sampleBytes = Bits / 8;
    const uint8_t* ring = voice.ring.data();
    const uint32_t count = voice.frames;
    const uint32_t frameBytes = voice.frameBytes;
    const uint64_t end = uint64_t(count) << 32;
    const float gain = voice.gain;
    uint64_t pos = voice.position;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t index = static_cast<uint32_t>(pos >> 32);
        // Interpolation needs the following frame. At the last one a loop blends into frame 0,
        // while a single play holds the last frame, so the read stays inside the ring.
        const uint32_t next = index + 1 < count ? index + 1 : (voice.looping ? 0 : index);
        const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        const uint8_t* a = ring + size_t(index) * frameBytes;
        const uint8_t* b = ring + size_t(next) * frameBytes;
        const float l0 = SampleAt<Bits>(a);
        const float left = l0 + (SampleAt<Bits>(b) - l0) * t;
        float right = left;
        if constexpr (Channels == 2) {
            const float r0 = SampleAt<Bits>(a + sampleBytes);
            right = r0 + (SampleAt<Bits>(b + sampleBytes) - r0) * t;
        }
        acc[2 * i] += left * gain;
        acc[2 * i + 1] += right * gain;
        pos += step;
        if (pos >= end) {
            // A finished single play leaves the rest of the accumulator as it was, which amounts
            // to silence from this voice.
            if (!voice.looping) {
                voice.playing = false;
                pos = 0;
                break;
            }
            // The remainder keeps the overshoot, so the loop stays in phase; it also covers a step
            // longer than the whole ring.
            pos %= end;
        }
    }
    voice.position = pos;
}

// Lands on the position and playing flag that MixVoice would reach after the same number of
// frames, without reading samples.
void AdvanceVoice(VoiceState& voice, uint32_t frames, uint64_t step)
{
    const unsigned __int128 end = static_cast<unsigned __int128>(voice.frames) << 32;
    // The product can exceed 64 bits: a 192 kHz voice at 44100 steps about 4.35 * 2^32 per frame,
    // and over 2^30 frames that passes 2^64.
    const unsigned __int128 pos = voice.position + static_cast<unsigned __int128>(step) * frames;
    if (pos < end) {
        voice.position = static_cast<uint64_t>(pos);
    } else if (voice.looping) {
        voice.position = static_cast<uint64_t>(pos % end);
    } else {
        voice.playing = false;
        voice.position = 0;
    }
}

void MixAny(VoiceState& voice, float* acc, uint32_t frames, uint64_t step)
{
    const bool stereo = voice.format.channels == 2;
    switch (voice.format.bitsPerSample) {
    case 8:
        stereo ? MixVoice<8, 2>(voice, acc, frames, step) : MixVoice<8, 1>(voice, acc, frames, step);
        break;
    case 16:
        stereo ? MixVoice<16, 2>(voice, acc, frames, step) : MixVoice<16, 1>(voice, acc, frames, step);
        break;
    case 24:
        stereo ? MixVoice<24, 2>(voice, acc, frames, step) : MixVoice<24, 1>(voice, acc, frames, step);
        break;
    // Only 32 bits is left here, because CreateVoice refuses formats whose FrameBytes is 0.
    default:
        stereo ? MixVoice<32, 2>(voice, acc, frames, step) : MixVoice<32, 1>(voice, acc, frames, step);
        break;
    }
}

// Has no thread of its own: cursors move only when a voice call asks for them to be brought up to
// date.
class NullDevice : public Device {
public:
    explicit NullDevice(std::function<uint64_t()> clock)
        : Device(44100), now(std::move(clock))
    {
        if (!now) {
            now = [] {
                return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()).count());
            };
        }
        start = now();
    }
    std::string GetName() const override { return "null"; }

protected:
    void CatchUpLocked() override
    {
        const uint64_t elapsed = now() - start;
        // The target is worked out from the total time since construction, not added up call by
        // call, so rounding does not build up. 10 ms gives 441 frames. In 64 bits the product
        // would overflow after about 4.8 days.
        const uint64_t target =
            static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed) * GetRate() / 1000000000u);
        while (target > done) {
            // A long gap is split because MixLocked counts frames in 32 bits.
            const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(target - done, 1u << 30));
            MixLocked(nullptr, frames);
            done += frames;
        }
    }

private:
    std::function<uint64_t()> now;
    uint64_t start = 0;
    uint64_t done = 0;
};

} // namespace

Device::Device(int outputRate) : rate(outputRate) {}

Device::~Device() = default;

std::unique_ptr<Voice> Device::CreateVoice(const VoiceFormat& format, uint32_t bytes)
{
    const uint32_t frameBytes = format.FrameBytes();
    // Whole frames only, so the mixer's frame index times frameBytes covers the ring exactly.
    if (frameBytes == 0 || bytes == 0 || bytes % frameBytes != 0)
        return nullptr;
    auto state = std::make_unique<VoiceState>();
    state->format = format;
    state->frameBytes = frameBytes;
    state->frames = bytes / frameBytes;
    try {
        // Silence for unsigned 8-bit samples is the midpoint 0x80; zero bytes there would decode
        // to -1.0.
        state->ring.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // shared_from_this requires that a shared_ptr already owns the device.
    std::unique_ptr<Voice> voice(new Voice(shared_from_this(), std::move(state)));
    std::lock_guard<std::mutex> guard(lock);
    voices.push_back(voice->state.get());
    return voice;
}

// Taking the lock waits out a mix in progress, so once this returns no mix can reach the state and
// it may be freed.
void Device::Detach(VoiceState* voice)
{
    std::lock_guard<std::mutex> guard(lock);
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

void Device::MixLocked(int16_t* out, uint32_t frames)
{
    if (!out) {
        for (VoiceState* voice : voices) {
            // The step is voice frames per output frame in 32.32 fixed point: 22050 Hz on a 44100
            // device gives 0x80000000, half a frame.
            if (voice->playing)
                AdvanceVoice(*voice, frames, (uint64_t(voice->format.sampleRate) << 32) / rate);
        }
        return;
    }
    // The buffer only grows, so steady mixing sizes do not allocate on each call.
    if (accumulator.size() < size_t(frames) * 2)
        accumulator.resize(size_t(frames) * 2);
    std::fill_n(accumulator.begin(), size_t(frames) * 2, 0.0f);
    for (VoiceState* voice : voices) {
        if (voice->playing)
            MixAny(*voice, accumulator.data(), frames, (uint64_t(voice->format.sampleRate) << 32) / rate);
    }
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        // Voices are summed unclipped and limited once here: two at 0.75 make 1.5, or 49152, which
        // becomes 32767.
        const float v = std::clamp(accumulator[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

Voice::Voice(std::shared_ptr<Device> owner, std::unique_ptr<VoiceState> voiceState)
    : device(std::move(owner)), state(std::move(voiceState))
{
}

Voice::~Voice()
{
    // Must come before the members are destroyed, since the device still lists the state. The
    // state then goes before the device reference.
    device->Detach(state.get());
}

const VoiceFormat& Voice::GetFormat() const
{
    return state->format;
}

uint32_t Voice::GetSize() const
{
    // Read without the lock because the ring keeps the size it was created with.
    return static_cast<uint32_t>(state->ring.size());
}

Result Voice::Lock(uint32_t offset, uint32_t bytes, uint8_t** data)
{
    std::lock_guard<std::mutex> guard(device->lock);
    if (state->lost)
        return Result::Lost;
    // The sum is taken in 64 bits so that a large offset cannot wrap around and pass the check.
    if (locked || bytes == 0 || !data || uint64_t(offset) + bytes > state->ring.size())
        return Result::Failed;
    try {
        // Staging starts as a copy of the ring, so bytes the caller leaves alone are written back
        // by Unlock as they were at Lock.
        staging.assign(state->ring.begin() + offset, state->ring.begin() + offset + bytes);
    } catch (const std::bad_alloc&) {
        return Result::Failed;
    }
    lockOffset = offset;
    locked = true;
    *data = staging.data();
    return Result::Ok;
}

// Ends the life of the pointer Lock gave out, as the staging buffer may be released here. A lost
// voice can still be unlocked.
Result Voice::Unlock()
{
    {
        std::lock_guard<std::mutex> guard(device->lock);
        if (!locked)
            return Result::Failed;
        std::copy(staging.begin(), staging.end(), state->ring.begin() + lockOffset);
        locked = false;
    }
    // A whole-sound lock would otherwise double the voice's memory for its life.
    if (staging.size() > state->ring.size() / 2)
        std::vector<uint8_t>().swap(staging);
    return Result::Ok;
}

Result Voice::Play(bool loop)
{
    std::lock_guard<std::mutex> guard(device->lock);
    // Time up to now is settled under the old state. Without this, a voice idle for five seconds
    // on the null device would jump five seconds ahead at the next query.
    device->CatchUpLocked();
    if (state->lost)
        return Result::Lost;
    state->looping = loop;
    state->playing = true;
    return Result::Ok;
}

Result Voice::Stop()
{
    std::lock_guard<std::mutex> guard(device->lock);
    // Advances to the present before freezing, so the kept position includes what played since the
    // last call.
    device->CatchUpLocked();
    state->playing = false;
    return Result::Ok;
}

Result Voice::SetCurrentPosition(uint32_t offset)
{
    std::lock_guard<std::mutex> guard(device->lock);
    device->CatchUpLocked();
    if (offset >= state->ring.size())
        return Result::Failed;
    // Division drops a partial frame: offset 10 with 4-byte frames selects frame 2, reported back
    // as byte 8. The fraction is cleared too.
    state->position = uint64_t(offset / state->frameBytes) << 32;
    return Result::Ok;
}

Result Voice::GetCurrentPosition(uint32_t* playCursor)
{
    if (!playCursor)
        return Result::Failed;
    std::lock_guard<std::mutex> guard(device->lock);
    // May itself end a single play, in which case the position reported is 0.
    device->CatchUpLocked();
    *playCursor = static_cast<uint32_t>(state->position >> 32) * state->frameBytes;
    return Result::Ok;
}

Result Voice::GetStatus(bool* playing)
{
    if (!playing)
        return Result::Failed;
    std::lock_guard<std::mutex> guard(device->lock);
    device->CatchUpLocked();
    *playing = state->playing;
    return Result::Ok;
}

Result Voice::SetVolume(int hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < -10000 || hundredthsOfDecibel > 0)
        return Result::Failed;
    // Amplitude falls tenfold per 2000 units, so -2000 gives 0.1. The bottom value is forced to
    // zero because the formula would still leave 0.00001.
    const float gain = hundredthsOfDecibel == -10000
        ? 0.0f
        : static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
    std::lock_guard<std::mutex> guard(device->lock);
    state->gain = gain;
    return Result::Ok;
}

Result Voice::Restore()
{
    std::lock_guard<std::mutex> guard(device->lock);
    // Clears only the flag; ring content, position and playing state are untouched by loss and by
    // this call.
    state->lost = false;
    return Result::Ok;
}

std::shared_ptr<Device> MakeNullDevice(std::function<uint64_t()> nowNanoseconds)
{
    return std::make_shared<NullDevice>(std::move(nowNanoseconds));
}

FakeDevice::FakeDevice(int outputRate) : Device(outputRate) {}

void FakeDevice::Step(uint32_t frames)
{
    std::lock_guard<std::mutex> guard(lock);
    const size_t old = output.size();
    output.resize(old + size_t(frames) * 2);
    // The pointer is taken after the resize, which may move the buffer.
    MixLocked(output.data() + old, frames);
}

void FakeDevice::Skip(uint32_t frames)
{
    std::lock_guard<std::mutex> guard(lock);
    MixLocked(nullptr, frames);
}

std::vector<int16_t> FakeDevice::TakeOutput()
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<int16_t> taken;
    // The swap leaves the recording empty, so the next Step starts a new one.
    taken.swap(output);
    return taken;
}

void FakeDevice::LoseVoices()
{
    // Marks only voices that exist now; ones created later start out usable. Marked voices that
    // are playing go on being mixed.
    std::lock_guard<std::mutex> guard(lock);
    for (VoiceState* voice : voices)
        voice->lost = true;
}

} // namespace taliven::audio
