// Movie playback at 1280 x 720, 30 pictures a second, H.264 and MPEG-4 part 2 with AAC sound,
// through the graphics system on SDL's offscreen window:
// - one movie frame (decode + convert + present) in the engine's frame: target under 8 ms;
// - decoding alone, against `ffmpeg -benchmark -f null` on the same file in the same run (one
//   thread, as our decoder, and ffmpeg's default threads);
// - a minute played in real time at 60 engine frames a second: no dropped pictures, pictures and
//   sound drifting apart by under 40 ms, the sound's clock keeping the wall's pace, and the
//   picture shown never more than one picture period behind the sound.
// The movies are made with ffmpeg at start-up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "GRAPHICS/CStage.h"
#include "bench/StageWindow.h"
#include "platform/audio/Audio.h"
#include "platform/os/OsServices.h"
#include "platform/video/Video.h"
#include "tests/support/Movies.h"

using namespace taliven;
using namespace taliven::bench;
namespace fs = std::filesystem;

namespace {

constexpr int W = 1280, H = 720;
constexpr int kSeconds = 60;

class Movies {
public:
    Movies()
    {
        const std::string source = "-f lavfi -i testsrc2=s=1280x720:r=30:d=" + std::to_string(kSeconds) +
            " -f lavfi -i sine=frequency=441:sample_rate=48000:duration=" + std::to_string(kSeconds) +
            " -c:a aac -b:a 128k ";
        h264 = folder.Make("h264.mp4", source + "-c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p");
        mpeg4 = folder.Make("mpeg4.mp4", source + "-c:v mpeg4 -q:v 4");
    }
    const std::string& Get(int which) const { return which == 0 ? h264 : mpeg4; }

private:
    taliven::testing::MovieFolder folder;
    std::string h264;
    std::string mpeg4;
};

Movies& TheMovies()
{
    static Movies movies;
    return movies;
}

// ffmpeg's own decode of the whole file into the null muxer: seconds of real time per picture.
double FfmpegSecondsPerPicture(const std::string& path, bool oneThread)
{
    const std::string command = std::string("ffmpeg -nostdin -benchmark ") + (oneThread ? "-threads 1 " : "") +
        "-i '" + path + "' -f null - 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    double real = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        const char* at = std::strstr(line, "rtime=");
        if (at)
            real = std::atof(at + 6);
    }
    ::pclose(pipe);
    return real / (kSeconds * 30.0);
}

// A 1280 x 720 game window on SDL's offscreen driver and its graphics system.
struct Screen : StageWindow {
    Screen()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        Open(W, H);
    }
};

// The movie the benchmark's argument names (0 H.264, 1 MPEG-4), labelled; null (and the
// benchmark skipped) when ffmpeg could not make it.
const std::string* MovieOf(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    state.SetLabel(which == 0 ? "H.264" : "MPEG-4");
    const std::string& path = TheMovies().Get(which);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return nullptr;
    }
    return &path;
}

// Movies decoded inside the poll, on the caller's clock and a fake device.
video::Options Synchronous(const std::shared_ptr<audio::FakeDevice>& device, int64_t& now)
{
    video::Options options;
    options.device = device;
    options.clock = [&now] { return now; };
    options.synchronous = true;
    return options;
}

