/*
 * Shows one record of a font file as if it were a whole file. Open checks the magic, picks the
 * code table for the version, turns the code into a table index and reads that entry's offset and
 * size. Read, Seek and Tell then translate between positions in the record and positions in the
 * underlying reader. The position lives in the reader alone, so views that share a reader also
 * move each other's position. Functions returning bool give true on failure.
 */
#include "text/CRenderedFontFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "base/ByteOrder.h"
#include "base/CFileFactory.h"
#include "base/CIni.h"

namespace taliven {
namespace {

struct CodeRange {
    int start;
    int end;
};

// The dense code tables: a code's entry is the count of the codes in the ranges before its range
// plus its distance from its range's start.
constexpr CodeRange kVersion0[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// Starts the third range at 0x8140 where kVersion0 has 0x8141, which shifts every index after that
// point by one.
constexpr CodeRange kVersion1[] = {{0x21, 0x7E}, {0xA1, 0xDF}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CodeRange kVersion3[] = {{0x00, 0x00}, {0x21, 0x7E},   {0xA1, 0xDF},  {0x8140, 0x9FFC},
                                   {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
constexpr CodeRange kVersion3Unicode[] = {{0x00, 0x00}, {0x21, 0x7E}, {0x80, 0xD7FF}, {0xE000, 0xFFFF}};

// In kVersion0 the code 0xA1 gives 94, the count of codes from 0x21 to 0x7E, and 0x8141 gives 94 +
// 63 = 157. A code in none of the ranges gives -1.
template <size_t N> int IndexOf(const CodeRange (&ranges)[N], int code)
{
    int before = 0;
    for (const CodeRange& range : ranges) {
        if (code >= range.start && code <= range.end) {
            return before + (code - range.start);
        }
        before += range.end - range.start + 1;
    }
    return -1;
}

// A font header is a few lines of INI text.
constexpr uint32_t kMaxHeaderSize = 1 << 16;

// Whether each "rft3" file, by the name it was opened with, has a UTF-8 header; kept for the
// process, as the files do not change while a game runs.
std::map<std::string, bool>& CharsetMap()
{
    static std::map<std::string, bool> map;
    return map;
}

bool ReadU32Pair(CFile& file, uint32_t& first, uint32_t& second)
{
    unsigned char bytes[8];
    if (file.Read(bytes, 8) != 8) {
        return true;
    }
    first = LittleEndian32(bytes);
    second = LittleEndian32(bytes + 4);
    return false;
}

} // namespace

CRenderedFontFile::CRenderedFontFile(CFileFactory* factory) : fileFactory(factory) {}

CRenderedFontFile::CRenderedFontFile() = default;

CRenderedFontFile::~CRenderedFontFile() = default;

std::unique_ptr<CFile> CRenderedFontFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CRenderedFontFile>(fileFactory);
    if (copyState) {
        copy->ShareStateOf(*this);
        // The reader is shared, not duplicated: reading or seeking through either view moves both.
        copy->reader = reader;
        copy->recordOffset = recordOffset;
        copy->recordSize = recordSize;
        copy->version = version;
        copy->is32Bit = is32Bit;
    }
    return copy;
}

bool CRenderedFontFile::Open(const std::string&)
{
    return true;
}

int CRenderedFontFile::Tell()
{
    if (!reader) {
        return -1;
    }
    const int position = reader->Tell();
    // The position just past the last byte is still inside, so reading to the end leaves Tell
    // equal to the record's size. Another user of the shared reader may have moved it out of the
    // record, which gives -1.
    if (position < recordOffset || position - recordOffset > recordSize) {
        return -1;
    }
    return position - recordOffset;
}

int CRenderedFontFile::Read(void* buffer, uint32_t count)
{
    const int position = Tell();
    if (position < 0) {
        return 0;
    }
    // Cuts the request at the record's end: at position 90 of a 100-byte record, a request for 32
    // bytes asks the reader for 10.
    return reader->Read(buffer, std::min<uint32_t>(count, static_cast<uint32_t>(recordSize - position)));
}

int CRenderedFontFile::Seek(int32_t offset, int origin)
{
    if (!reader) {
        return -1;
    }
    long long base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = Tell();
        if (base < 0) {
            return -1;
        }
        break;
    case 2:
        base = recordSize;
        break;
    default:
        return -1;
    }
    // Added in 64 bits, so a large offset cannot wrap around and slip past the range check.
    const long long position = base + offset;
    if (position < 0 || position > recordSize) {
        return -1;
    }
    return reader->Seek(static_cast<int32_t>(recordOffset + position), 0);
}

int CRenderedFontFile::GetSize()
{
    return recordSize;
}

int CRenderedFontFile::Close()
{
    if (!reader) {
        return -1;
    }
    reader.reset();
    recordOffset = 0;
    recordSize = 0;
    return 0;
}

const std::string& CRenderedFontFile::GetName() const
{
    return CFile::GetName();
}

bool CRenderedFontFile::ReadCharset(const std::string& name, bool& utf8)
{
    auto known = CharsetMap().find(name);
    if (known != CharsetMap().end()) {
        utf8 = known->second;
        return false;
    }
    uint32_t offset = 0;
    uint32_t size = 0;
    const long long fileSize = reader->GetSize();
    // Entry 0 follows directly after the four magic bytes. The sum of offset and size is widened,
    // as two 32-bit values could wrap to a small number.
    if (reader->Seek(4, 0) != 0 || ReadU32Pair(*reader, offset, size) || size > kMaxHeaderSize ||
        offset + static_cast<long long>(size) > fileSize || reader->Seek(static_cast<int32_t>(offset), 0) != 0) {
        return true;
    }
    std::vector<char> text(size);
    if (size && reader->Read(text.data(), size) != static_cast<int>(size)) {
        return true;
    }
    CIni header;
    header.Parse(text.data(), text.size());
    utf8 = header.GetValue("FONT", "CHARSET") == "UTF-8";
    // Stored only after a full read, so a header that failed is tried again next time.
    CharsetMap().emplace(name, utf8);
    return false;
}

bool CRenderedFontFile::Open(const std::string& name, int code)
{
    recordOffset = 0;
    recordSize = 0;
    reader.reset();
    if (!fileFactory) {
        return true;
    }
    std::shared_ptr<CFile> file = fileFactory->Create();
    // Tries the name as given first and adds the extension only when that fails.
    if (!file || (file->Open(name) && file->Open(name + ".rft"))) {
        return true;
    }
    return Open(std::move(file), name, code);
}

bool CRenderedFontFile::Open(std::shared_ptr<CFile> file, const std::string& name, int code)
{
    recordOffset = 0;
    recordSize = 0;
    reader = std::move(file);
    char magic[4];
    if (!reader || reader->Seek(0, 0) != 0 || reader->Read(magic, 4) != 4 || std::memcmp(magic, "rft", 3) != 0 || magic[3] < '0' || magic[3] > '3') {
        reader.reset();
        return true;
    }
    // '1' and '2' share a code table and differ only in the colour flag.
    version = magic[3] == '0' ? 0 : magic[3] == '3' ? 3 : 1;
    is32Bit = magic[3] == '2';
    int index = -1;
    if (version == 0) {
        index = IndexOf(kVersion0, code);
    } else if (version == 1) {
        index = IndexOf(kVersion1, code);
    } else {
        bool utf8 = false;
        // This may move the reader, which does no harm because the entry is sought from the file's
        // start below.
        if (ReadCharset(name, utf8)) {
            reader.reset();
            return true;
        }
        index = utf8 ? IndexOf(kVersion3Unicode, code) : IndexOf(kVersion3, code);
    }
    uint32_t offset = 0;
    uint32_t size = 0;
    const long long fileSize = reader->GetSize();
    // Entries are 8 bytes each after the magic, so index 94 is read at 4 + 8 * 94 = 756. The index
    // is tested first, since -1 would give a negative position.
    if (index < 0 || reader->Seek(4 + 8 * index, 0) != 0 || ReadU32Pair(*reader, offset, size) || size == 0 ||
        offset + static_cast<long long>(size) > fileSize) {
        reader.reset();
        return true;
    }
    // The casts cannot lose anything: the check above keeps both values within the file's size,
    // itself an int.
    recordOffset = static_cast<int>(offset);
    recordSize = static_cast<int>(size);
    // Comes last because Seek works from the two record fields just set.
    return Seek(0, 0) != 0;
}

} // namespace taliven
