#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "MemorySound.h"
#include "platform/audio/Audio.h"
#include "sound/Win32/CDxSound.h"
#include "sound/Win32/CDxSoundFactory.h"

using namespace taliven;
using namespace soundtest;

namespace {

// 8 kHz mono 8-bit sources on an 8 kHz fake device: one output frame is one source byte, and
// one half of a streaming ring is 8000 bytes.
constexpr uint32_t kHalf = 8000;

class DxSoundTest : public ::testing::Test {
protected:
    std::shared_ptr<MemorySound> Source(size_t bytes)
    {
        return std::make_shared<MemorySound>(Pattern8(bytes), 8000, 1, 8);
    }
    // Steps the device and checks every left sample against the source's bytes: expected[i]
    // is the byte heard at output frame i.
    void ExpectHeard(const std::string& expected, const char* what)
    {
        device->Step(uint32_t(expected.size()));
        const std::vector<int16_t> out = device->TakeOutput();
        ASSERT_EQ(out.size(), expected.size() * 2);
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(out[2 * i], Output8(uint8_t(expected[i]))) << what << " at frame " << i;
        }
    }

    std::shared_ptr<audio::FakeDevice> device = std::make_shared<audio::FakeDevice>(8000);
    CDxSound player{nullptr, device};
    int finished = 0;
};

TEST_F(DxSoundTest, OnceStreamedShortSoundFinishesAfterItsTailWasHeard)
{
    auto source = Source(3000);
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(false));
    EXPECT_EQ(player.IsPlaying(), 1);
    player.Update();  // second half refilled with silence at once (countdown 1)
    ExpectHeard(source->data + std::string(kHalf - 3000, '\x80'), "first half");
    player.Update();  // cursor has entered the second half: countdown reaches 0
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.IsPlaying(), 0);
    player.Update();
    EXPECT_EQ(finished, 1);
}

TEST_F(DxSoundTest, OnceStreamedLongSoundFinishesTwoRefillsAfterItsEnd)
{
    auto source = Source(kHalf + 5000);
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(false));
    player.Update();  // second half: the last 5000 bytes and silence, countdown 2
    std::string heard = source->data + std::string(kHalf - 5000, '\x80');
    device->Step(kHalf - 1);
    player.Update();  // the cursor is still in the first half: no refill
    device->Step(1);
    player.Update();  // first half: silence, countdown 1
    EXPECT_EQ(finished, 0);
    device->Step(kHalf - 1);
    player.Update();
    EXPECT_EQ(finished, 0);
    device->Step(1);
    player.Update();  // back in the first half: countdown 0
    EXPECT_EQ(finished, 1);
    std::vector<int16_t> out = device->TakeOutput();
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(out[2 * i], Output8(uint8_t(heard[i]))) << i;
}

TEST_F(DxSoundTest, LoopedStreamedShortSoundRepeatsWithoutGap)
{
    auto source = Source(3000);
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(true));
    EXPECT_EQ(player.IsPlaying(), 2);
    std::string expected;
    for (int i = 0; i < 12; ++i)
        expected += source->data;
    for (int half = 0; half < 4; ++half) {
        player.Update();
        ExpectHeard(expected.substr(half * kHalf, kHalf), "looped half");
    }
    EXPECT_EQ(player.IsPlaying(), 2);
}

// A loop far shorter than the ring is read at most twice per fill and copied, not read again for
// every copy; what is heard is the same.
TEST_F(DxSoundTest, ShortLoopFillsTheRingWithoutARewindPerCopy)
{
    auto source = Source(7);
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(true));
    EXPECT_LE(source->rewinds, 3);
    std::string expected;
    while (expected.size() < 4 * kHalf)
        expected += source->data;
    for (int half = 0; half < 4; ++half) {
        const int before = source->rewinds;
        player.Update();
        EXPECT_LE(source->rewinds - before, 3) << "refill " << half;
        ExpectHeard(expected.substr(half * kHalf, kHalf), "looped half");
    }

    // The whole buffer the same way.
    auto whole = Source(7);
    CDxSound wholePlayer{nullptr, device};
    ASSERT_FALSE(wholePlayer.Open(whole, true));
    ASSERT_FALSE(wholePlayer.Play(true));
    EXPECT_LE(whole->rewinds, 3);
}

// An "_a" sound goes on into its "_b" within the first read; from then on only the "_b" part
// repeats, however short it is.
TEST_F(DxSoundTest, LoopedIntroductionIsHeardOnceThenTheLoopRepeats)
{
    class Continued : public MemorySound {
    public:
        Continued(std::string intro, std::string loop)
            : MemorySound(intro + loop, 8000, 1, 8), introBytes(intro.size()) {}
        int Read(void* buffer, int bytes) override
        {
            const int got = MemorySound::Read(buffer, bytes);
            switched = switched || position == data.size();
            return got;
        }
        void Rewind() override
        {
            MemorySound::Rewind();
            if (switched)
                position = introBytes;
        }
        size_t introBytes;
        bool switched = false;
    };
    for (size_t loopBytes : {size_t(5), size_t(3001)}) {
        SCOPED_TRACE(loopBytes);
        const std::string intro = Pattern8(1234);
        const std::string loop(std::string(loopBytes, '\x60'));
        auto source = std::make_shared<Continued>(intro, loop);
        ASSERT_FALSE(player.Open(source, false));
        ASSERT_FALSE(player.Play(true));
        std::string expected = intro;
        while (expected.size() < 3 * kHalf)
            expected += loop;
        for (int half = 0; half < 3; ++half) {
            player.Update();
            ExpectHeard(expected.substr(half * kHalf, kHalf), "half");
        }
        player.Stop();
        device->TakeOutput();
    }
}

