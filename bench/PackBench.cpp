// Pack mounting and opening entries by name. Targets: a 10,000-entry pack mounts (with its 1000
// part-pack probes) in under 20 ms; an open after mounting costs hash look-ups, no folder scan.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CTalivenPackFile.h"
#include "tests/base/PackWriter.h"

namespace fs = std::filesystem;
using namespace taliven;

namespace {

constexpr int kEntries = 10000;

std::string EntryName(int i)
{
    return "image\\bg" + std::to_string(i % 100) + "\\cg" + std::to_string(i) + ".png";
}

// A folder holding "game.pfs" with kEntries small entries, removed at exit.
struct PackFolder {
    fs::path folder;
    std::string pack;
    PackFolder()
    {
        folder = fs::temp_directory_path() / ("taliven-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::vector<packwriter::Entry> entries;
        for (int i = 0; i < kEntries; ++i)
            entries.push_back({EntryName(i), "data" + std::to_string(i)});
        pack = (folder / "game.pfs").string();
        std::ofstream(pack, std::ios::binary) << packwriter::Pack('2', entries);
    }
    ~PackFolder() { fs::remove_all(folder); }
};

PackFolder& Folder()
{
    static PackFolder folder;
    return folder;
}

void BM_MountPack10000(benchmark::State& state)
{
    const std::string pack = Folder().pack;
    for (auto _ : state) {
        CPackFile::ClearCache();
        CTalivenPackFile file;
        if (file.MountPack(pack))
            state.SkipWithError("mount failed");
    }
    state.SetLabel("10000 entries + 1000 part probes");
}
BENCHMARK(BM_MountPack10000)->Unit(benchmark::kMillisecond);

// Entries of the root pack, opened by their relative names as a game does.
void BM_OpenRootPackEntry(benchmark::State& state)
{
    CPackFile::ClearCache();
    CPackFile::rootPackName = Folder().pack;
    int i = 0;
    for (auto _ : state) {
        CTalivenPackFile file;
        if (file.Open(EntryName(i)))
            state.SkipWithError("open failed");
        char byte;
        benchmark::DoNotOptimize(file.Read(&byte, 1));
        i = (i + 7919) % kEntries;
    }
    CPackFile::rootPackName = "root.pfs";
}
BENCHMARK(BM_OpenRootPackEntry)->Unit(benchmark::kMicrosecond);

// Entries of a pack named by the path's folder: "<folder>/game/<entry>".
void BM_OpenFolderPackEntry(benchmark::State& state)
{
    CPackFile::ClearCache();
    CPackFile::rootPackName = (Folder().folder / "none.pfs").string();
    const std::string prefix = (Folder().folder / "game").string() + "/";
    int i = 0;
    for (auto _ : state) {
        CTalivenPackFile file;
        if (file.Open(prefix + EntryName(i)))
            state.SkipWithError("open failed");
        i = (i + 7919) % kEntries;
    }
    CPackFile::rootPackName = "root.pfs";
}
BENCHMARK(BM_OpenFolderPackEntry)->Unit(benchmark::kMicrosecond);

} // namespace
