// A pack file of any bytes: mounting, listing and reading every entry must stay inside the file,
// allocate only what the file can hold, and terminate.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/CTalivenPackFile.h"

namespace {

// Owns a temporary folder and the path of the one pack file in it. If the folder cannot be made,
// folder stays empty, which the caller must check before using pack.
struct Workspace {
    std::string folder;
    std::string pack;
    Workspace()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/taliven-fuzz-pack-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()))
            folder = buffer.data();
        pack = folder + "/p.pfs";
    }
    // The file goes first, as rmdir removes only an empty folder.
    ~Workspace()
    {
        ::unlink(pack.c_str());
        ::rmdir(folder.c_str());
    }
};

std::string EngineName(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so all runs in a process share one folder, removed at exit; each run overwrites the
    // pack file.
    static Workspace workspace;
    if (workspace.folder.empty())
        return 0;
    std::FILE* out = std::fopen(workspace.pack.c_str(), "wb");
    if (!out)
        return 0;
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    using taliven::CPackFile;
    // The path stays the same while its contents change with each run, so the cache must be
    // emptied before mounting, or an earlier run's pack could be used.
    CPackFile::ClearCache();
    CPackFile::rootPackName = workspace.folder + "/none.pfs";
    const std::string packName = EngineName(workspace.pack);
    taliven::CTalivenPackFile file;
    if (file.Mount(packName, true))
        return 0;
    std::vector<std::string> names;
    file.List(packName, names);
    size_t opened = 0;
    for (const std::string& name : names) {
        // Limits the work per input to 32 entries, counting those that fail to open.
        if (++opened > 32)
            break;
        if (file.Open(packName + "\\" + name))
            continue;
        char buffer[256];
        file.Seek(0, 2);
        file.Tell();
        file.Seek(-1, 1);
        file.Seek(0, 0);
        // Reads at most 64 * 256 = 16384 bytes of an entry, whatever size it claims.
        for (int reads = 0; reads < 64 && file.Read(buffer, sizeof buffer) > 0; ++reads) {
        }
        std::unique_ptr<taliven::CFile> clone = file.Clone(true);
        clone->Read(buffer, sizeof buffer);
    }
    return 0;
}
