/*
 * Opens a path as a loose file or as a window onto part of a pack file, with CFile doing the real
 * I/O. Open falls back to OpenInPacks, where Mount reads pack indexes through this same reader
 * into the process-wide packIndex and FindEntry supplies the header that OpenEntry adopts. Tell,
 * Seek, Read and GetSize then work relative to that header, while calls qualified with CFile:: see
 * the physical file. Methods that open or mount return true on failure, but ReadIndex returns true
 * on success.
 */
#include "base/CPackFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/CByteCursor.h"
#include "base/CFileName.h"
#include "base/CSerializer.h"
#include "base/MbString.h"
#include "platform/os/FileSystem.h"
#include "platform/os/OsServices.h"

namespace taliven {
namespace {

constexpr size_t kSignatureSize = 3;
constexpr size_t kFixedNameSize = 260;
constexpr size_t kFixedRecordSize = kFixedNameSize + 8;
constexpr int kPartCount = 1000;
constexpr int32_t kAppendedStartOffset = 28;

const uint8_t kBuiltInIndexKey[20] = {
    0x6B, 0x2E, 0xD1, 0x94, 0x3F, 0xA8, 0x57, 0x0C, 0xE2, 0x79,
    0x1B, 0xC6, 0x8D, 0x40, 0xF3, 0x25, 0x9A, 0x64, 0xBE, 0x13,
};

// Skips an archive's tag table (a count and that many 8-byte pairs); false when it is cut short.
bool SkipTagTable(CByteCursor& cursor)
{
    uint32_t count = 0;
    // Dividing what is left avoids a product that could overflow: with 20 bytes left, a count of 2
    // passes and 3 fails.
    if (!cursor.ReadUInt32(count) || count > cursor.Remaining() / 8)
        return false;
    return cursor.Skip(static_cast<size_t>(count) * 8);
}

// "pf1".."pf3" index: tag table, entry count, entries. A record that cannot be read whole is left
// out; where the data can no longer be followed, the rest is. The first of equal names is kept.
void ParseArchiveIndex(char version, const std::vector<uint8_t>& bytes, const std::string& packName,
                       CPackFile::Index& out)
{
    CByteCursor cursor(bytes.data(), bytes.size());
    uint32_t count = 0;
    if (!SkipTagTable(cursor) || !cursor.ReadUInt32(count))
        return;
    for (uint32_t i = 0; i < count && cursor.Remaining() > 0; ++i) {
        std::string name;
        if (!cursor.ReadString(name))
            return;
        CPackFile::CHeader entry(packName, 0, 0);
        if (version == '1') {
            // This layout has no record size, so after a failed read there is no telling where the
            // next entry starts; the entries already found are kept.
            if (!cursor.ReadUInt32(entry.offset) || !cursor.ReadUInt32(entry.size))
                return;
        } else {
            uint32_t recordSize = 0;
            CByteCursor record(nullptr, 0);
            if (!cursor.ReadUInt32(recordSize) || !cursor.Sub(recordSize, record))
                return;
            // Lookups use the name from the outer index; this inner path is read just to reach the
            // fields behind it. A bad record costs only itself, as recordSize has bounded it.
            std::string storedPath;
            if (!SkipTagTable(record) || !record.ReadString(storedPath) || !record.ReadUInt32(entry.offset) ||
                !record.ReadUInt32(entry.size))
                continue;
        }
        out.emplace(name, entry);
    }
}

} // namespace

std::unordered_map<std::string, CPackFile::Index> CPackFile::packIndex;
std::unordered_set<std::string> CPackFile::failedNames;
std::string CPackFile::rootPackName = "root.pfs";
const std::string CPackFile::packExtension = ".pfs";
std::string CPackFile::indexKey(reinterpret_cast<const char*>(kBuiltInIndexKey), sizeof kBuiltInIndexKey);

void CPackFile::CHeader::Write(CSerializer& archive)
{
    archive.WriteString(path, 0);
    archive.WriteUInt32(offset, 0);
    archive.WriteUInt32(size, 0);
}

void CPackFile::CHeader::Read(CSerializer& archive)
{
    archive.ReadString(path, 0);
    archive.ReadUInt32(offset, 0);
    archive.ReadUInt32(size, 0);
}

CPackFile::CPackFile() = default;

CPackFile::~CPackFile() = default;

std::unique_ptr<CFile> CPackFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CPackFile>();
    if (copyState)
        copy->ShareStateOf(*this);
    return copy;
}