// A header may claim any rate and length; beyond what can be played the open is refused before a
// ring of that size is made.
TEST_F(DxSoundTest, RatesAndBuffersBeyondTheBoundsAreRefused)
{
    class Claiming : public MemorySound {
    public:
        Claiming(uint32_t rate, uint32_t claimed) : MemorySound(std::string(16, '\x40'), rate, 2, 16), claimed(claimed) {}
        uint32_t GetLength() override { return claimed; }
        uint32_t claimed;
    };
    const struct {
        uint32_t rate;
        uint32_t length;
        bool whole;
        bool refused;
    } cases[] = {
        {100000000, 16, false, true},
        {100000000, 16, true, true},
        {0x7FFFFFFF, 16, false, true},
        {CDxSound::kMaxSampleRate + 1, 16, false, true},
        {CDxSound::kMaxSampleRate, 16, false, false},
        {CDxSound::kMaxSampleRate, 16, true, false},
        {44100, CDxSound::kMaxBufferBytes + 4, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player.Open(std::make_shared<Claiming>(c.rate, c.length), c.whole), c.refused)
            << c.rate << " Hz, " << c.length << " bytes, whole " << c.whole;
    }
    player.Close();
}

// Updates every 100 frames read the next half ahead in slices; what is heard and when the end is
// reported are those of one read per refill.
TEST_F(DxSoundTest, FrequentUpdatesHearTheSameStream)
{
    auto looped = Source(3000);
    ASSERT_FALSE(player.Open(looped, false));
    ASSERT_FALSE(player.Play(true));
    std::string expected;
    while (expected.size() < 5 * kHalf)
        expected += looped->data;
    for (uint32_t frame = 0; frame < 5 * kHalf; frame += 100) {
        player.Update();
        device->Step(100);
    }
    std::vector<int16_t> out = device->TakeOutput();
    for (size_t i = 0; i < 5 * kHalf; ++i)
        ASSERT_EQ(out[2 * i], Output8(uint8_t(expected[i]))) << "looped, frame " << i;

    auto once = Source(kHalf + 5000);
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(once, false));
    ASSERT_FALSE(player.Play(false));
    uint32_t frames = 0;
    while (!finished && frames < 10 * kHalf) {
        player.Update();
        if (!finished) {
            device->Step(100);
            frames += 100;
        }
    }
    EXPECT_EQ(frames, 2 * kHalf);  // when the cursor is back at the start after the silent half
    out = device->TakeOutput();
    const std::string heard = once->data + std::string(kHalf - 5000, '\x80');
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(out[2 * i], Output8(uint8_t(heard[i]))) << "once, frame " << i;
}

TEST_F(DxSoundTest, WholeOnceCallsBackInTheFirstFrameAfterTheEnd)
{
    auto source = Source(3000);
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(source, true));
    ASSERT_FALSE(player.Play(false));
    device->Step(2999);
    player.Update();
    EXPECT_EQ(finished, 0);
    device->Step(1);
    player.Update();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.IsPlaying(), 0);
    // Ended, not closed: it plays again from the start.
    device->TakeOutput();
    ASSERT_FALSE(player.Play(false));
    ExpectHeard(source->data.substr(0, 100), "replay");
}

TEST_F(DxSoundTest, WholeLoopedNeverFinishes)
{
    auto source = Source(3000);
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(source, true));
    ASSERT_FALSE(player.Play(true));
    ExpectHeard(source->data + source->data + source->data.substr(0, 10), "loop");
    player.Update();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(player.IsPlaying(), 2);
}

TEST_F(DxSoundTest, SourceThatLosesItsStreamEndsTheSound)
{
    auto source = Source(3 * kHalf);
    source->readsBeforeLoss = 1;  // the start reads once; every refill answers -1
    player.SetFinishCallback([this] { ++finished; });
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(false));
    player.Update();
    device->Step(kHalf);
    player.Update();
    device->Step(kHalf);
    player.Update();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.IsPlaying(), 0);
}

