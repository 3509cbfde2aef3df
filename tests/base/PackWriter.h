#pragma once
// Writes ".pfs" packs byte by byte in the layouts the pack reader reads, for the tests.
#include <cstdint>
#include <string>
#include <vector>

#include "base/CPackFile.h"

namespace packwriter {

struct Record {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

struct Entry {
    std::string name;
    std::string data;
};

inline std::string U32(uint32_t v)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Str(const std::string& s)
{
    return U32(static_cast<uint32_t>(s.size())) + s;
}

// "pf0", the count and 268-byte records; offsets as given (relative to the pack's start).
inline std::string Pf0Head(const std::vector<Record>& records)
{
    std::string out = "pf0" + U32(static_cast<uint32_t>(records.size()));
    for (const Record& r : records) {
        std::string field = r.name.substr(0, 260);
        field.resize(260, '\0');
        out += field + U32(r.offset) + U32(r.size);
    }
    return out;
}

// The archive index of "pf1".."pf3", not yet scrambled.
inline std::string ArchiveIndex(char version, const std::vector<Record>& records)
{
    std::string index = U32(0) + U32(static_cast<uint32_t>(records.size()));
    for (const Record& r : records) {
        index += Str(r.name);
        if (version == '1') {
            index += U32(r.offset) + U32(r.size);
        } else {
            const std::string nested = U32(0) + Str("stored path") + U32(r.offset) + U32(r.size);
            index += U32(static_cast<uint32_t>(nested.size())) + nested;
        }
    }
    return index;
}

inline std::string Scramble(std::string bytes, const std::string& key)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

// "pfN", the index length and the (scrambled, for "pf3") index.
inline std::string ArchiveHead(char version, const std::string& index,
                               const std::string& key = taliven::CPackFile::DefaultIndexKey())
{
    const std::string stored = version == '3' ? Scramble(index, key) : index;
    return std::string("pf") + version + U32(static_cast<uint32_t>(stored.size())) + stored;
}

// A complete pack whose entries' bytes follow the index; `base` is the file position the pack
// will start at (for packs appended to an executable).
inline std::string Pack(char version, const std::vector<Entry>& entries, uint32_t base = 0,
                        const std::string& key = taliven::CPackFile::DefaultIndexKey())
{
    std::vector<Record> records;
    for (const Entry& e : entries)
        records.push_back({e.name, 0, static_cast<uint32_t>(e.data.size())});
    const size_t headSize = version == '0' ? Pf0Head(records).size() : 7 + ArchiveIndex(version, records).size();
    uint32_t at = static_cast<uint32_t>(headSize);
    for (Record& r : records) {
        r.offset = version == '0' ? at : base + at;
        at += r.size;
    }
    std::string out = version == '0' ? Pf0Head(records) : ArchiveHead(version, ArchiveIndex(version, records), key);
    for (const Entry& e : entries)
        out += e.data;
    return out;
}

// An executable of `prefixSize` bytes beginning "MZ" with the pack appended; its start is stored at
// offset 28, or (when viaOffset28 is false) 0 there and the start in the file's last 4 bytes.
inline std::string Executable(uint32_t prefixSize, const std::string& pack, bool viaOffset28)
{
    std::string exe(prefixSize, 'x');
    exe[0] = 'M';
    exe[1] = 'Z';
    exe.replace(28, 4, U32(viaOffset28 ? prefixSize : 0));
    exe += pack;
    if (!viaOffset28)
        exe += U32(prefixSize);
    return exe;
}

// An ELF executable of `prefixSize` bytes with the pack appended and its start in the last 4 bytes.
inline std::string ElfExecutable(uint32_t prefixSize, const std::string& pack)
{
    std::string exe(prefixSize, '\0');
    exe.replace(0, 4, "\x7F" "ELF");
    return exe + pack + U32(prefixSize);
}

} // namespace packwriter
