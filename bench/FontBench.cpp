// Glyph rendering through the font renderer against FreeType's own load and render of the same
// glyphs (IPA Gothic at 24 pixels), cache hits, and selecting a face that is already open.
// Targets: a cache miss costs at most 1.3 times FreeType's load and render of that glyph; selecting
// an open face reads and parses no font file (file_reads stays 0).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/text/RealFont.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "babel/babel.h"
#include "base/CFileFactory.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/Win32/CSystemFont.h"

namespace {

using namespace taliven;

// 256 Shift_JIS kana and kanji codes, the mix of message text.
const std::vector<uint16_t>& SjisCodes()
{
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> c;
        for (int i = 0; i < 83; ++i)
            c.push_back(static_cast<uint16_t>(0x829F + i)); // hiragana
        for (int i = 0; c.size() < 256; ++i)
            c.push_back(static_cast<uint16_t>(0x889F + i % 94 + (i / 94) * 0x100)); // level 1 kanji
        return c;
    }();
    return codes;
}

const std::vector<FT_ULong>& UnicodeCodes()
{
    static const std::vector<FT_ULong> codes = [] {
        std::vector<FT_ULong> c;
        for (uint16_t s : SjisCodes()) {
            const char bytes[2] = {static_cast<char>(s >> 8), static_cast<char>(s & 255)};
            c.push_back(babel::sjis_cp932_to_unicode(std::string_view(bytes, 2))[0]);
        }
        return c;
    }();
    return codes;
}

constexpr int kIterations = 40000; // each miss takes atlas room that is never given back

void BM_FreeTypeLoadAndRender(benchmark::State& state)
{
    const std::string path = test::FindIpaGothic();
    // A face over the file's bytes in memory, as the engine's back end opens it.
    std::vector<unsigned char> bytes;
    if (FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        unsigned char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(file);
    }
    FT_Library library;
    FT_Face face;
    if (bytes.empty() || FT_Init_FreeType(&library) ||
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = 24 * 64;
    FT_Request_Size(face, &request);
    const std::vector<FT_ULong>& codes = UnicodeCodes();
    size_t i = 0;
    for (auto _ : state) {
        FT_Load_Char(face, codes[i++ & 255], FT_LOAD_RENDER);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRender)->Iterations(kIterations);

// Every call a miss: the text colour changes with each pass over the codes.
void BM_FontRendererGlyphCacheMiss(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    const std::string path = test::FindIpaGothic();
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    if (renderer.SelectFont(path.c_str(), 128, 24, false, false, false, false, false)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    const std::vector<uint16_t>& codes = SjisCodes();
    static int pass = 0x100000; // colours no other benchmark uses
    size_t i = 0;
    for (auto _ : state) {
        if ((i & 255) == 0)
            ++pass;
        benchmark::DoNotOptimize(renderer.RenderGlyph(codes[i++ & 255], pass, 0, 0));
    }
}
BENCHMARK(BM_FontRendererGlyphCacheMiss)->Iterations(kIterations);

// Both sides in one loop, pass by pass over the same 256 glyphs, so that the machine's load falls
// on both alike: miss_ns and freetype_ns per glyph and their ratio.
void BM_GlyphCacheMissAgainstFreeType(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    const std::string path = test::FindIpaGothic();
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    std::vector<unsigned char> bytes;
    if (FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        unsigned char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(file);
    }
    FT_Library library;
    FT_Face face;
    if (bytes.empty() || renderer.SelectFont(path.c_str(), 128, 24, false, false, false, false, false) ||
        FT_Init_FreeType(&library) ||
        FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = 24 * 64;
    FT_Request_Size(face, &request);
    const std::vector<uint16_t>& sjis = SjisCodes();
    const std::vector<FT_ULong>& unicode = UnicodeCodes();
    static int pass = 0x400000;
    double missSeconds = 0, freeTypeSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (FT_ULong code : unicode) {
            FT_Load_Char(face, code, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        const auto middle = Clock::now();
        ++pass;
        for (uint16_t code : sjis)
            benchmark::DoNotOptimize(renderer.RenderGlyph(code, pass, 0, 0));
        const auto end = Clock::now();
        freeTypeSeconds += std::chrono::duration<double>(middle - start).count();
        missSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double glyphs = static_cast<double>(state.iterations()) * 256;
    state.counters["freetype_ns"] = freeTypeSeconds / glyphs * 1e9;
    state.counters["miss_ns"] = missSeconds / glyphs * 1e9;
    state.counters["ratio"] = missSeconds / freeTypeSeconds;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_GlyphCacheMissAgainstFreeType)->Iterations(kIterations / 256);

void BM_FontRendererGlyphCacheMissOutlineShadow(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    const std::string path = test::FindIpaGothic();
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    if (renderer.SelectFont(path.c_str(), 128, 24, false, false, false, false, false)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    renderer.SetOutline(true);
    renderer.SetShadow(true);
    const std::vector<uint16_t>& codes = SjisCodes();
    static int pass = 0x200000;
    size_t i = 0;
    for (auto _ : state) {
        if ((i & 255) == 0)
            ++pass;
        benchmark::DoNotOptimize(renderer.RenderGlyph(codes[i++ & 255], pass, 0x000080, 0x202020));
    }
}
BENCHMARK(BM_FontRendererGlyphCacheMissOutlineShadow)->Iterations(kIterations);

void BM_FontRendererGlyphCacheHit(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    const std::string path = test::FindIpaGothic();
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    if (renderer.SelectFont(path.c_str(), 128, 24, false, false, false, false, false)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    const std::vector<uint16_t>& codes = SjisCodes();
    for (uint16_t code : codes)
        renderer.RenderGlyph(code, 0x300000, 0, 0);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.RenderGlyph(codes[i++ & 255], 0x300000, 0, 0));
}
BENCHMARK(BM_FontRendererGlyphCacheHit);

// Plain readers that count the font files opened.
class CCountingFactory : public CFileFactory {
public:
    int opens = 0;
    std::unique_ptr<CFile> Create() override { return std::make_unique<CCountingFile>(opens); }

private:
    class CCountingFile : public CFile {
    public:
        explicit CCountingFile(int& opens) : opens(opens) {}
        bool Open(const std::string& name) override
        {
            ++opens;
            return CFile::Open(name);
        }

    private:
        int& opens;
    };
};

// The text layout selects again whenever size or weight changes between blocks.
void BM_SelectOpenFreeTypeFace(benchmark::State& state)
{
    CCountingFactory files;
    CSurfaceFactory surfaces;
    const std::string path = test::FindIpaGothic();
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    if (renderer.SelectFont(path.c_str(), 128, 24, false, false, false, false, false)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    const int before = files.opens;
    int n = 0;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(renderer.SelectFont(path.c_str(), 128, (n & 1) ? 24 : 32, n & 2, false, false, false, false));
    }
    state.counters["file_reads"] = files.opens - before;
}
BENCHMARK(BM_SelectOpenFreeTypeFace);

void BM_SelectOpenSystemFace(benchmark::State& state)
{
    CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CSystemFont>()}, &surfaces);
    const std::string face = babel::utf8_to_sjis("ＭＳ ゴシック");
    renderer.SelectFont(face.c_str(), 128, 24, false, false, false, false, false);
    int n = 0;
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(renderer.SelectFont(face.c_str(), 128, (n & 1) ? 24 : 32, n & 2, false, false, false, false));
    }
}
BENCHMARK(BM_SelectOpenSystemFace);

} // namespace
