// Shift_JIS to UTF-8 and back on Japanese text, against glibc iconv on the same text.
// Target: at least as fast as iconv, and at least 200 MB/s of input.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <string>

#include "babel/babel.h"

namespace {

// About 1 MiB of scenario-like Shift_JIS: mostly hiragana and kanji, some katakana, ASCII and line
// breaks, from a fixed seed.
const std::string& JapaneseSjis() {
  // Built on the first call and kept, so later callers share the one string.
  static const std::string text = [] {
    std::mt19937 random(932);
    auto pick = [&](int first, int last) { return std::uniform_int_distribution<int>(first, last)(random); };
    std::string s;
    // The last character may overshoot the limit by one byte, when it starts at 1048575.
    while (s.size() < (1 << 20)) {
      // The share of each kind in percent: 50 hiragana, 10 katakana, 30 kanji, 3 punctuation, 6
      // letters and 1 line break.
      const int kind = pick(0, 99);
      int code;
      if (kind < 50) {
        code = pick(0x829F, 0x82F1);  // hiragana
      } else if (kind < 60) {
        code = pick(0x8340, 0x8396);  // katakana
      } else if (kind < 90) {
        // Trail bytes 0x9F to 0xFC are the upper half of each lead byte's range, so codes run from
        // 0x889F to 0x97FC without reaching an invalid trail.
        code = pick(0x88, 0x97) << 8 | pick(0x9F, 0xFC);  // JIS level 1 kanji
      } else if (kind < 93) {
        code = pick(0x8141, 0x8149);  // punctuation
      } else if (kind < 99) {
        s += static_cast<char>(pick('a', 'z'));
        continue;
      } else {
        s += '\n';
        continue;
      }
      // 0x7F is never a trail byte in Shift_JIS. The katakana range spans it, so 0x837F becomes
      // 0x8380.
      if ((code & 0xFF) == 0x7F) ++code;
      s += static_cast<char>(code >> 8);
      s += static_cast<char>(code & 0xFF);
    }
    return s;
  }();
  return text;
}

const std::string& JapaneseUtf8() {
  static const std::string text = babel::sjis_to_utf8(JapaneseSjis());
  return text;
}

// The encodings come in iconv_open's order, target first.
void RunIconv(benchmark::State& state, const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  // Enough both ways for this text: two Shift_JIS bytes become at most three in UTF-8, and the way
  // back shrinks.
  std::string out(in.size() * 2 + 16, '\0');
  for (auto _ : state) {
    // Null buffers put the converter back in its initial state before each pass.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv moves these pointers and counts as it goes, so they are set afresh each pass.
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
      state.SkipWithError("iconv failed");
      break;
    }
    benchmark::DoNotOptimize(dst);
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_SjisToUtf8_Babel(benchmark::State& state) {
  const std::string& in = JapaneseSjis();
  for (auto _ : state) benchmark::DoNotOptimize(babel::sjis_to_utf8(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_SjisToUtf8_Babel);

void BM_SjisToUtf8_Iconv(benchmark::State& state) { RunIconv(state, "UTF-8", "CP932", JapaneseSjis()); }
BENCHMARK(BM_SjisToUtf8_Iconv);

void BM_Utf8ToSjis_Babel(benchmark::State& state) {
  // Fetched before the loop, so making the text is not timed.
  const std::string& in = JapaneseUtf8();
  for (auto _ : state) benchmark::DoNotOptimize(babel::utf8_to_sjis(in));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Utf8ToSjis_Babel);

void BM_Utf8ToSjis_Iconv(benchmark::State& state) { RunIconv(state, "CP932", "UTF-8", JapaneseUtf8()); }
BENCHMARK(BM_Utf8ToSjis_Iconv);

}  // namespace