// A looped sound whose source has lost its stream stops the buffer rather than repeating what
// the ring held; it stays a looped sound for its owner.
TEST_F(DxSoundTest, LoopedSourceThatLosesItsStreamStopsTheBuffer)
{
    auto source = Source(3 * kHalf);
    source->readsBeforeLoss = 1;
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(true));
    for (int half = 0; half < 4; ++half) {
        player.Update();
        ExpectHeard(std::string(kHalf, '\x80'), "stopped");
    }
    EXPECT_EQ(player.IsPlaying(), 2);

    // The same when the loss is met while reading the next half ahead over many frames: the
    // refill that meets it stops the buffer as the cursor enters the second half.
    source->reads = 0;
    source->readsBeforeLoss = 2;
    ASSERT_FALSE(player.Play(true));
    for (uint32_t frame = 0; frame < 4 * kHalf; frame += kHalf / 10) {
        player.Update();
        device->Step(kHalf / 10);
    }
    const std::vector<int16_t> out = device->TakeOutput();
    const std::string expected = source->data.substr(0, kHalf) + std::string(3 * kHalf, '\x80');
    ASSERT_EQ(out.size(), expected.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[2 * i], Output8(uint8_t(expected[i]))) << "read ahead, frame " << i;
    EXPECT_EQ(player.IsPlaying(), 2);
}

TEST_F(DxSoundTest, EmptySourceCannotBePlayed)
{
    EXPECT_TRUE(player.Open(Source(0), true));
    ASSERT_FALSE(player.Open(Source(0), false));
    EXPECT_TRUE(player.Play(false));
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_TRUE(player.Play(true));  // closed until opened again
}

TEST_F(DxSoundTest, LostBufferIsRestoredOnStart)
{
    auto source = Source(3000);
    ASSERT_FALSE(player.Open(source, true));
    device->LoseVoices();
    ASSERT_FALSE(player.Play(false));
    ExpectHeard(source->data.substr(0, 50), "restored");
}

TEST_F(DxSoundTest, StopReturnsToTheStartAndPlayRewinds)
{
    auto source = Source(20000);
    ASSERT_FALSE(player.Open(source, false));
    ASSERT_FALSE(player.Play(true));
    device->Step(1234);
    player.Stop();
    EXPECT_EQ(player.IsPlaying(), 0);
    device->TakeOutput();
    ASSERT_FALSE(player.Play(false));
    ExpectHeard(source->data.substr(0, 500), "restart");
}

TEST(DxSoundVolume, DecibelMapping)
{
    const std::pair<int, int> table[] = {{1000, 0}, {1500, 0}, {999, 0}, {500, -602}, {100, -2000},
                                         {1, -6000}, {0, -10000}, {-5, -10000}};
    for (const auto& [volume, attenuation] : table)
        EXPECT_EQ(CDxSound::ToAttenuation(volume), attenuation) << volume;
}

TEST_F(DxSoundTest, VolumeIsClampedAndScalesWhatIsHeard)
{
    auto source = std::make_shared<MemorySound>(std::string(4000, '\xC0'), 8000, 1, 8);
    player.SetVolume(1500);
    EXPECT_EQ(player.GetVolume(), 1000);
    ASSERT_FALSE(player.Open(source, true));
    player.SetVolume(500);
    ASSERT_FALSE(player.Play(true));
    device->Step(10);
    EXPECT_NEAR(device->TakeOutput()[0], Output8(0xC0) / 2, 40);
    player.SetVolume(-5);
    EXPECT_EQ(player.GetVolume(), 0);
    device->Step(10);
    EXPECT_EQ(device->TakeOutput()[0], 0);
    player.Close();
    EXPECT_EQ(player.GetVolume(), 0);  // the volume outlives the buffers
}

TEST(DxSoundFactoryTest, MakesIndependentPlayers)
{
    auto device = std::make_shared<audio::FakeDevice>(8000);
    CDxSoundFactory factory(nullptr, device);
    auto a = factory.Create();
    auto b = factory.Create();
    ASSERT_NE(a, b);
    ASSERT_FALSE(a->Open(std::make_shared<MemorySound>(std::string(100, '\xA0'), 8000, 1, 8), true));
    ASSERT_FALSE(b->Open(std::make_shared<MemorySound>(std::string(100, '\xA0'), 8000, 1, 8), true));
    ASSERT_FALSE(a->Play(true));
    ASSERT_FALSE(b->Play(true));
    device->Step(4);
    EXPECT_EQ(device->TakeOutput()[0], 2 * Output8(0xA0));  // both mixed
    b.reset();
    device->Step(4);
    EXPECT_EQ(device->TakeOutput()[0], Output8(0xA0));  // a dropped player is silent at once
}

// The disk driver starts its file when the device opens: not for the factory, only for its first
// player, and only once.
TEST(DxSoundFactoryTest, TheDefaultDeviceOpensWithTheFirstPlayer)
{
    namespace fs = std::filesystem;
    const fs::path recording = fs::temp_directory_path() / ("taliven-factory-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    {
        CDxSoundFactory factory(nullptr);
        EXPECT_FALSE(fs::exists(recording));
        auto first = factory.Create();
        ASSERT_TRUE(fs::exists(recording));
        fs::remove(recording);
        first.reset();
        auto second = factory.Create();
        EXPECT_FALSE(fs::exists(recording)) << "opened again";
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    fs::remove(recording);
}

} // namespace
