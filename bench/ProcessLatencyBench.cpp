// Latencies of the whole engine that the end-to-end games only check loosely, since a busy machine
// stretches them; each run is the built binary on a small game of its own, headless:
//   SigtermToExit       a scenario spinning inside one frame gets SIGTERM; the time until the
//                       process has ended, its saves written (target: under 1 s)
//   SilenceAfterStop    the soundload game (music, a save, the music stopped, a wait of 500 ms,
//                       the save loaded, which starts the music again), heard through SDL's disk
//                       driver; the length of the recorded silence (target: 500 ms, the wait)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A game folder of its own with the engine copied in, removed at the end.
class GameFolder {
public:
    explicit GameFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("taliven-latency-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
        fs::copy_file(fs::path(TALIVEN_BINARY_DIR) / "taliven", path / "taliven");
    }
    ~GameFolder() { fs::remove_all(path); }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }

    fs::path path;
};

// The engine started in its folder with the given environment added; its standard output is the
// read end of a pipe. Answers the process id, or -1.
pid_t Start(const GameFolder& game, const std::vector<std::string>& environment, int& output)
{
    std::vector<std::string> variables(environment);
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The engine takes the executable's folder as the game's, whatever the working folder.
    const std::string program = (game.path / "taliven").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output = pipeEnds[0];
    return pid;
}

// Reads the engine's output until `text` has appeared; false when it ended first.
bool WaitForText(int output, const std::string& text)
{
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void BM_SigtermToExit(benchmark::State& state)
{
    GameFolder game("sigterm");
    game.Write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nBOOT=main.iet\nCHARSET=utf-8\nDEBUG_MODE=1\n"
                             "DEBUG_LEVEL=0\n");
    game.Write("main.iet", "[debugprint data=spinning]\n*spin\n[jump label=spin]\n");
    for (auto _ : state) {
        int output = -1;
        const pid_t engine = Start(game, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, output);
        if (engine < 0 || !WaitForText(output, "spinning")) {
            state.SkipWithError("the engine did not start spinning");
            break;
        }
        const auto sent = std::chrono::steady_clock::now();
        kill(engine, SIGTERM);
        int status = 0;
        waitpid(engine, &status, 0);
        const auto ended = std::chrono::steady_clock::now();
        close(output);
        state.SetIterationTime(std::chrono::duration<double>(ended - sent).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the engine did not exit cleanly after SIGTERM");
            break;
        }
    }
}
BENCHMARK(BM_SigtermToExit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kRate = 44100;

std::string Le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// Two seconds of a 440 Hz tone, 16-bit mono.
std::string Tone()
{
    std::string data;
    for (int i = 0; i < 2 * kRate; ++i) {
        const auto s = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440.0 * i / kRate));
        data += char(s & 0xFF);
        data += char((s >> 8) & 0xFF);
    }
    const std::string format = std::string("\x01\x00\x01\x00", 4) + Le32(kRate) + Le32(kRate * 2) +
                               std::string("\x02\x00\x10\x00", 4);
    const std::string chunks = "fmt " + Le32(16) + format + "data" + Le32(uint32_t(data.size())) + data;
    return "RIFF" + Le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The longest run of silent 10 ms windows between the first and the last window that holds the
// tone, in seconds, in the left channel of 16-bit stereo output.
double LongestSilence(const std::string& raw)
{
    constexpr size_t kWindow = kRate / 100;
    const size_t frames = raw.size() / 4;
    std::vector<bool> loud;
    for (size_t start = 0; start + kWindow <= frames; start += kWindow) {
        int peak = 0;
        for (size_t i = start; i < start + kWindow; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(raw.data() + i * 4);
            peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(p[0] | p[1] << 8))));
        }
        loud.push_back(peak > 1000);
    }
    size_t longest = 0;
    size_t run = 0;
    bool heard = false;
    for (bool window : loud) {
        if (window) {
            if (heard)
                longest = std::max(longest, run);
            heard = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return static_cast<double>(longest) * kWindow / kRate;
}

void BM_SilenceAfterStop(benchmark::State& state)
{
    GameFolder game("silence");
    const fs::path source = fs::path(TALIVEN_SOURCE_DIR) / "tests" / "games" / "soundload";
    game.Write("main.iet", ReadFile(source / "main.iet"));
    game.Write("system.ini", ReadFile(source / "system.ini"));
    game.Write("music.wav", Tone());
    const fs::path recording = game.path / "heard.raw";
    for (auto _ : state) {
        // Each run starts as a first play: the save made by the last one would skip the silence.
        fs::remove_all(game.path / "save");
        fs::remove(recording);
        int output = -1;
        const pid_t engine =
            Start(game, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording.string()},
                  output);
        int status = 0;
        const bool loaded = engine >= 0 && WaitForText(output, "loaded");
        if (engine >= 0)
            waitpid(engine, &status, 0);
        close(output);
        const double silence = LongestSilence(ReadFile(recording));
        if (!loaded || !WIFEXITED(status) || silence <= 0) {
            state.SkipWithError("the game did not play its silence between two stretches of music");
            break;
        }
        state.SetIterationTime(silence);
    }
}
BENCHMARK(BM_SilenceAfterStop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
