/*
 * Times CSerializer on a deque of small records and on a long run of separately tagged integers.
 * The record benchmarks share MakeRecords: one writes the deque into a fresh archive each pass,
 * the other writes it once before timing and then attaches a fresh archive to those bytes each
 * pass. The integer benchmark times writing, attaching and reading together. Throughput is counted
 * in archive bytes, not in the memory the records take.
 */
#include "base/CSerializer.h"

#include <benchmark/benchmark.h>

#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string>

namespace {

using taliven::CSerializer;

// Shaped like a script block: a line, a tag name and a few attributes.
struct CSmallRecord : taliven::ISerializable {
    int line = 0;
    std::string name;
    std::map<std::string, std::string> attributes;

    // Write and Read must agree on the tag and type of each field, or a field would not come back
    // as it was saved.
    void Write(CSerializer& archive) override
    {
        archive.WriteUInt32(line, 2);
        archive.WriteString(name, 3);
        archive.WriteStringMap(attributes, 4);
    }
    void Read(CSerializer& archive) override
    {
        archive.ReadUInt32(line, 2);
        archive.ReadString(name, 3);
        archive.ReadStringMap(attributes, 4);
    }
};

std::deque<CSmallRecord> MakeRecords(int count)
{
    std::deque<CSmallRecord> records(count);
    for (int i = 0; i < count; ++i) {
        records[i].line = i;
        records[i].name = "lyc";
        // Record 7 gets the id "bg.7", so the ids differ while the file value repeats.
        records[i].attributes = {{"id", "bg." + std::to_string(i)}, {"file", "images/background"}};
    }
    return records;
}

void BM_ArchiveWriteRecords(benchmark::State& state)
{
    std::deque<CSmallRecord> records = MakeRecords(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        CSerializer archive;
        archive.WriteScriptBlockDeque(records, 1);
        bytes = archive.GetData()->size;
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ArchiveWriteRecords)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ArchiveReadRecords(benchmark::State& state)
{
    std::deque<CSmallRecord> records = MakeRecords(static_cast<int>(state.range(0)));
    CSerializer writer;
    writer.WriteScriptBlockDeque(records, 1);
    // The bytes come from writer, which has to stay alive for the whole loop.
    const taliven::CBinaryStream::CMemoryInfo* data = writer.GetData();
    for (auto _ : state) {
        CSerializer archive;
        archive.Attach(data->data, data->size);
        std::deque<CSmallRecord> read;
        archive.ReadScriptBlockDeque(read, 1);
        benchmark::DoNotOptimize(read.size());
        // Freeing the records read is not the archive's work, nor is glibc's merging of the freed
        // chunks, which it would otherwise do inside the next timed large allocation.
        state.PauseTiming();
        // Left to the deque's destructor, this would run at the end of the loop body, after
        // ResumeTiming.
        read.clear();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(data->size) * state.iterations());
}
BENCHMARK(BM_ArchiveReadRecords)->Arg(100000)->Unit(benchmark::kMillisecond);

// Many distinct tags at one level: the tag table must not cost quadratic time either way.
void BM_ArchiveManyTags(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        CSerializer writer;
        for (uint32_t tag = 1; tag <= count; ++tag)
            writer.WriteUInt32(tag, tag);
        const taliven::CBinaryStream::CMemoryInfo* data = writer.GetData();
        CSerializer reader;
        reader.Attach(data->data, data->size);
        // Unsigned, so wrapping is well defined: tags 1 to 100000 add up to 5000050000, which is
        // past 32 bits.
        uint32_t sum = 0;
        for (uint32_t tag = 1; tag <= count; ++tag) {
            uint32_t value = 0;
            reader.ReadUInt32(value, tag);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
        bytes = data->size;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
// For ten times the tags, linear cost gives about ten times the time and quadratic cost about a
// hundred.
BENCHMARK(BM_ArchiveManyTags)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
