/*
 * Plays a source through one voice buffer that either holds the whole sound or serves as a ring of
 * two halves. Open works out the format and sizes and creates the buffer, Play fills all of it or
 * the first half, and Update must then be called regularly: for a ring it refills the half the
 * cursor has left and reads ahead in small slices in between. For a once-played sound it also
 * finds the end and runs the finish callback. Close drops buffer and source, after which Play
 * fails and Update does nothing.
 */
#include "sound/Win32/CDxSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace taliven {

namespace {

// Repeats data[start, filled), a whole number of loops, up to `bytes`: each copy doubles what is there.
void RepeatLoop(uint8_t* data, uint32_t start, uint32_t filled, uint32_t bytes)
{
    // With start 0, 100 bytes filled and 350 wanted, the copies are 100 and then 150 bytes; none
    // is longer than what is already there, so source and target never overlap.
    while (filled < bytes) {
        const uint32_t count = std::min(filled - start, bytes - filled);
        std::memcpy(data + filled, data + start, count);
        filled += count;
    }
}

} // namespace

CDxSound::CDxSound(void* gameWindow, std::shared_ptr<audio::Device> soundDevice)
    : window(gameWindow), device(std::move(soundDevice))
{
}

CDxSound::~CDxSound()
{
    Close();
}

int CDxSound::ToAttenuation(int perMille)
{
    if (perMille >= 1000)
        return 0;
    if (perMille <= 0)
        return -10000;
    // Hundredths of a decibel: 500 gives 2000 * log10(0.5), about -602. Zero is handled above
    // because its logarithm is not finite.
    return static_cast<int>(2000.0 * std::log10(perMille / 1000.0));
}

bool CDxSound::Open(std::shared_ptr<ISound> source, bool wholeBuffer)
{
    return OpenBuffer(std::move(source), wholeBuffer, 1000);
}

bool CDxSound::OpenBuffer(std::shared_ptr<ISound> source, bool wholeBuffer, int bufferMs)
{
    Close();
    if (!source || bufferMs <= 0 || source->GetSampleRate() > kMaxSampleRate)
        return true;
    directSound = device ? device : audio::OpenDefaultDevice();
    if (!directSound) {
        Close();
        return true;
    }
    format.formatTag = 1;
    format.samplesPerSec = source->GetSampleRate();
    format.bitsPerSample = source->GetBitsPerSample();
    format.channels = source->GetChannels();
    format.blockAlign = static_cast<uint16_t>(format.channels * (format.bitsPerSample / 8));
    format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;
    // The product is taken in 64 bits. At 22050 Hz, 16-bit mono and 33 ms it is 44100 * 33 / 1000
    // = 1455 bytes, which the rounding below cuts to 1454.
    halfSize = static_cast<uint32_t>(uint64_t(format.avgBytesPerSec) * uint32_t(bufferMs) / 1000u);
    // Both halves and the whole buffer hold whole sample frames.
    uint32_t size = wholeBuffer ? source->GetLength() : 0;
    if (format.blockAlign != 0) {
        halfSize -= halfSize % format.blockAlign;
        size -= size % format.blockAlign;
    }
    // The doubled half is capped rather than wrapped, so an oversized ring cannot pass the limit
    // check as a small one.
    if (!wholeBuffer)
        size = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(halfSize) * 2, UINT32_MAX));
    if (size > kMaxBufferBytes) {
        Close();
        return true;
    }
    const audio::VoiceFormat voiceFormat{format.samplesPerSec, format.channels, format.bitsPerSample};
    secondaryBuffer = directSound->CreateVoice(voiceFormat, size);
    if (!secondaryBuffer) {
        Close();
        return true;
    }
    sound = std::move(source);
    whole = wholeBuffer;
    return false;
}

void CDxSound::Close()
{
    // The voice goes before the device that made it. The volume and the finish callback are left
    // as they are.
    secondaryBuffer.reset();
    directSound.reset();
    sound.reset();
    halfSize = 0;
    state = 0;
    whole = false;
    nextHalf = false;
    silenceCountdown = 0;
    format = CFormat();
    std::vector<uint8_t>().swap(ahead);
    aheadSize = 0;
    aheadShort = false;
    aheadRewound = false;
    aheadLost = false;
}

