// Movie playback at 1280 x 720, 30 pictures a second, H.264 and MPEG-4 part 2 with AAC sound,
// through the graphics system on SDL's offscreen window:
// - one movie frame (decode + convert + present) in the engine's frame: target under 8 ms;
// - decoding alone, against `ffmpeg -benchmark -f null` on the same file in the same run (one
//   thread, as our decoder, and ffmpeg's default threads);
// - a minute played in real time at 60 engine frames a second: no dropped pictures, the sound's
//   clock within 40 ms of the wall clock, and the picture shown never older than one picture
//   period behind the sound.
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
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/audio/Audio.h"
#include "platform/os/OsServices.h"
#include "platform/video/Video.h"
#include "platform/window/Window.h"

using namespace taliven;
namespace fs = std::filesystem;

namespace {

constexpr int W = 1280, H = 720;
constexpr int kSeconds = 60;

class Movies {
public:
    Movies() : folder(fs::temp_directory_path() / ("taliven-videobench-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
        const std::string source = "-f lavfi -i testsrc2=s=1280x720:r=30:d=" + std::to_string(kSeconds) +
            " -f lavfi -i sine=frequency=441:sample_rate=48000:duration=" + std::to_string(kSeconds) +
            " -c:a aac -b:a 128k ";
        h264 = Make("h264.mp4", source + "-c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p");
        mpeg4 = Make("mpeg4.mp4", source + "-c:v mpeg4 -q:v 4");
    }
    ~Movies()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    const std::string& Get(int which) const { return which == 0 ? h264 : mpeg4; }

private:
    std::string Make(const std::string& name, const std::string& arguments) const
    {
        const std::string path = (folder / name).string();
        const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }

    fs::path folder;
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
struct Screen {
    Screen()
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        window.Create(0, 0, W, H, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
        InitInput(window.GetHandle());
        CDynamicVariables::GetInstance()->SetInt("ini.Width", W);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", H);
        stage = std::make_unique<CStage>(window);
    }
    ~Screen()
    {
        stage.reset();
        DeleteInput();
        window.Destroy();
        CDynamicVariables::DestroyInstance();
        ShutdownWindowSystem();
    }
    void Frame()
    {
        stage->Update();
        stage->Render();
    }
    CGameWindow window;
    std::unique_ptr<CStage> stage;
};

const char* Name(int which)
{
    return which == 0 ? "H.264" : "MPEG-4";
}

// One picture of the movie per iteration: the update decodes it (no thread: the decoding is
// timed too), the render converts and presents it.
void BM_MovieFrame(benchmark::State& state)
{
    const std::string& path = TheMovies().Get(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    Screen screen;
    auto device = std::make_shared<audio::FakeDevice>(44100);
    int64_t now = 0;
    video::Options options;
    options.device = device;
    options.clock = [&now] { return now; };
    options.synchronous = true;
    screen.stage->video->SetOptions(options);
    if (screen.stage->video->Play(os::EnginePathOf(path))) {
        state.SkipWithError("the movie does not open");
        return;
    }
    screen.Frame();
    for (auto _ : state) {
        now += 1000000 / 30;
        device->Skip(44100 / 30);
        screen.Frame();
        if (!screen.stage->video->IsOpen()) {
            state.PauseTiming();
            screen.stage->video->Play(os::EnginePathOf(path));
            state.ResumeTiming();
        }
    }
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MovieFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);

// The whole movie decoded without drawing, against ffmpeg's decode of the same file.
void BM_MovieDecode(benchmark::State& state)
{
    const std::string& path = TheMovies().Get(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    auto device = std::make_shared<audio::FakeDevice>(44100);
    double seconds = 0;
    int64_t pictures = 0;
    for (auto _ : state) {
        int64_t now = 0;
        video::Options options;
        options.device = device;
        options.clock = [&now] { return now; };
        options.synchronous = true;
        const auto start = std::chrono::steady_clock::now();
        auto movie = video::Movie::Open(path, options);
        if (!movie) {
            state.SkipWithError("the movie does not open");
            return;
        }
        movie->Start();
        while (movie->Poll() == video::State::Playing) {
            now += 1000000 / 30;
            device->Skip(44100 / 30);
        }
        pictures += movie->GetStatistics().framesShown;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = seconds / static_cast<double>(pictures);
    const double single = FfmpegSecondsPerPicture(path, true);
    const double threaded = FfmpegSecondsPerPicture(path, false);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["ffmpeg_1thread_ms"] = single * 1e3;
    state.counters["ffmpeg_ms"] = threaded * 1e3;
    state.counters["ratio_1thread"] = single > 0 ? ours / single : 0;
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MovieDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A minute in real time: the decoding thread, the sound device (SDL's dummy driver, which takes
// sound in real time) and 60 engine frames a second.
void BM_MoviePlayback(benchmark::State& state)
{
    const std::string& path = TheMovies().Get(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    Screen screen;
    double worstFrame = 0;
    double oldestPicture = 0;
    double drift = 0;
    int64_t dropped = 0;
    int64_t shown = 0;
    for (auto _ : state) {
        if (screen.stage->video->Play(os::EnginePathOf(path))) {
            state.SkipWithError("the movie does not open");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        bool settled = false;
        double offset = 0;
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
            const double wall = std::chrono::duration<double>(after - start).count();
            const double time = static_cast<double>(movie.GetTime()) / 1e6;
            if (movie.GetPictureTime() >= 0)
                oldestPicture = std::max(oldestPicture, time - static_cast<double>(movie.GetPictureTime()) / 1e6);
            // The first second settles the device's start; from then the sound must keep the
            // wall's pace.
            if (wall >= 1.0 && !settled) {
                settled = true;
                offset = time - wall;
            } else if (settled) {
                drift = std::max(drift, std::abs(time - wall - offset));
            }
            const video::Statistics seen = movie.GetStatistics();
            dropped = seen.framesDropped;
            shown = seen.framesShown;
        }
    }
    state.counters["worst_frame_ms"] = worstFrame * 1e3;
    state.counters["pictures_shown"] = static_cast<double>(shown);
    state.counters["pictures_dropped"] = static_cast<double>(dropped);
    state.counters["oldest_picture_ms"] = oldestPicture * 1e3;
    state.counters["clock_vs_wall_ms"] = drift * 1e3;
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MoviePlayback)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
