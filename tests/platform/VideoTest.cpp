#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/video/MovieSound.h"
#include "platform/video/Video.h"
#include "tests/support/Movies.h"

using namespace taliven;
using taliven::testing::MovieFolder;

namespace {

// A picture target of B, G, R, X pixels.
struct Target {
    Target(int w, int h) : width(w), height(h), pixels(size_t(w) * h * 4, 0xEE) {}
    unsigned Pixel(int x, int y) const
    {
        const unsigned char* p = pixels.data() + (size_t(y) * width + x) * 4;
        return unsigned(p[2]) << 16 | unsigned(p[1]) << 8 | p[0];
    }
    int Grey(int x, int y) const { return pixels[(size_t(y) * width + x) * 4 + 1]; }
    void Draw(video::Movie& movie, video::Placement placement)
    {
        movie.Draw(pixels.data(), width, height, width * 4, placement);
    }
    int width, height;
    std::vector<unsigned char> pixels;
};

// Amplitude of one tone over `count` samples of the left channel from `start` (Goertzel).
double ToneLevel(const std::vector<int16_t>& stereo, size_t start, size_t count, int rate, double hertz)
{
    const double k = 2 * std::cos(2 * M_PI * hertz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = start; i < start + count; ++i) {
        const double s0 = stereo[i * 2] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(count);
}

class MovieTest : public ::testing::Test {
protected:
    // A movie decoded inside Poll, on a clock the test moves and a device it steps.
    std::unique_ptr<video::Movie> Open(const std::string& path, std::string* error = nullptr)
    {
        video::Options options;
        options.device = device;
        options.clock = [this] { return now; };
        options.synchronous = true;
        return video::Movie::Open(path, options, error);
    }
    // Moves the clock and the device on together by `ms`, then polls.
    video::State Advance(video::Movie& movie, int ms)
    {
        now += ms * 1000;
        device->Step(static_cast<uint32_t>(device->GetRate() * ms / 1000));
        return movie.Poll();
    }

    MovieFolder movies;
    std::shared_ptr<audio::FakeDevice> device = std::make_shared<audio::FakeDevice>(44100);
    int64_t now = 1000000;
};

TEST_F(MovieTest, PicturesShowWhenTheirTimeHasComeAndLateOnesAreDropped)
{
    const std::string path = movies.FrameIndex();
    ASSERT_FALSE(path.empty());
    auto movie = Open(path);
    ASSERT_NE(movie, nullptr);
    EXPECT_FALSE(movie->HasSound());
    EXPECT_EQ(movie->GetWidth(), 64);
    Target target(64, 48);
    movie->Start();
    ASSERT_TRUE(movie->HasNewPicture());
    target.Draw(*movie, {0, 0, 64, 48});
    EXPECT_EQ(MovieFolder::IndexOfGrey(target.Grey(30, 20)), 0);
    EXPECT_FALSE(movie->HasNewPicture());

    // Picture n is due at n / 30 s of the caller's clock (no sound).
    struct Step {
        int ms;
        int index;
    };
    const Step steps[] = {{20, 0}, {13, 0}, {1, 1}, {32, 1}, {1, 2}, {100, 5}, {400, 17}, {300, 26}};
    for (const Step& step : steps) {
        EXPECT_EQ(Advance(*movie, step.ms), video::State::Playing);
        target.Draw(*movie, {0, 0, 64, 48});
        EXPECT_EQ(MovieFolder::IndexOfGrey(target.Grey(30, 20)), step.index) << "at " << movie->GetTime();
    }
    const video::Statistics seen = movie->GetStatistics();
    EXPECT_EQ(seen.framesShown, 6);
    EXPECT_EQ(seen.framesDropped, 21);

    // The last picture keeps its time, then the movie ends once.
    EXPECT_EQ(Advance(*movie, 100), video::State::Playing);
    target.Draw(*movie, {0, 0, 64, 48});
    EXPECT_EQ(MovieFolder::IndexOfGrey(target.Grey(30, 20)), 29);
    EXPECT_EQ(Advance(*movie, 32), video::State::Playing);
    EXPECT_EQ(Advance(*movie, 1), video::State::Ended);
    EXPECT_EQ(Advance(*movie, 100), video::State::Ended);
}

TEST_F(MovieTest, TheSoundIsHeardAndItsTimeDrivesThePictures)
{
    const std::string path = movies.Coloured("tone.mp4", "160x90", 1.0, true);
    ASSERT_FALSE(path.empty());
    auto movie = Open(path);
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->HasSound());
    movie->Start();

    // The device takes sound while the caller's clock stands still: the movie goes by the sound.
    device->Step(44100 / 10);
    movie->Poll();
    EXPECT_NEAR(double(movie->GetTime()), 100000.0, 2000.0);
    device->Step(44100 / 10);
    now += 10000;
    movie->Poll();
    EXPECT_NEAR(double(movie->GetTime()), 200000.0, 2000.0);

    int frames = 0;
    while (Advance(*movie, 20) == video::State::Playing && frames < 200)
        ++frames;
    EXPECT_GE(frames, 38);
    EXPECT_LE(frames, 48);
    Target target(16, 9);
    target.Draw(*movie, {0, 0, 16, 9});
    EXPECT_NEAR(target.pixels[2], 0x33, 6);
    EXPECT_NEAR(target.pixels[1], 0x66, 6);
    EXPECT_NEAR(target.pixels[0], 0xCC, 6);

    // What the device played: about a second of the tone, then silence.
    device->Step(44100 / 5);
    const std::vector<int16_t> heard = device->TakeOutput();
    const size_t window = 4400;
    std::vector<double> levels;
    for (size_t at = 0; at + window <= heard.size() / 2; at += window)
        levels.push_back(ToneLevel(heard, at, window, 44100, MovieFolder::kToneHz));
    std::vector<double> loud;
    for (double level : levels) {
        if (level > 2000.0)
            loud.push_back(level);
    }
    EXPECT_GE(loud.size(), 8u);
    EXPECT_LE(loud.size(), 11u);
    // ffmpeg's sine is an eighth of full scale; mono sound is heard at its level on both sides.
    std::sort(loud.begin(), loud.end());
    EXPECT_NEAR(loud[loud.size() / 2], 4096.0, 4096.0 * 0.1);
    EXPECT_LT(levels.back(), 200.0);  // silence once the movie has ended
}

TEST_F(MovieTest, SoundThatStopsMovingHandsTheClockBack)
{
    const std::string path = movies.Coloured("tone.mp4", "160x90", 1.0, true);
    ASSERT_FALSE(path.empty());
    auto movie = Open(path);
    ASSERT_NE(movie, nullptr);
    movie->Start();
    // The device never takes any sound: after half a second the caller's clock carries on.
    int polls = 0;
    video::State state = video::State::Playing;
    while (state == video::State::Playing && polls < 200) {
        now += 20000;
        state = movie->Poll();
        ++polls;
    }
    EXPECT_EQ(state, video::State::Ended);
    EXPECT_GE(polls, 70);
    EXPECT_LE(polls, 80);
}

TEST_F(MovieTest, TheShapeAppliesThePixelAspect)
{
    struct Case {
        const char* name;
        const char* size;
        const char* extra;
        int x, y;
    };
    const Case cases[] = {
        {"wide.mp4", "160x90", "", 16, 9},
        {"four.mp4", "120x90", "", 4, 3},
        {"tall.mp4", "90x120", "", 3, 4},
        {"anamorphic.mp4", "120x90", "-vf setsar=4/3", 16, 9},
    };
    for (const Case& c : cases) {
        const std::string path = movies.Coloured(c.name, c.size, 0.2, false, "0x3366CC", c.extra);
        ASSERT_FALSE(path.empty()) << c.name;
        auto movie = Open(path);
        ASSERT_NE(movie, nullptr) << c.name;
        int x = 0, y = 0;
        movie->GetAspectRatio(x, y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

// A movie that names no colour matrix converts as BT.709 from 720 rows up, as BT.601 below.
TEST_F(MovieTest, UntaggedPicturesOfHdHeightConvertAsBt709)
{
    // Y 126, Cb 128, Cr 170 in studio range: green is 1.164 (Y - 16) - k (Cr - 128), k 0.533 in
    // BT.709 and 0.813 in BT.601.
    const struct {
        int rows;
        int green;
    } cases[] = {{720, 106}, {719, 94}};
    for (const auto& c : cases) {
        const std::string name = "rows" + std::to_string(c.rows) + ".mp4";
        const std::string path = movies.Make(name, "-f lavfi -i color=c=black:s=16x" + std::to_string(c.rows) +
                                                       ":r=30:d=0.2,format=yuv444p,geq=lum=126:cb=128:cr=170 "
                                                       "-c:v libx264 -qp 0 -pix_fmt yuv444p");
        ASSERT_FALSE(path.empty()) << name;
        auto movie = Open(path);
        ASSERT_NE(movie, nullptr) << name;
        movie->Start();
        Target target(16, 16);
        target.Draw(*movie, {0, 0, 16, 16});
        const int green = int(target.Pixel(8, 8) >> 8 & 0xFF);
        EXPECT_NEAR(green, c.green, 2) << c.rows << " rows";
    }
}

TEST_F(MovieTest, DrawScalesIntoThePlacementAndBlacksOutTheRest)
{
    const std::string path = movies.Coloured("red.mp4", "32x32", 0.2, false, "0xFF0000");
    ASSERT_FALSE(path.empty());
    auto movie = Open(path);
    ASSERT_NE(movie, nullptr);
    movie->Start();
    struct Case {
        video::Placement placement;
        int redLeft, redTop, redRight, redBottom;  // the part expected red, right and bottom excluded
    };
    const Case cases[] = {
        {{0, 0, 40, 30}, 0, 0, 40, 30},
        {{10, 5, 20, 20}, 10, 5, 30, 25},
        {{-20, 0, 80, 30}, 0, 0, 40, 30},    // wider than the target
        {{0, -10, 40, 20}, 0, 0, 40, 10},    // above the top
        {{30, 25, 40, 40}, 30, 25, 40, 30},  // past the bottom right
        {{50, 0, 10, 10}, 0, 0, 0, 0},       // outside: all black
        {{0, 0, 0, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Target target(40, 30);
        target.Draw(*movie, c.placement);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool red = x >= c.redLeft && x < c.redRight && y >= c.redTop && y < c.redBottom;
                const unsigned pixel = target.Pixel(x, y);
                if (red) {
                    ASSERT_GT(pixel >> 16, 0xF0u) << x << "," << y << " of " << c.placement.left;
                    ASSERT_LT(pixel & 0xFFFFu, 0x1010u) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel, 0u) << x << "," << y << " of " << c.placement.left;
                }
            }
        }
    }
}

TEST_F(MovieTest, FilesThatAreNoMoviesDoNotOpen)
{
    const std::string tone = movies.Coloured("tone.mp4", "160x90", 0.5, true);
    ASSERT_FALSE(tone.empty());
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The playlists name a real movie beside them: a movie file must never open another file.
    const Case cases[] = {
        {"text.mp4", "This is not a movie, only text with the name of one.\n"},
        {"empty.mp4", ""},
        {"list.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntone.mp4\n#EXT-X-ENDLIST\n"},
        {"concat.mp4", "ffconcat version 1.0\nfile tone.mp4\n"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Open(movies.Write(c.name, c.bytes), &why), nullptr) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    EXPECT_EQ(Open(movies.Path("missing.mp4")), nullptr);
    EXPECT_EQ(Open(movies.Path("")), nullptr);
    // A URL is not a path of a file.
    EXPECT_EQ(Open("http://127.0.0.1:1/tone.mp4"), nullptr);
}

TEST_F(MovieTest, CutAndDamagedMoviesPlayWhatTheyHoldAndEnd)
{
    const std::string whole =
        movies.Coloured("whole.mp4", "320x180", 2.0, true, "0x3366CC", "-movflags +faststart");
    ASSERT_FALSE(whole.empty());
    const std::string damaged = movies.Damaged(whole, "damaged.mp4");
    const std::string cut = movies.Cut(whole, "cut.mp4", 0.5);
    const std::string headless = movies.Cut(movies.Coloured("slow.mp4", "320x180", 2.0, true), "headless.mp4", 0.5);
    for (const std::string& path : {damaged, cut, headless}) {
        auto movie = Open(path);
        if (!movie)
            continue;  // damage that leaves nothing to decode fails at open, which is fine too
        movie->Start();
        Target target(32, 18);
        int polls = 0;
        while (Advance(*movie, 20) == video::State::Playing && polls < 400) {
            target.Draw(*movie, {0, 0, 32, 18});
            ++polls;
        }
        EXPECT_LT(polls, 400) << path;
        EXPECT_LT(polls, 120) << path;  // never longer than the whole movie (2 s)
    }
}

TEST_F(MovieTest, ClosingWhileTheDecoderRunsReturnsAtOnce)
{
    const std::string path = movies.Coloured("long.mp4", "640x360", 6.0, true);
    ASSERT_FALSE(path.empty());
    video::Options options;
    options.device = device;
    auto movie = video::Movie::Open(path, options);
    ASSERT_NE(movie, nullptr);
    movie->Start();
    for (int i = 0; i < 5; ++i) {
        device->Step(441);
        movie->Poll();
    }
    movie.reset();  // joins the decoder, which is waiting on full queues or in a read
}

TEST(MovieSoundTest, SoundIsCutOrPaddedToMeetTheClock)
{
    auto device = std::make_shared<audio::FakeDevice>(1000);
    video::PcmQueue queue(1000);
    // 100 ms at 1 kHz starting at movie time 0, then a chunk that starts 200 ms late.
    video::PcmChunk first{0, std::vector<int16_t>(200, 1000)};
    video::PcmChunk late{300000, std::vector<int16_t>(200, 2000)};
    queue.Push(first);
    queue.Push(late);
    video::MovieSound sound(device);
    ASSERT_FALSE(sound.Open());
    sound.Refill(queue, 0);
    sound.Play();
    int64_t time = -1;
    device->Step(50);
    ASSERT_TRUE(sound.Heard(50000, time));
    EXPECT_EQ(time, 50000);
    device->Step(100);
    ASSERT_TRUE(sound.Heard(100000, time));
    EXPECT_EQ(time, 150000);  // inside the silence that fills the gap
    sound.Refill(queue, time);
    device->Step(190);
    ASSERT_TRUE(sound.Heard(190000, time));
    EXPECT_EQ(time, 340000);
    const std::vector<int16_t> out = device->TakeOutput();
    ASSERT_EQ(out.size(), 680u);
    EXPECT_NE(out[2 * 50], 0);   // the first chunk
    EXPECT_EQ(out[2 * 150], 0);  // padding
    EXPECT_NE(out[2 * 320], 0);  // the late chunk, at its time
    EXPECT_EQ(sound.GetCorrected(), 200);

    // Sound behind the clock is thrown away up to the clock.
    video::PcmChunk old{0, std::vector<int16_t>(400, 500)};
    queue.Push(old);
    device->Step(1000);  // runs past everything written
    EXPECT_FALSE(sound.Heard(1000000, time));
    sound.Refill(queue, 1450000);
    EXPECT_EQ(queue.GetFrames(), 0);
    EXPECT_TRUE(sound.IsDrained());
}

} // namespace
