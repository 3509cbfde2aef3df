// Glyph rendering through the font renderer against FreeType's own load and render of the same
// glyphs (IPA Gothic at 24 pixels), cache hits, and selecting a face that is already open; the
// pre-rendered font's miss against the FreeType back end's miss on the same glyphs; the turned
// glyphs of a vertical-writing system face ("@IPAGothic") against FreeType's load and render.
// Targets: a cache miss costs at most 1.3 times FreeType's load and render of that glyph, a turned
// glyph's miss too; selecting an open face reads and parses no font file (file_reads stays 0); a
// pre-rendered glyph miss costs at most 1.5 times the FreeType back end's miss.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CMemoryBuffer.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "babel/babel.h"
#include "base/CFileFactory.h"
#include "tests/text/RealFont.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/CRenderedFont.h"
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
// on both alike: the renderer's misses (in new colours from pass on) and FreeType's own load and
// render, as missCounter and freetype_ns per glyph and their ratio. selected: the renderer has
// its font.
void MissAgainstFreeType(benchmark::State& state, CFontRenderer& renderer, bool selected, int& pass,
                         const char* missCounter)
{
    const std::string path = test::FindIpaGothic();
    std::vector<unsigned char> bytes;
    if (FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        unsigned char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(file);
    }
    FT_Library library;
    FT_Face face;
    if (bytes.empty() || !selected || FT_Init_FreeType(&library) ||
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
    state.counters[missCounter] = missSeconds / glyphs * 1e9;
    state.counters["ratio"] = missSeconds / freeTypeSeconds;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

void BM_GlyphCacheMissAgainstFreeType(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    static int pass = 0x400000;
    const bool selected = !renderer.SelectFont(test::FindIpaGothic().c_str(), 128, 24, false, false, false, false, false);
    MissAgainstFreeType(state, renderer, selected, pass, "miss_ns");
}
BENCHMARK(BM_GlyphCacheMissAgainstFreeType)->Iterations(kIterations / 256);

// The same through the system font back end in its vertical-writing face: every glyph of the mix
// is full-width, so each miss looks up its vertical form and turns the bitmap.
void BM_TurnedGlyphMissAgainstFreeType(benchmark::State& state)
{
    static CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CSystemFont>()}, &surfaces);
    static int pass = 0x600000;
    const bool selected = !test::FindIpaGothic().empty() &&
                          !renderer.SelectFont("@IPAGothic", 128, 24, false, false, false, false, false);
    MissAgainstFreeType(state, renderer, selected, pass, "turned_ns");
}
BENCHMARK(BM_TurnedGlyphMissAgainstFreeType)->Iterations(kIterations / 256);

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

// The entry of a Shift_JIS code in an "rft1" file's table.
int RenderedFontIndex(int code)
{
    static const int ranges[][2] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
    int before = 0;
    for (const auto& range : ranges) {
        if (code >= range[0] && code <= range[1])
            return before + code - range[0];
        before += range[1] - range[0] + 1;
    }
    return -1;
}

// The 256 glyphs of SjisCodes() and "A" as FreeType renders them, each a grey PNG of its whole
// cell, in a pre-rendered font file; the answer is its face (the file is face + "_24.rft").
const std::string& RenderedFace()
{
    static const std::string face = []() -> std::string {
        CFileFactory files;
        CFreeTypeFont font(files);
        if (font.Create(test::FindIpaGothic().c_str(), 128, 24, false, false, false))
            return "";
        std::vector<std::pair<int, std::vector<unsigned char>>> records;
        std::vector<uint16_t> codes = SjisCodes();
        codes.push_back('A'); // a font without "A" is not taken for one
        for (uint16_t code : codes) {
            const unsigned char* pixels = nullptr;
            int advance, cellHeight, left, top, width, rows, bytesPerPixel, pitch;
            if (font.GetGlyph(code, pixels, advance, cellHeight, left, top, width, rows, bytesPerPixel, pitch))
                continue;
            CSurface cell;
            cell.Init(advance, cellHeight, ISurface::PIXEL_BITS_8, 0);
            cell.Clear();
            for (int y = 0; y < rows; ++y)
                std::memcpy(cell.GetRow(top + y) + left, pixels + y * pitch, static_cast<size_t>(width));
            CMemoryBuffer png(4096);
            CPng().EncodeNoText(cell, png, -1);
            records.emplace_back(RenderedFontIndex(code), std::vector<unsigned char>(png.data, png.data + png.size));
        }
        const int entries = 94 + 63 + 7869 + 2661 + 2493;
        std::vector<unsigned char> table(static_cast<size_t>(entries) * 8);
        std::vector<unsigned char> body;
        auto put = [&](size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                table[at + i] = static_cast<unsigned char>(value >> (8 * i));
        };
        for (const auto& [index, png] : records) {
            put(static_cast<size_t>(index) * 8, static_cast<uint32_t>(4 + table.size() + body.size()));
            put(static_cast<size_t>(index) * 8 + 4, static_cast<uint32_t>(png.size()));
            body.insert(body.end(), png.begin(), png.end());
        }
        const std::string path = (std::filesystem::temp_directory_path() / "taliven-bench-ipa").string();
        FILE* file = std::fopen((path + "_24.rft").c_str(), "wb");
        std::fwrite("rft1", 1, 4, file);
        std::fwrite(table.data(), 1, table.size(), file);
        std::fwrite(body.data(), 1, body.size(), file);
        std::fclose(file);
        std::atexit([] { std::filesystem::remove(RenderedFace() + "_24.rft"); });
        return path;
    }();
    return face;
}

// Both back ends through the font renderer, pass by pass over the same 256 glyphs in new colours:
// rendered_ns and freetype_ns per glyph and their ratio.
void BM_RenderedGlyphMissAgainstFreeType(benchmark::State& state)
{
    static CFileFactory files;
    static CSurfaceFactory surfaces;
    static CGraphicLoaders loaders(&files);
    static const bool registered = !loaders.AddLoader(new CPng());
    const std::string path = test::FindIpaGothic();
    CFontRenderer freeType({std::make_shared<CFreeTypeFont>(files)}, &surfaces);
    CFontRenderer rendered({std::make_shared<CRenderedFont>(&loaders, &files)}, &surfaces);
    if (!registered || RenderedFace().empty() ||
        freeType.SelectFont(path.c_str(), 128, 24, false, false, false, false, false) ||
        rendered.SelectFont(RenderedFace().c_str(), 128, 24, false, false, false, false, false)) {
        state.SkipWithError("IPA Gothic not found");
        return;
    }
    const std::vector<uint16_t>& codes = SjisCodes();
    static int pass = 0x500000;
    double renderedSeconds = 0, freeTypeSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        ++pass;
        const auto start = Clock::now();
        for (uint16_t code : codes)
            benchmark::DoNotOptimize(freeType.RenderGlyph(code, pass, 0, 0));
        const auto middle = Clock::now();
        for (uint16_t code : codes)
            benchmark::DoNotOptimize(rendered.RenderGlyph(code, pass, 0, 0));
        const auto end = Clock::now();
        freeTypeSeconds += std::chrono::duration<double>(middle - start).count();
        renderedSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double glyphs = static_cast<double>(state.iterations()) * 256;
    state.counters["freetype_ns"] = freeTypeSeconds / glyphs * 1e9;
    state.counters["rendered_ns"] = renderedSeconds / glyphs * 1e9;
    state.counters["ratio"] = renderedSeconds / freeTypeSeconds;
}
BENCHMARK(BM_RenderedGlyphMissAgainstFreeType)->Iterations(kIterations / 256);

} // namespace