bool CDxSound::LockBuffer(uint32_t offset, uint32_t bytes, uint8_t** data)
{
    audio::Result result = secondaryBuffer->Lock(offset, bytes, data);
    if (result == audio::Result::Lost) {
        if (secondaryBuffer->Restore() != audio::Result::Ok)
            return true;
        result = secondaryBuffer->Lock(offset, bytes, data);
    }
    return result != audio::Result::Ok;
}

void CDxSound::FillSilence(uint8_t* data, uint32_t bytes) const
{
    // 8-bit PCM is unsigned with its middle at 0x80, while 16-bit PCM is signed around 0.
    std::memset(data, format.bitsPerSample == 8 ? 0x80 : 0, bytes);
}

bool CDxSound::Play(bool loop)
{
    if (!secondaryBuffer)
        return true;
    if (state != 0) {
        Stop();
        if (!secondaryBuffer)
            return true;
    }
    const uint32_t size = whole ? secondaryBuffer->GetSize() : halfSize;
    uint8_t* block = nullptr;
    if (LockBuffer(0, size, &block)) {
        Close();
        return true;
    }
    if (loop) {
        if (FillLooped(block, size) < size) {
            Close();
            return true;
        }
    } else {
        sound->Rewind();
        const int delivered = sound->Read(block, static_cast<int>(size));
        if (delivered <= 0) {
            Close();
            return true;
        }
        if (uint32_t(delivered) < size) {
            FillSilence(block + delivered, size - delivered);
            silenceCountdown = 2;
        }
    }
    if (secondaryBuffer->Unlock() != audio::Result::Ok) {
        Close();
        return true;
    }
    // Only a whole sound played once runs to the buffer's end and stops; a ring must wrap even for
    // a once-played sound.
    const audio::Result result = secondaryBuffer->Play(!(whole && !loop));
    if (result != audio::Result::Ok && result != audio::Result::Lost) {
        Close();
        return true;
    }
    state = loop ? 2 : 1;
    nextHalf = true;
    aheadSize = 0;
    aheadShort = false;
    aheadRewound = false;
    aheadLost = false;
    return false;
}

void CDxSound::Update()
{
    if (state == 0 || !secondaryBuffer)
        return;
    if (!whole) {
        UpdateStreaming();
        return;
    }
    if (state != 1)
        return;
    bool playing = false;
    if (secondaryBuffer->GetStatus(&playing) != audio::Result::Ok) {
        Close();
        return;
    }
    if (playing)
        return;
    // Stopping first means the callback finds state 0 and may start the player again.
    Stop();
    // Last: the callback may drop this player.
    if (FinishCallback callback = finishCallback)
        callback();
}

void CDxSound::UpdateStreaming()
{
    uint32_t cursor = 0;
    if (secondaryBuffer->GetCurrentPosition(&cursor) != audio::Result::Ok) {
        Close();
        return;
    }
    // While the cursor is inside the half due for refill, writing there would disturb what is
    // playing, so the step reads ahead instead. With halfSize 1000 and the second half due, a
    // cursor at 1200 waits and one at 300 refills.
    if (!nextHalf ? cursor < halfSize : cursor >= halfSize) {
        ReadAhead();
        return;
    }
    uint8_t* half = nullptr;
    if (LockBuffer(nextHalf ? halfSize : 0, halfSize, &half)) {
        Close();
        return;
    }
    bool finished = false;
    bool lost = false;
    const int delivered = ReadHalf(half, lost);
    if (lost && state == 2) {
        // Starting over would only repeat what the ring holds: the buffer stops, the sound stays
        // a looped one.
        if (secondaryBuffer->Stop() != audio::Result::Ok) {
            Close();
            return;
        }
    } else if (uint32_t(delivered) < halfSize) {
        if (state == 1) {
            FillSilence(half + delivered, halfSize - delivered);
            // The half holding the tail sets the count to 2; the next refill, made while that half
            // plays, lowers it to 1, and the one after, when the tail has been played, reaches 0
            // and ends the sound.
            if (silenceCountdown == 0) {
                silenceCountdown = 2;
            } else if (--silenceCountdown == 0) {
                finished = true;
            }
        } else {
            FillLooped(half + delivered, halfSize - delivered);
        }
    }
    if (secondaryBuffer->Unlock() != audio::Result::Ok) {
        Close();
        return;
    }
    nextHalf = !nextHalf;
    if (!finished)
        return;
    Stop();
    // Last: the callback may drop this player.
    if (FinishCallback callback = finishCallback)
        callback();
}

