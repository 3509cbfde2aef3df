// Parsing speed of a generated 10 MB scenario (target: at least 50 MB/s, memory linear in blocks).
#include "script/CTalivenParser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <string>

namespace {

using namespace taliven;

// Builds one large script by repeating a fixed group of labels, tags, text, branches, a loop and
// comments with a running number, then times a fresh parser over it in each iteration. The text
// and the CIni are made once before the loop and shared by all the parses. Heap use is read before
// the parser exists and again while it still holds its blocks.
std::string MakeScenario(size_t bytes)
{
    std::string s;
    // The loop checks the size before adding a whole group, so the text can pass the limit by part
    // of one; the spare 4096 bytes take that without a reallocation.
    s.reserve(bytes + 4096);
    int n = 0;
    while (s.size() < bytes) {
        const std::string i = std::to_string(n++);
        s += "*label" + i + "\n";
        s += "[font size=24 color=0xFFFFFF bold=1]\n";
        s += "\xE3\x80\x8C\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\xE3\x80\x8D"
             "\xE3\x81\xA8\xE5\xBD\xBC\xE5\xA5\xB3\xE3\x81\xAF\xE8\xA8\x80\xE3\x81\xA3\xE3\x81\x9F\xE3\x80\x82@\n";
        s += "chara hero,smile ; a line tag\n";
        s += "[if estimate=$f.flag" + i + "==1]\n";
        s += "\\The first branch of the text, with an ordinary length.[l][r]\n";
        s += "[elseif estimate=\"$t.count > 3\"]\n";
        s += "\\The second branch.\n";
        s += "[else]\n";
        s += "// nothing here\n";
        s += "[/if]\n";
        s += "[loop estimate=$t.i<3]\n[var name=t.i value=$t.i+1]\n[/loop]\n";
        s += "/* a block comment\n   over two lines */\n";
        s += "[lyc id=bg file=\"image/bg" + i + ".png\" x=0 y=0 layer=10]\n\n";
    }
    return s;
}

void BM_ParseScenario(benchmark::State& state)
{
    const std::string text = MakeScenario(10 * 1024 * 1024);
    auto ini = std::make_shared<CIni>();
    ini->Parse(std::string("[chara]\n0=name\n1=face\n"));
    // Both are overwritten in each iteration, so the counters describe the last parse.
    size_t blocks = 0;
    size_t heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto parser = std::make_unique<CTalivenParser>(ini);
        parser->SetSource(text.c_str(), CharsetKind_Utf8);
        parser->Parse();
        blocks = parser->blocks.size();
        benchmark::DoNotOptimize(parser->blocks.data());
        state.PauseTiming();
        heapBytes = mallinfo2().uordblks - before;
        state.ResumeTiming();
        // The blocks outlive the parse in the interpreter; their release is not part of it.
        state.PauseTiming();
        // Freed by hand while the clock is stopped; left to the end of the loop body, the
        // destructor would run with timing on.
        parser.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["bytes_per_block"] = static_cast<double>(text.size()) / static_cast<double>(blocks);
    state.counters["heap_per_block"] = static_cast<double>(heapBytes) / static_cast<double>(blocks);
}
BENCHMARK(BM_ParseScenario)->Unit(benchmark::kMillisecond);

} // namespace