// One picture of the movie per iteration: the update decodes it (no thread: the decoding is
// timed too), the render converts and presents it.
void BM_MovieFrame(benchmark::State& state)
{
    const std::string* movieFile = MovieOf(state);
    if (!movieFile)
        return;
    const std::string& path = *movieFile;
    Screen screen;
    auto device = std::make_shared<audio::FakeDevice>(44100);
    int64_t now = 0;
    screen.stage->video->SetOptions(Synchronous(device, now));
    if (screen.stage->video->Play(os::EnginePathOf(path))) {
        state.SkipWithError("the movie does not open");
        return;
    }
    // Polls fall between two pictures' times, so each picture is due at exactly one of them.
    now += 1000000 / 60;
    device->Skip(44100 / 60);
    screen.Frame();
    double update = 0, render = 0;
    for (auto _ : state) {
        now += 1000000 / 30;
        device->Skip(44100 / 30);
        const auto start = std::chrono::steady_clock::now();
        screen.stage->Update();
        const auto updated = std::chrono::steady_clock::now();
        screen.stage->Render();
        render += std::chrono::duration<double>(std::chrono::steady_clock::now() - updated).count();
        update += std::chrono::duration<double>(updated - start).count();
        if (!screen.stage->video->IsOpen()) {
            state.PauseTiming();
            screen.stage->video->Play(os::EnginePathOf(path));
            state.ResumeTiming();
        }
    }
    // The update decodes; the render converts, scales and presents.
    state.counters["decode_ms"] = update / static_cast<double>(state.iterations()) * 1e3;
    state.counters["present_ms"] = render / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_MovieFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

// The whole movie decoded without drawing, against ffmpeg's decode of the same file.
void BM_MovieDecode(benchmark::State& state)
{
    const std::string* movieFile = MovieOf(state);
    if (!movieFile)
        return;
    const std::string& path = *movieFile;
    auto device = std::make_shared<audio::FakeDevice>(44100);
    // The best of three runs on each side, as the machine is shared.
    double ours = 1e9;
    for (auto _ : state) {
        int64_t now = 0;
        const auto start = std::chrono::steady_clock::now();
        auto movie = video::Movie::Open(path, Synchronous(device, now));
        if (!movie) {
            state.SkipWithError("the movie does not open");
            return;
        }
        movie->Start();
        now += 1000000 / 60;
        device->Skip(44100 / 60);
        while (movie->Poll() == video::State::Playing) {
            now += 1000000 / 30;
            device->Skip(44100 / 30);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ours = std::min(ours, seconds / static_cast<double>(std::max<int64_t>(movie->GetStatistics().framesShown, 1)));
    }
    double single = 1e9, threaded = 1e9;
    for (int i = 0; i < 3; ++i) {
        single = std::min(single, FfmpegSecondsPerPicture(path, true));
        threaded = std::min(threaded, FfmpegSecondsPerPicture(path, false));
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ffmpeg_1thread_ms"] = single * 1e3;
    state.counters["ffmpeg_ms"] = threaded * 1e3;
    state.counters["ratio_1thread"] = single > 0 ? ours / single : 0;
}
BENCHMARK(BM_MovieDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A minute in real time: the decoding thread, the sound device (SDL's disk driver, which takes
// sound at the pace of real time) and 60 engine frames a second. Drift is the change of a mean
// offset from the first five seconds (after the first, which settles the start) to the last five.
void BM_MoviePlayback(benchmark::State& state)
{
    const std::string* movieFile = MovieOf(state);
    if (!movieFile)
        return;
    const std::string& path = *movieFile;
    const std::string recording = fs::path(path).replace_extension("raw").string();
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
    Screen screen;
    struct Mean {
        double sum = 0;
        int count = 0;
        void Add(double value) { sum += value, ++count; }
        double Get() const { return count ? sum / count : 0; }
    };
    Mean clockEarly, clockLate, pictureEarly, pictureLate;
    double worstFrame = 0;
    double oldestPicture = 0;
    video::Statistics seen;
    for (auto _ : state) {
        if (screen.stage->video->Play(os::EnginePathOf(path))) {
            state.SkipWithError("the movie does not open");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (screen.stage->video->IsOpen()) {
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            video::Movie& movie = *screen.stage->video->GetMovie();
            const auto before = std::chrono::steady_clock::now();
            screen.stage->Update();
            if (!screen.stage->video->IsOpen())
                break;
            screen.stage->Render();
            const auto after = std::chrono::steady_clock::now();
            worstFrame = std::max(worstFrame, std::chrono::duration<double>(after - before).count());
            seen = movie.GetStatistics();
            if (movie.GetPictureTime() < 0)
                continue;
            const double wall = std::chrono::duration<double>(after - start).count();
            const double time = static_cast<double>(movie.GetTime()) / 1e6;
            const double age = time - static_cast<double>(movie.GetPictureTime()) / 1e6;
            oldestPicture = std::max(oldestPicture, age);
            if (time >= 1.0 && time < 6.0) {
                clockEarly.Add(time - wall);
                pictureEarly.Add(age);
            } else if (time >= kSeconds - 6.0 && time < kSeconds - 1.0) {
                clockLate.Add(time - wall);
                pictureLate.Add(age);
            }
        }
    }
    state.counters["worst_frame_ms"] = worstFrame * 1e3;
    state.counters["pictures_shown"] = static_cast<double>(seen.framesShown);
    state.counters["pictures_dropped"] = static_cast<double>(seen.framesDropped);
    state.counters["sound_corrected_frames"] = static_cast<double>(seen.soundCorrected);
    state.counters["oldest_picture_ms"] = oldestPicture * 1e3;
    state.counters["av_drift_ms"] = std::abs(pictureLate.Get() - pictureEarly.Get()) * 1e3;
    state.counters["clock_drift_ms"] = std::abs(clockLate.Get() - clockEarly.Get()) * 1e3;
}
BENCHMARK(BM_MoviePlayback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