// Collects the next half piece by piece in `ahead`, so the refill has less left to read at once;
// ReadHalf hands the bytes over and clears the flags.
void CDxSound::ReadAhead()
{
    // A second's half is spread over half a second of frames.
    constexpr uint32_t slices = 30;
    if (aheadShort || aheadSize >= halfSize)
        return;
    if (ahead.size() != halfSize)
        ahead.resize(halfSize);
    // A half of 176400 bytes is read 5880 bytes a call; the minimum of 1 keeps tiny halves moving.
    const uint32_t wanted = std::min(halfSize - aheadSize, std::max<uint32_t>(halfSize / slices, 1));
    const int got = sound->Read(ahead.data() + aheadSize, static_cast<int>(wanted));
    aheadSize += uint32_t(std::max(got, 0));
    if (got < 0)
        aheadLost = true;
    if (got > 0)
        aheadRewound = false;
    if (got >= static_cast<int>(wanted))
        return;
    // The same rule as the refill's: a looped sound starts over, unless it is dry right after
    // starting over; a once-played sound ends here.
    if (state == 2 && !(got <= 0 && aheadRewound)) {
        sound->Rewind();
        aheadRewound = true;
    } else {
        aheadShort = true;
    }
}

// Fills `data` from the sound's start, over and over, and answers less than `bytes` only when a
// read gives nothing. For a 300-byte loop and 1000 bytes, two reads give 600, RepeatLoop copies
// the rest from start 300, and the phase (1000 - 300) % 300 = 100 is read and thrown away so the
// next read goes on at byte 100.
uint32_t CDxSound::FillLooped(uint8_t* data, uint32_t bytes)
{
    uint32_t filled = 0;
    int shortReads = 0;
    while (filled < bytes) {
        sound->Rewind();
        const int got = sound->Read(data + filled, static_cast<int>(bytes - filled));
        if (got <= 0)
            return filled;
        filled += std::min(uint32_t(got), bytes - filled);
        // The first read from the start may go on into a continuation file; from the second on
        // each read is the same whole loop.
        if (filled >= bytes || ++shortReads < 2)
            continue;
        const uint32_t loop = uint32_t(got);
        const uint32_t start = filled - loop;
        RepeatLoop(data, start, filled, bytes);
        // The source goes on where the last of those reads would have left it.
        if (const uint32_t phase = (bytes - start) % loop) {
            std::vector<uint8_t> skipped(phase);
            sound->Rewind();
            sound->Read(skipped.data(), static_cast<int>(phase));
        }
        return bytes;
    }
    return filled;
}

// Moves the collected bytes into the half and reads the remainder from the source, unless reading
// ahead already met the end. `lost` reports a source that answered -1, now or while reading ahead.
int CDxSound::ReadHalf(uint8_t* half, bool& lost)
{
    lost = aheadLost;
    uint32_t delivered = aheadSize;
    if (aheadSize)
        std::memcpy(half, ahead.data(), aheadSize);
    if (!aheadShort && delivered < halfSize) {
        // A source that answers -1 holds no stream any more: a once-played sound has ended.
        const int got = sound->Read(half + delivered, static_cast<int>(halfSize - delivered));
        delivered += uint32_t(std::max(got, 0));
        lost = lost || got < 0;
    }
    aheadSize = 0;
    aheadShort = false;
    aheadRewound = false;
    aheadLost = false;
    return static_cast<int>(delivered);
}

void CDxSound::Stop()
{
    if (!secondaryBuffer)
        return;
    // Buffer and source are kept, so Play can start again; only a buffer that refuses to stop or
    // reposition closes the player.
    state = 0;
    if (secondaryBuffer->Stop() != audio::Result::Ok ||
        secondaryBuffer->SetCurrentPosition(0) != audio::Result::Ok)
        Close();
}

void CDxSound::SetVolume(int perMille)
{
    volume = perMille >= 1000 ? 1000 : (perMille <= 0 ? 0 : perMille);
    if (secondaryBuffer && secondaryBuffer->SetVolume(ToAttenuation(perMille)) != audio::Result::Ok)
        Close();
}

} // namespace taliven
