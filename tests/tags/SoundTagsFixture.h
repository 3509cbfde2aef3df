#pragma once

#include "tests/script/TalivenFixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace taliven::testing {

// A booted interpreter stopped at its first block, its sounds on the fake device. Tags are
// dispatched directly; Advance runs the tweens and one frame, as the main loop does.
class SoundTagsTest : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    files["main.iet"] = "[stop]\n[stop]\n";
    ASSERT_FALSE(Boot());
    UseFakeSoundDevice();
    Advance(100);
    TakeLog();
  }

  CScriptBlock Block(const std::string& name, std::map<std::string, std::string> attributes) {
    return TagBlock(name, std::move(attributes), 7);
  }
  void Run(const std::string& name, std::map<std::string, std::string> attributes = {}, bool restoring = false) {
    RunTag(name, std::move(attributes), 7, restoring);
  }
  void Advance(std::uint32_t now) {
    UpdateAllTweens(now);
    Frame(now);
  }

  // `seconds` of 16-bit mono 8 kHz samples all of `value`; the answer is its engine path.
  std::string WriteLevel(const std::string& name, int16_t value, double seconds = 0.5) {
    std::string data;
    const int frames = static_cast<int>(seconds * 8000);
    for (int i = 0; i < frames; ++i) {
      data += char(value & 0xFF);
      data += char((value >> 8) & 0xFF);
    }
    return WriteWave(name, data);
  }
  // 16-bit mono samples at `rate` samples per second.
  std::string WriteWave(const std::string& name, const std::string& data, uint32_t rate = 8000) {
    const std::string path = WriteSound(name);  // makes the folder
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::string format = u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
    const std::string chunks = "fmt " + u32(16) + format + "data" + u32(uint32_t(data.size())) + data;
    std::ofstream(soundFolder / name, std::ios::binary) << "RIFF" + u32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
    return path;
  }
  // The loudest left sample of the next `frames` output frames.
  int Loudest(uint32_t frames = 400) {
    device->Step(frames);
    const std::vector<int16_t> out = device->TakeOutput();
    int loudest = 0;
    for (size_t i = 0; i < out.size(); i += 2) loudest = std::max(loudest, std::abs(int(out[i])));
    return loudest;
  }

  uint32_t SeId(const std::string& name) {
    auto found = T().seIds.find(name);
    return found == T().seIds.end() ? 0u : static_cast<uint32_t>(found->second);
  }
  CSoundManager& Music() { return *T().musicManager; }
  CSoundManager& Effects() { return *T().seManager; }
  uint32_t MusicId() { return static_cast<uint32_t>(T().musicId); }
  CSaveData& Save() { return *T().saveData; }
};

}  // namespace taliven::testing