void CPackFile::ShareStateOf(const CPackFile& other)
{
    CFile::ShareStateOf(other);
    header = other.header;
}

const std::string& CPackFile::DefaultIndexKey()
{
    static const std::string key(reinterpret_cast<const char*>(kBuiltInIndexKey), sizeof kBuiltInIndexKey);
    return key;
}

bool CPackFile::SetIndexKey(const std::string& key)
{
    // The fixed length keeps indexKey from being empty, which the modulo in ReadIndex relies on. A
    // new key affects later mounts only, as indexes already in packIndex were unscrambled when
    // read.
    if (key.size() != sizeof kBuiltInIndexKey)
        return true;
    indexKey = key;
    return false;
}

const std::string& CPackFile::GetIndexKey()
{
    return indexKey;
}

void CPackFile::ClearCache()
{
    packIndex.clear();
    failedNames.clear();
    os::ClearFileNameCache();
}

// With components a, b, c and position 0 this gives b\c; with position 2 it gives an empty string.
std::string CPackFile::JoinPath(const std::vector<std::string>& components, size_t position)
{
    std::string joined;
    for (size_t i = position + 1; i < components.size(); ++i) {
        if (i > position + 1)
            joined += '\\';
        joined += components[i];
    }
    return joined;
}

const CPackFile::CHeader* CPackFile::FindEntry(const std::string& packName, const std::string& entryName) const
{
    // Uses find instead of operator[], because an empty index created here would make Mount take
    // the pack as mounted.
    const auto pack = packIndex.find(packName);
    if (pack == packIndex.end())
        return nullptr;
    const auto entry = pack->second.find(entryName);
    return entry == pack->second.end() ? nullptr : &entry->second;
}

bool CPackFile::OpenEntry(const CHeader& entry, const std::string& convertedPath)
{
    // The entry is copied first: reopening may not invalidate what we read from.
    const CHeader found = entry;
    if (CFile::Open(found.path))
        return true;
    // Seek adds header.offset, so the header must be in place before the move to the entry's first
    // byte.
    header = found;
    name = convertedPath;
    Seek(0, 0);
    return false;
}

std::string CPackFile::StartOpen(const std::string& path)
{
    if (IsOpen())
        Close();
    header = CHeader();
    std::string converted(path);
    std::replace(converted.begin(), converted.end(), '/', '\\');
    return converted;
}

bool CPackFile::Open(const std::string& path)
{
    const std::string converted = StartOpen(path);
    if (!CFile::Open(converted)) {
        const int size = CFile::GetSize();
        // A loose file gets a window that starts at 0 and covers all of it, so the relative
        // methods need no special case.
        header = CHeader(0, size < 0 ? 0 : static_cast<uint32_t>(size));
        return false;
    }
    return OpenInPacks(converted);
}

bool CPackFile::OpenPacked(const std::string& path)
{
    return OpenInPacks(StartOpen(path));
}

bool CPackFile::OpenInPacks(const std::string& converted)
{
    const bool hasSeparator = converted.find('\\') != std::string::npos;

    // The root pack is asked for the whole path, and before failedNames is checked, so a
    // remembered failure cannot hide one of its entries.
    if (!MountPack(rootPackName)) {
        if (const CHeader* entry = FindEntry(rootPackName, converted))
            return OpenEntry(*entry, converted);
    }

    // With no separator there is no folder part that could name a pack. A remembered failure saves
    // trying to open files for each prefix again.
    if (!hasSeparator || failedNames.count(converted))
        return true;

    const std::vector<std::string> components = CFileName(converted).GetComponents();

    // Packs already mounted, then packs that can be mounted now.
    for (int pass = 0; pass < 2; ++pass) {
        std::string prefix;
        // For data\img\a.png the candidates run data, data.pfs, data\img, data\img.pfs and so on,
        // shortest prefix first; the rest of the path is the entry name, such as img\a.png in
        // data.pfs. The first pass consults packIndex alone, the second may go to disk. A
        // candidate that lacks the entry does not end the search.
        for (size_t i = 0; i < components.size(); ++i) {
            prefix += components[i];
            std::string candidate;
            if (pass == 0) {
                if (packIndex.count(prefix))
                    candidate = prefix;
                else if (packIndex.count(prefix + packExtension))
                    candidate = prefix + packExtension;
            } else {
                if (!MountPack(prefix))
                    candidate = prefix;
                else if (!MountPack(prefix + packExtension))
                    candidate = prefix + packExtension;
            }
            if (!candidate.empty()) {
                if (const CHeader* entry = FindEntry(candidate, JoinPath(components, i)))
                    return OpenEntry(*entry, converted);
            }
            prefix += '\\';
        }
    }

    failedNames.insert(converted);
    return true;
}

