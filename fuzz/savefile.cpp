// Reads arbitrary bytes as a save file of the player kinds: the header check, then the read marks
// and the prefixed variables that saveg.dat and system.dat hold.
#include "base/CSerializer.h"
#include "script/CSaveFile.h"
#include "script/CTalivenVariables.h"

#include <cstdint>
#include <cstdlib>

using namespace taliven;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    char kind = 0;
    uint32_t version = 0;
    if (CSaveFile::ParseHeader(bytes, kind, version)) {
        return 0;
    }
    if (size < CSaveFile::kHeaderSize || version / 100 != 10) {
        std::abort();
    }
    CSerializer archive;
    archive.Attach(bytes.data() + CSaveFile::kHeaderSize, static_cast<uint32_t>(size - CSaveFile::kHeaderSize));
    std::map<std::string, std::unordered_set<int>> marks;
    CTalivenVariables variables;
    archive.ReadStringIntSetMap(marks, 1);
    variables.ReadPrefixed(archive, kind == 'G' ? 2 : 1);
    return 0;
}
