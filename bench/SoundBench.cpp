// Sound costs against the frame budget: mixing 16 streamed voices, one streamed refill, and the
// start of a 5 s whole-buffer sound effect. The Ogg files are encoded with oggenc at start-up.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/CFileFactory.h"
#include "platform/audio/Audio.h"
#include "sound/CSoundLoaders.h"
#include "sound/CVorbisLoader.h"
#include "sound/CWaveLoader.h"
#include "sound/Win32/CDxSound.h"

using namespace taliven;
namespace fs = std::filesystem;

namespace {

std::string U32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// Music-like 44.1 kHz stereo: a chord with a little noise, so the encoder spends real bits.
std::string MusicWave(uint32_t seconds)
{
    const uint32_t frames = 44100 * seconds;
    std::string data;
    data.reserve(frames * 4);
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = i / 44100.0;
        for (int c = 0; c < 2; ++c) {
            const double v = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * (277.2 + c) * t) +
                0.1 * std::sin(2 * M_PI * 329.6 * t) + 0.05 * spread(noise);
            const auto s = static_cast<int16_t>(v * 32767);
            data += char(s & 0xFF);
            data += char((s >> 8) & 0xFF);
        }
    }
    const std::string fmt = std::string("\x01\x00\x02\x00", 4) + U32(44100) + U32(176400) + std::string("\x04\x00\x10\x00", 4);
    return "RIFF" + U32(uint32_t(36 + data.size())) + "WAVE" + "fmt " + U32(16) + fmt + "data" + U32(uint32_t(data.size())) + data;
}

class Fixtures {
public:
    Fixtures() : folder(fs::temp_directory_path() / ("taliven-soundbench-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
        Write("music.wav", MusicWave(30));
        Write("effect.wav", MusicWave(5));
        const std::string encode = "oggenc -Q -q 5 -o ";
        haveOgg = std::system((encode + (folder / "music.ogg").string() + " " + (folder / "music.wav").string()).c_str()) == 0 &&
            std::system((encode + (folder / "effect.ogg").string() + " " + (folder / "effect.wav").string()).c_str()) == 0;
        loaders.AddLoader(new CVorbisLoader());
        loaders.AddLoader(new CWaveLoader());
    }
    ~Fixtures()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    std::shared_ptr<ISound> Open(const std::string& name)
    {
        std::shared_ptr<ISound> sound;
        loaders.Open(sound, Path(name));
        return sound;
    }

    bool haveOgg = false;
    CFileFactory files;
    CSoundLoaders loaders{&files};

private:
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    fs::path folder;
};

Fixtures& Shared()
{
    static Fixtures fixtures;
    return fixtures;
}

// Sixteen looped streamed voices mixed in SDL-sized callbacks of 1024 frames; core_% is the
// share of one core that mixing in real time takes.
void BM_MixSixteenStreamedVoices(benchmark::State& state)
{
    auto device = std::make_shared<audio::FakeDevice>(44100);
    std::vector<std::unique_ptr<CDxSound>> players;
    for (int i = 0; i < 16; ++i) {
        auto player = std::make_unique<CDxSound>(nullptr, device);
        if (player->Open(Shared().Open("music.wav"), false) || player->Play(true)) {
            state.SkipWithError("player failed");
            return;
        }
        player->SetVolume(60);
        players.push_back(std::move(player));
    }
    for (auto _ : state) {
        device->Step(1024);
        benchmark::DoNotOptimize(device->TakeOutput());
    }
    state.counters["core_%"] = benchmark::Counter(1024.0 / 44100.0 / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixSixteenStreamedVoices)->Unit(benchmark::kMicrosecond);

// A streamed player driven at 60 frames per second (735 output frames each): the refill frame,
// after 59 frames that each read a slice ahead, and the cost of a whole second of frames.
void BM_StreamedRefill(benchmark::State& state, const char* name, bool wholeSecond)
{
    if (std::string(name).ends_with(".ogg") && !Shared().haveOgg) {
        state.SkipWithError("oggenc is not installed");
        return;
    }
    auto device = std::make_shared<audio::FakeDevice>(44100);
    CDxSound player(nullptr, device);
    if (player.Open(Shared().Open(name), false) || player.Play(true)) {
        state.SkipWithError("player failed");
        return;
    }
    player.Update();  // the second half, right after the start
    for (auto _ : state) {
        if (!wholeSecond)
            state.PauseTiming();
        for (int frame = 0; frame < 59; ++frame) {
            device->Skip(735);
            player.Update();
        }
        device->Skip(735);  // the cursor crosses into the other half
        if (!wholeSecond)
            state.ResumeTiming();
        player.Update();
    }
}
BENCHMARK_CAPTURE(BM_StreamedRefill, ogg_refill_frame, "music.ogg", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamedRefill, ogg_second_of_frames, "music.ogg", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamedRefill, wav_refill_frame, "music.wav", false)->Unit(benchmark::kMillisecond);

// Opening and starting a 5 s sound effect from one whole buffer (the frame budget is 16.7 ms).
void BM_WholeEffectStart(benchmark::State& state, const char* name)
{
    if (std::string(name).ends_with(".ogg") && !Shared().haveOgg) {
        state.SkipWithError("oggenc is not installed");
        return;
    }
    auto device = std::make_shared<audio::FakeDevice>(44100);
    for (auto _ : state) {
        CDxSound player(nullptr, device);
        if (player.Open(Shared().Open(name), true) || player.Play(false)) {
            state.SkipWithError("player failed");
            return;
        }
    }
}
BENCHMARK_CAPTURE(BM_WholeEffectStart, ogg, "effect.ogg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeEffectStart, wav, "effect.wav")->Unit(benchmark::kMillisecond);

} // namespace