int CPackFile::Tell()
{
    const int position = CFile::Tell();
    if (position < 0)
        return -1;
    const int64_t relative = static_cast<int64_t>(position) - header.offset;
    // The end counts as inside: with offset 1000 and size 50, physical position 1050 gives 50 and
    // 1051 gives -1.
    if (relative < 0 || relative > header.size)
        return -1;
    return static_cast<int>(relative);
}

int CPackFile::Seek(int32_t offset, int origin)
{
    int64_t target = 0;
    // Moves from the start or the end are not held to the entry; landing outside it makes Tell
    // answer -1 and Read 0. With offset 1000 and size 50, Seek(-10, 2) goes to physical position
    // 1040.
    switch (origin) {
    case 0:
        target = static_cast<int64_t>(header.offset) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(header.offset) + header.size + offset;
        break;
    case 1: {
        const int current = CFile::Tell();
        if (current < 0)
            return 0;
        target = static_cast<int64_t>(current) + offset;
        if (target < header.offset || target > static_cast<int64_t>(header.offset) + header.size)
            return 0;
        break;
    }
    default:
        target = offset;
        break;
    }
    // CFile::Seek is given a signed 32-bit offset, so farther targets are refused instead of being
    // cut.
    if (target < 0 || target > INT32_MAX)
        return -1;
    return CFile::Seek(static_cast<int32_t>(target), 0);
}

int CPackFile::Read(void* buffer, uint32_t count)
{
    const int position = Tell();
    if (position < 0)
        return 0;
    // Tell has ruled out positions past size, so this cannot wrap. At 40 of 50 bytes a request for
    // 100 is cut to 10.
    const uint32_t left = header.size - static_cast<uint32_t>(position);
    return CFile::Read(buffer, std::min(count, left));
}

int CPackFile::GetSize()
{
    return static_cast<int>(std::min<uint32_t>(header.size, INT32_MAX));
}

int CPackFile::Close()
{
    if (!IsOpen())
        return -1;
    header = CHeader();
    return CFile::Close();
}

std::string CPackFile::GetPackPath() const
{
    return header.path;
}

bool CPackFile::List(const std::string& packName, std::vector<std::string>& out)
{
    if (MountPack(packName))
        return true;
    out.clear();
    for (const auto& entry : packIndex[packName])
        out.push_back(entry.first);
    return false;
}

bool CPackFile::MountPack(const std::string& packName)
{
    return Mount(packName, false);
}

bool CPackFile::Mount(const std::string& packName, bool isPart)
{
    if (packIndex.count(packName))
        return false;
    if (IsOpen())
        Close();
    if (CFile::Open(packName))
        return true;
    Index index;
    const int packSize = CFile::GetSize();
    const bool good = ReadIndex(packName, index);
    CFile::Close();
    if (!good)
        return true;
    DropEntriesPastTheEnd(packName, packSize, index);
    packIndex[packName] = std::move(index);
    if (isPart)
        return false;

    char partName[16];
    // Every number is tried, so gaps do not end the search. Each part is also mounted under its
    // own name, such as root.pfs.000, and merged entries keep the part's path in their header, so
    // OpenEntry opens the part. Assignment lets part .001 override .000 and the main pack. Passing
    // true for isPart stops a part from looking for parts of its own.
    for (int n = 0; n < kPartCount; ++n) {
        std::snprintf(partName, sizeof partName, ".%03d", n);
        const std::string part = packName + partName;
        if (Mount(part, true))
            continue;
        Index& merged = packIndex[packName];
        for (const auto& entry : packIndex[part])
            merged[entry.first] = entry.second;
    }
    return false;
}

