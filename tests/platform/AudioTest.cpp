/*
 * Tests voices, which are ring buffers of samples, on three kinds of device: a fake one stepped
 * frame by frame, a null one that follows a supplied clock, and the default one recording through
 * SDL's disk driver. A voice is filled between Lock and Unlock and then played. The tests compare
 * the mixed output or the play cursor, which counts bytes and not frames, with values worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/audio/Audio.h"

using namespace taliven;
namespace fs = std::filesystem;

namespace {

// Makes a ring exactly as long as the given bytes, so a looping voice repeats them without a gap.
// Returns null when the device refuses the format or size, which callers should check before use.
std::unique_ptr<audio::Voice> VoiceWith(audio::Device& device, audio::VoiceFormat format, const std::vector<uint8_t>& bytes)
{
    auto voice = device.CreateVoice(format, uint32_t(bytes.size()));
    if (!voice)
        return voice;
    uint8_t* data = nullptr;
    EXPECT_EQ(voice->Lock(0, uint32_t(bytes.size()), &data), audio::Result::Ok);
    std::copy(bytes.begin(), bytes.end(), data);
    EXPECT_EQ(voice->Unlock(), audio::Result::Ok);
    return voice;
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        // Low byte first. The cast to unsigned before the shift keeps the sign out of it: 1000
        // (0x03E8) becomes E8 03.
        out.push_back(uint8_t(s & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

TEST(AudioVoiceTest, CreateChecksTheFormatAndSize)
{
    auto device = std::make_shared<audio::FakeDevice>();
    struct Case {
        audio::VoiceFormat format;
        uint32_t bytes;
        bool made;
    };
    // The refused ones have three channels, 12 bits, a rate of 0, no bytes, and 6 bytes where a
    // stereo 16-bit frame takes 4. The 600 bytes of 24-bit stereo pass as 100 frames of 6.
    const Case cases[] = {
        {{44100, 2, 16}, 4000, true},   {{8000, 1, 8}, 1, true},        {{96000, 2, 24}, 600, true},
        {{11025, 1, 32}, 40, true},     {{44100, 3, 16}, 600, false},   {{44100, 2, 12}, 600, false},
        {{0, 2, 16}, 600, false},       {{44100, 2, 16}, 0, false},     {{44100, 2, 16}, 6, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device->CreateVoice(c.format, c.bytes) != nullptr, c.made)
            << c.format.sampleRate << "/" << c.format.channels << "/" << c.format.bitsPerSample << "/" << c.bytes;
    }
}

TEST(AudioVoiceTest, LockStaysInsideTheRingAndWritesOnlyAtUnlock)
{
    auto device = std::make_shared<audio::FakeDevice>(8000);
    // One byte per frame, so offsets in bytes and in frames are the same here.
    auto voice = device->CreateVoice({8000, 1, 8}, 100);
    ASSERT_TRUE(voice);
    uint8_t* data = nullptr;
    // 60 + 41 is 101, one byte past the ring; a lock does not wrap round to the start.
    EXPECT_EQ(voice->Lock(60, 41, &data), audio::Result::Failed);
    EXPECT_EQ(voice->Lock(100, 1, &data), audio::Result::Failed);
    EXPECT_EQ(voice->Lock(0, 0, &data), audio::Result::Failed);
    // The failed locks above left nothing locked, so there is nothing to unlock.
    EXPECT_EQ(voice->Unlock(), audio::Result::Failed);
    ASSERT_EQ(voice->Lock(0, 100, &data), audio::Result::Ok);
    EXPECT_EQ(data[0], 0x80);  // a new ring holds silence
    EXPECT_EQ(voice->Lock(0, 10, &data), audio::Result::Failed);  // one lock at a time
    std::fill(data, data + 100, 0xC0);
    ASSERT_EQ(voice->Play(true), audio::Result::Ok);
    device->Step(4);
    EXPECT_EQ(device->TakeOutput()[0], 0);  // not in the ring yet
    ASSERT_EQ(voice->Unlock(), audio::Result::Ok);
    device->Step(4);
    // 8-bit samples are unsigned around 128: 0xC0 is 192, so 64 above the middle, times 256 on the
    // 16-bit scale.
    EXPECT_EQ(device->TakeOutput()[0], 64 * 256);
    ASSERT_EQ(voice->Lock(50, 50, &data), audio::Result::Ok);
    EXPECT_EQ(data[49], 0xC0);  // a lock shows what the ring holds
    EXPECT_EQ(voice->Unlock(), audio::Result::Ok);
}

TEST(AudioVoiceTest, CursorPlaysOnceLoopsAndStopKeepsThePosition)
{
    auto device = std::make_shared<audio::FakeDevice>(8000);
    auto voice = VoiceWith(*device, {8000, 2, 16}, Pcm16(std::vector<int16_t>(200, 1000)));  // 100 frames
    ASSERT_TRUE(voice);
    // Starts at a wrong value, so that the 0 expected below has to be written by the call.
    uint32_t cursor = 1;
    bool playing = true;
    ASSERT_EQ(voice->GetCurrentPosition(&cursor), audio::Result::Ok);
    EXPECT_EQ(cursor, 0u);
    device->Step(10);  // nothing moves while stopped
    ASSERT_EQ(voice->Play(false), audio::Result::Ok);
    device->Skip(30);
    voice->GetCurrentPosition(&cursor);
    // 30 frames of 4 bytes each.
    EXPECT_EQ(cursor, 120u);
    voice->Stop();
    device->Skip(30);
    voice->GetCurrentPosition(&cursor);
    EXPECT_EQ(cursor, 120u);
    voice->GetStatus(&playing);
    EXPECT_FALSE(playing);
    voice->Play(false);
    // From frame 30, 80 more would reach 110 of 100. The voice stops at the end and its cursor
    // goes back to 0.
    device->Skip(80);  // past the end of a once-played voice
    voice->GetStatus(&playing);
    voice->GetCurrentPosition(&cursor);
    EXPECT_FALSE(playing);
    EXPECT_EQ(cursor, 0u);
    voice->SetCurrentPosition(396);  // rounded down to frame 99
    voice->GetCurrentPosition(&cursor);
    EXPECT_EQ(cursor, 396u);
    // The ring is 400 bytes long, so 396 is the start of its last frame and 400 is already
    // outside.
    EXPECT_EQ(voice->SetCurrentPosition(400), audio::Result::Failed);
    voice->Play(true);
    // From frame 99, 251 more make 350, which is three full turns and frame 50.
    device->Skip(251);
    voice->GetStatus(&playing);
    voice->GetCurrentPosition(&cursor);
    EXPECT_TRUE(playing);
    EXPECT_EQ(cursor, 50u * 4);
}

TEST(AudioMixTest, FormatsChannelsAndVolume)
{
    auto device = std::make_shared<audio::FakeDevice>(1000);
    // Left 0.5 and right -0.25 of full scale, in each sample format.
    auto v24 = VoiceWith(*device, {1000, 2, 24}, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0});
    // The 24-bit samples are stored low byte first: 0x400000 is half of full scale and 0xE00000 is
    // minus a quarter.
    ASSERT_TRUE(v24);
    v24->Play(true);
    device->Step(2);
    std::vector<int16_t> out = device->TakeOutput();
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -8192);
    // A voice that still exists would go on playing into the next output.
    v24.reset();
    // 0xC0000000 as a signed 32-bit number is minus half of full scale.
    auto v32 = VoiceWith(*device, {1000, 1, 32}, {0x00, 0x00, 0x00, 0xC0});
    v32->Play(true);
    device->Step(1);
    out = device->TakeOutput();
    EXPECT_EQ(out[0], -16384);
    EXPECT_EQ(out[1], -16384);  // mono feeds both sides
    EXPECT_EQ(v32->SetVolume(1), audio::Result::Failed);
    EXPECT_EQ(v32->SetVolume(-10001), audio::Result::Failed);
    // Volume counts in hundredths of a decibel, from 0 down to -10000. -6.02 dB is a factor of
    // about 0.5, which takes -16384 to about -8192.
    ASSERT_EQ(v32->SetVolume(-602), audio::Result::Ok);
    device->Step(1);
    EXPECT_NEAR(device->TakeOutput()[0], -8192, 10);
    // The lowest volume is full silence, not just a very small factor.
    v32->SetVolume(-10000);
    device->Step(1);
    EXPECT_EQ(device->TakeOutput()[0], 0);
}

TEST(AudioMixTest, SumsClipAndRatesAreResampled)
{
    auto device = std::make_shared<audio::FakeDevice>(8000);
    auto a = VoiceWith(*device, {8000, 1, 16}, Pcm16({30000, 30000}));
    auto b = VoiceWith(*device, {8000, 1, 16}, Pcm16({30000, 30000}));
    a->Play(true);
    b->Play(true);
    device->Step(2);
    // 30000 + 30000 is 60000; the sum is held at the 16-bit maximum instead of wrapping to a
    // negative value.
    EXPECT_EQ(device->TakeOutput()[0], 32767);
    a.reset();
    b.reset();
    // 4 kHz on the 8 kHz output: every other output frame lies halfway between two samples.
    auto slow = VoiceWith(*device, {4000, 1, 16}, Pcm16({0, 1000, 2000, 3000}));
    slow->Play(false);
    device->Step(10);
    const std::vector<int16_t> out = device->TakeOutput();
    // Four samples at half the rate fill eight frames. The last sample has no successor to blend
    // with, so 3000 is held for one more frame before the voice ends.
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0};
    // The output holds left and right in turn, so 2 * i picks the left side of frame i.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(out[2 * i], expected[i], 1) << i;
}

TEST(AudioNullDeviceTest, CursorsFollowTheClock)
{
    // The clock counts nanoseconds. It starts away from zero, so a cursor taken from the absolute
    // time would show.
    uint64_t now = 5'000'000'000;
    auto device = audio::MakeNullDevice([&] { return now; });
    EXPECT_EQ(device->GetName(), "null");
    auto voice = device->CreateVoice({22050, 1, 16}, 22050 * 2);  // one second
    ASSERT_TRUE(voice);
    now += 1'000'000'000;  // time while stopped does not count
    voice->Play(true);
    now += 250'000'000;
    uint32_t cursor = 0;
    voice->GetCurrentPosition(&cursor);
    // A quarter of the ring is 11025 bytes, which is not a whole number of 2-byte frames, hence
    // the tolerance.
    EXPECT_NEAR(double(cursor), 22050 * 2 / 4.0, 4);
    now += 1'000'000'000;
    voice->GetCurrentPosition(&cursor);
    EXPECT_NEAR(double(cursor), 22050 * 2 / 4.0, 4);  // looped round once
}

TEST(AudioVoiceTest, LostVoiceAnswersLostUntilRestored)
{
    auto device = std::make_shared<audio::FakeDevice>();
    auto voice = device->CreateVoice({44100, 2, 16}, 400);
    // While lost, a voice answers Lost instead of Failed, which tells the caller that Restore can
    // help.
    device->LoseVoices();
    uint8_t* data = nullptr;
    EXPECT_EQ(voice->Lock(0, 4, &data), audio::Result::Lost);
    EXPECT_EQ(voice->Play(false), audio::Result::Lost);
    EXPECT_EQ(voice->Restore(), audio::Result::Ok);
    EXPECT_EQ(voice->Lock(0, 4, &data), audio::Result::Ok);
    voice->Unlock();
}

// Power of one frequency in a block of samples (Goertzel).
double PowerAt(const std::vector<int16_t>& samples, size_t first, size_t count, double hertz, double rate)
{
    const double k = 2 * std::cos(2 * M_PI * hertz / rate);
    double s1 = 0, s2 = 0;
    // Each turn feeds one sample into a resonator tuned to hertz through k; only the last two
    // states are needed.
    for (size_t i = 0; i < count; ++i) {
        const double s = samples[first + i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Combines the two states into a squared magnitude, so the phase at which the block starts
    // does not matter.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

TEST(AudioSdlTest, ToneReachesTheDiskDriver)
{
    // The process id keeps test runs at the same time out of each other's recording.
    const fs::path folder = fs::temp_directory_path() / ("taliven-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path recording = folder / "out.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    {
        // SDL reads the two variables above when the audio driver opens, so they must be set
        // before this call.
        std::shared_ptr<audio::Device> device = audio::OpenDefaultDevice();
        ASSERT_EQ(device->GetName(), "disk");
        EXPECT_EQ(audio::OpenDefaultDevice(), device);  // one device for the process
        // 1 kHz at 22.05 kHz, 8-bit mono: resampled and widened on its way out.
        std::vector<uint8_t> tone(22050);
        // Swings from 28 to 228 around the unsigned middle. One second holds 1000 whole cycles, so
        // the loop joins without a jump.
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = uint8_t(128 + 100 * std::sin(2 * M_PI * 1000.0 * double(i) / 22050));
        auto voice = VoiceWith(*device, {22050, 1, 8}, tone);
        ASSERT_TRUE(voice);
        ASSERT_EQ(voice->Play(true), audio::Result::Ok);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // 44100 frames a second of 4 bytes each, halved: 88200 bytes.
        const uintmax_t wanted = 44100 * 4 / 2;  // half a second of output
        while (std::chrono::steady_clock::now() < deadline &&
               (!fs::exists(recording) || fs::file_size(recording) < wanted))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Read only after the block above has let go of the voice and its reference to the device.
    std::ifstream in(recording, std::ios::binary);
    std::vector<int16_t> samples;
    int16_t pair[2];
    // Reads one stereo frame at a time and keeps the left side.
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair))
        samples.push_back(pair[0]);
    fs::remove_all(folder);
    // Also guards the subtraction below, which would wrap round with fewer than 4410 samples.
    ASSERT_GE(samples.size(), 8192u);
    // The last part of the recording, well after the start.
    const size_t first = samples.size() - 4410;
    const double tonePower = PowerAt(samples, first, 4410, 1000, 44100);
    const double otherPower = PowerAt(samples, first, 4410, 3100, 44100);
    EXPECT_GT(tonePower, 1000 * otherPower);
    int peak = 0;
    for (size_t i = first; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    // An 8-bit swing of 100 widened to 16 bits is 25600.
    EXPECT_NEAR(peak, 100 * 256, 1500);
}

} // namespace