void CPackFile::DropEntriesPastTheEnd(const std::string& packName, int packSize, Index& index)
{
    // Readers size their buffers by an entry's size, so an entry the pack cannot hold is dropped
    // rather than read as gigabytes of nothing.
    size_t dropped = 0;
    for (auto it = index.begin(); it != index.end();) {
        // The 64-bit sum cannot wrap. In a 1000-byte pack an entry at 900 may have size 100 but
        // not 101.
        if (static_cast<uint64_t>(it->second.offset) + it->second.size > static_cast<uint64_t>(std::max(packSize, 0))) {
            it = index.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    if (dropped != 0) {
        os::WriteDiagnostic(os::NativePathOf(packName) + ": " + std::to_string(dropped) +
                            " entries reach past the end of the pack and were dropped");
    }
}

bool CPackFile::ReadIndex(const std::string& packName, Index& out)
{
    const int fileSize = CFile::GetSize();
    if (fileSize < 0)
        return false;
    uint8_t signature[kSignatureSize];
    if (CFile::Read(signature, kSignatureSize) != static_cast<int>(kSignatureSize))
        return false;

    // start is where the pack begins: 0 for a plain pack, otherwise read from the executable it is
    // appended to.
    uint32_t start = 0;
    const bool windowsExecutable = signature[0] == 'M' && signature[1] == 'Z';
    // This platform's executables are ELF files; they carry an appended pack's start in their last
    // 4 bytes only, since offset 28 belongs to the ELF header.
    const bool elfExecutable = signature[0] == 0x7F && signature[1] == 'E' && signature[2] == 'L';
    if (windowsExecutable || elfExecutable) {
        uint8_t word[4];
        if (windowsExecutable) {
            if (CFile::Seek(kAppendedStartOffset, 0) != 0 || CFile::Read(word, 4) != 4)
                return false;
            start = LittleEndian32(word);
        }
        if (start == 0) {
            if (CFile::Seek(-4, 2) != 0 || CFile::Read(word, 4) != 4)
                return false;
            start = LittleEndian32(word);
        }
        // Three bytes were read above, so the subtraction cannot wrap. In a 5000-byte file the
        // largest accepted start is 4997, which leaves room for the signature.
        if (start > static_cast<uint32_t>(fileSize) - kSignatureSize || CFile::Seek(static_cast<int32_t>(start), 0) != 0 ||
            CFile::Read(signature, kSignatureSize) != static_cast<int>(kSignatureSize))
            return false;
    }
    if (signature[0] != 'p' || signature[1] != 'f' || signature[2] < '0' || signature[2] > '3')
        return false;
    const char version = static_cast<char>(signature[2]);

    uint8_t word[4];
    if (CFile::Read(word, 4) != 4)
        return false;
    // For version 0 this is a number of records, for the others the index length in bytes.
    const uint32_t count = LittleEndian32(word);
    const int position = CFile::Tell();
    if (position < 0)
        return false;
    const size_t remaining = static_cast<size_t>(fileSize - position);

    if (version == '0') {
        // A count the file cannot hold means a damaged index: the pack stays unmounted.
        if (count > remaining / kFixedRecordSize)
            return false;
        // The check above bounds this buffer by the file's real size: 1000 remaining bytes allow 3
        // records of 268 bytes.
        std::vector<uint8_t> records(static_cast<size_t>(count) * kFixedRecordSize);
        if (!records.empty() && CFile::Read(records.data(), static_cast<uint32_t>(records.size())) !=
                                    static_cast<int>(records.size()))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* record = records.data() + static_cast<size_t>(i) * kFixedRecordSize;
            const void* nul = std::memchr(record, '\0', kFixedNameSize);
            const size_t nameLength = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - record) : kFixedNameSize;
            // Stored offsets count from the pack's signature, so start is added, in 64 bits
            // because the sum may pass 32.
            const uint64_t offset = static_cast<uint64_t>(LittleEndian32(record + kFixedNameSize)) + start;
            if (offset > UINT32_MAX)
                continue;
            // Assignment keeps the last of equal names here, unlike emplace in ParseArchiveIndex.
            out[std::string(reinterpret_cast<const char*>(record), nameLength)] =
                CHeader(packName, static_cast<uint32_t>(offset), LittleEndian32(record + kFixedNameSize + 4));
        }
        return true;
    }

    // The index is parsed over the bytes the file really holds, never over a stated length.
    std::vector<uint8_t> bytes(std::min<size_t>(count, remaining));
    if (!bytes.empty()) {
        const int got = CFile::Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    }
    // Byte i is XORed with key byte i modulo 20, so byte 23 uses key byte 3.
    if (version == '3') {
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] ^= static_cast<uint8_t>(indexKey[i % indexKey.size()]);
    }
    // Whatever could be parsed is accepted, so a damaged index of versions 1 to 3 still mounts
    // with the entries that could be read.
    ParseArchiveIndex(version, bytes, packName, out);
    return true;
}

} // namespace taliven
