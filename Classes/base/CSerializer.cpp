/*
 * Writes and reads archives made of an entry count, that many (tag, offset) pairs and then the
 * values, with all words little-endian. While writing, values are appended and their tags noted;
 * the table is built once the values are complete, so offsets are shifted by its size at that
 * point. Reading starts with Attach, which loads the table, after which BeginRead moves to a tag's
 * value and a Get method takes it. Records pass through a single reused child archive per level,
 * so one record must be finished before its sibling begins.
 */
#include "base/CSerializer.h"

#include <algorithm>

#include "base/ByteOrder.h"

namespace taliven {

namespace {

// Records nested deeper than this read as missing: data cannot drive the recursion of records that
// contain their own kind (variable scopes) into the stack's end. Real saves nest a handful deep.
constexpr int kMaxReadDepth = 64;

// Nested records up to this size are copied into their parent, so the nested archive's block is
// reused and a small record costs no block of its own; larger ones move over block by block.
constexpr uint32_t kCopyRecordLimit = 16 * 1024;

std::vector<std::shared_ptr<ISerializerExtension>>& ExtensionList()
{
    // Built on the first call, so an extension can be registered during static initialization of
    // another source file.
    static std::vector<std::shared_ptr<ISerializerExtension>> extensions;
    return extensions;
}

void PutLittleEndian(unsigned char* out, uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

// Sorts write-order entries by tag, keeping the later offset of a tag written twice.
void SortForTable(std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    // Offsets grow in write order, so (tag, offset) order puts the latest write last in each run.
    std::sort(entries.begin(), entries.end());
    auto out = entries.begin();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry is dropped when its successor has the same tag. Writes (5,0), (3,4), (5,8) sort
        // to (3,4), (5,0), (5,8) and leave (3,4), (5,8).
        if (std::next(it) != entries.end() && std::next(it)->first == it->first)
            continue;
        *out++ = *it;
    }
    entries.erase(out, entries.end());
}

} // namespace

void RegisterSerializerExtension(std::shared_ptr<ISerializerExtension> extension)
{
    // Null is dropped here because the loops over the list call each entry without a check.
    // Registration order is also the order in which extensions are offered a value.
    if (extension)
        ExtensionList().push_back(std::move(extension));
}

CSerializer::CSerializer(bool tagged) : tagged(tagged) {}

CSerializer::~CSerializer() = default;

// The nested archive is kept for reuse, and the damage flag is left alone; Attach is what clears
// it.
void CSerializer::Reset()
{
    stream.ClearForReuse();
    tagTable.clear();
    tableWritten = false;
}

// The child is tagged even under an untagged parent, and its depth is what OpenRecord holds
// against kMaxReadDepth.
CSerializer& CSerializer::Nested()
{
    if (!nested) {
        nested = std::make_unique<CSerializer>(true);
        nested->depth = depth + 1;
    }
    return *nested;
}

void CSerializer::Attach(const void* bytes, uint32_t size)
{
    stream.Attach(bytes, size);
    tagTable.clear();
    tableWritten = false;
    damaged = false;
    if (!tagged)
        return;
    uint32_t count;
    // GetWord flags damage for anything under four bytes, even for none, so the flag is set
    // afresh: size 0 gives false, size 3 gives true.
    if (!GetWord(count)) {
        // No data at all is an empty archive; a few stray bytes are not.
        damaged = size != 0;
        return;
    }
    // Dividing avoids the overflow that 8 * count could have, and bounds the reserve below. With
    // 20 bytes and a count of 5, 16 bytes remain, so the count becomes 2.
    if (count > GetRemaining() / 8) {
        damaged = true;
        count = GetRemaining() / 8;
    }
    tagTable.reserve(count);
    // The clamped count guarantees that both words are there. The loop ends right behind the
    // table, where untagged reads begin.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t tag, offset;
        GetWord(tag);
        GetWord(offset);
        tagTable.emplace_back(tag, offset);
        // A value starts behind the table and inside the data.
        if (offset < 4 + 8 * count || offset >= size)
            damaged = true;
    }
    const auto byTag = [](const auto& a, const auto& b) { return a.first < b.first; };
    // BeginRead's binary search needs ascending, unique tags. Tables from WriteTagTable already
    // are, so they skip the sort; equal neighbours count as a violation too.
    const bool strictlyAscending = std::adjacent_find(tagTable.begin(), tagTable.end(), [](const auto& a, const auto& b) {
                                       return a.first >= b.first;
                                   }) == tagTable.end();
    if (!strictlyAscending) {
        // The first entry of a tag listed twice wins, as when the table is read into a map.
        std::stable_sort(tagTable.begin(), tagTable.end(), byTag);
        tagTable.erase(std::unique(tagTable.begin(), tagTable.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       tagTable.end());
    }
}

void CSerializer::WriteTagTable()
{
    if (tableWritten)
        return;
    // The offsets are shifted in place below, so a second run would shift them twice; this flag
    // prevents that until Reset or Attach.
    tableWritten = true;
    if (!tagged || stream.GetPosition() == 0)
        return; // an empty archive yields no data, not even a table
    SortForTable(tagTable);
    const uint32_t tableSize = 4 + 8 * static_cast<uint32_t>(tagTable.size());
    std::vector<unsigned char> table(tableSize);
    PutLittleEndian(table.data(), static_cast<uint32_t>(tagTable.size()));
    unsigned char* out = table.data() + 4;
    // Offsets were noted as if the data began at 0. With two tags at 0 and 1 the table takes 4 +
    // 16 = 20 bytes, so they become 20 and 21.
    for (auto& [tag, offset] : tagTable) {
        offset += tableSize;
        PutLittleEndian(out, tag);
        PutLittleEndian(out + 4, offset);
        out += 8;
    }
    stream.WriteBytes(table.data(), tableSize, true);
}

CBinaryStream::CMemoryInfo* CSerializer::GetData()
{
    WriteTagTable();
    return stream.Flatten();
}

void CSerializer::BeginWrite(uint32_t tag, bool nestedRecord)
{
    // The offset is taken before any byte of the value is written, so this must run ahead of the
    // Put call.
    if (tagged && tag != 0)
        tagTable.emplace_back(tag, stream.GetPosition());
    if (nestedRecord)
        Nested().Reset();
}

// Lays out the child's table and data directly in the parent, without calling the child's
// WriteTagTable. A child holding one word under tag 3 has 4 data bytes and a 12-byte table, so the
// parent gets 16, 1, 3, 12 and then the word.
void CSerializer::EndWriteNested()
{
    CSerializer& child = *nested;
    const uint32_t dataSize = child.stream.GetPosition();
    // An empty record is just a zero length, which Attach later accepts as an undamaged empty
    // archive.
    if (dataSize == 0) {
        PutWord(0);
        return;
    }
    SortForTable(child.tagTable);
    const uint32_t tableSize = 4 + 8 * static_cast<uint32_t>(child.tagTable.size());
    PutWord(tableSize + dataSize);
    PutWord(static_cast<uint32_t>(child.tagTable.size()));
    for (const auto& [tag, offset] : child.tagTable) {
        PutWord(tag);
        PutWord(offset + tableSize);
    }
    if (dataSize > kCopyRecordLimit) {
        stream.Append(child.stream);
        return;
    }
    uint32_t left = dataSize;
    for (const auto& block : child.stream.GetBlocks()) {
        // Limits the copy to the bytes counted in dataSize, whatever the block sizes add up to.
        const uint32_t part = std::min(block->size, left);
        stream.Write(block->data, part);
        left -= part;
    }
}

// Reads the length of a nested record and attaches the nested archive to its bytes in place.
bool CSerializer::OpenRecord()
{
    uint32_t length;
    if (!GetWord(length))
        return false;
    if (length > GetRemaining()) {
        Damage();
        return false;
    }
    const uint32_t start = stream.GetPosition();
    // The parent steps past the record before it is read, so the next value in sequence is found
    // however much of the record its reader uses, or if the depth check refuses it.
    stream.SetPosition(start + length);
    if (depth >= kMaxReadDepth) {
        damaged = true;
        return false;
    }
    // Attach clears the child's damage flag, so callers must run CollectNested after each record
    // or its damage is lost.
    Nested().Attach(stream.GetFlatBlock()->data + start, length);
    return true;
}

bool CSerializer::BeginRead(uint32_t tag, bool nestedRecord)
{
    // An untagged archive ignores the tag and reads in sequence, as tag 0 does.
    if (tagged && tag != 0) {
        const auto it = std::lower_bound(tagTable.begin(), tagTable.end(), tag,
                                         [](const auto& entry, uint32_t t) { return entry.first < t; });
        // A missing tag leaves both the position and the damage flag untouched.
        if (it == tagTable.end() || it->first != tag)
            return true;
        stream.SetPosition(it->second);
    }
    if (!nestedRecord)
        return false;
    // The sense flips here: OpenRecord returns true when the record is ready, BeginRead when there
    // is nothing to read.
    return !OpenRecord();
}

void CSerializer::Damage()
{
    damaged = true;
    Exhaust();
}

// After damage nothing more is read in sequence.
void CSerializer::Exhaust()
{
    // With no bytes remaining, later untagged reads fail their length checks, while a tagged read
    // can still seek back to its own offset.
    if (const CBinaryStream::CMemoryInfo* flat = stream.GetFlatBlock())
        stream.SetPosition(flat->size);
}

void CSerializer::PutWord(uint32_t value)
{
    unsigned char bytes[4];
    PutLittleEndian(bytes, value);
    stream.Write(bytes, 4);
}

void CSerializer::PutString(const std::string& value)
{
    // The length goes first and no terminator follows, so zero bytes inside the string survive.
    // "ab" takes 6 bytes.
    PutWord(static_cast<uint32_t>(value.size()));
    stream.Write(value.data(), static_cast<uint32_t>(value.size()));
}

bool CSerializer::GetWord(uint32_t& value)
{
    if (GetRemaining() < 4) {
        Damage();
        return false;
    }
    const uint32_t at = stream.GetPosition();
    value = LittleEndian32(stream.GetFlatBlock()->data + at);
    stream.SetPosition(at + 4);
    return true;
}

bool CSerializer::GetByte(unsigned char& value)
{
    // Unlike GetWord this need not call Exhaust, as failing here means that nothing remains.
    if (GetRemaining() < 1) {
        damaged = true;
        return false;
    }
    stream.Read(&value, 1);
    return true;
}

bool CSerializer::GetString(std::string& value)
{
    uint32_t length;
    if (!GetWord(length))
        return false;
    // Checked before assign, so a false length can neither cause a huge allocation nor a read past
    // the data.
    if (length > GetRemaining()) {
        Damage();
        return false;
    }
    const uint32_t start = stream.GetPosition();
    value.assign(reinterpret_cast<const char*>(stream.GetFlatBlock()->data) + start, length);
    stream.SetPosition(start + length);
    return true;
}

void CSerializer::WriteString(const std::string& value, uint32_t tag)
{
    BeginWrite(tag, false);
    PutString(value);
}

void CSerializer::ReadString(std::string& value, uint32_t tag)
{
    if (!BeginRead(tag, false))
        GetString(value);
}

void CSerializer::WriteObject(ISerializable& object, uint32_t tag)
{
    // Must come first: it creates the nested archive if needed and clears out the previous record.
    BeginWrite(tag, true);
    object.Write(*nested);
    EndWriteNested();
}

void CSerializer::ReadObject(ISerializable& object, uint32_t tag)
{
    if (!BeginRead(tag, true)) {
        object.Read(*nested);
        CollectNested();
    }
}

// Returns true even if the record's contents were damaged. Its length is known, so the following
// elements can still be read, and the damage reaches the parent through CollectNested.
bool CSerializer::ObjectCodec::Get(CSerializer& a, ISerializable& v)
{
    if (!a.OpenRecord())
        return false;
    v.Read(*a.nested);
    a.CollectNested();
    return true;
}

void CSerializer::WriteExtension(const std::any& value, uint32_t tag)
{
    BeginWrite(tag, true);
    for (const auto& extension : ExtensionList())
        if (extension->Write(*nested, value))
            break;
    EndWriteNested();
}

// Expects the nested archive to be attached already. A record that no extension claims is simply
// skipped, as the parent's position is already behind it.
void CSerializer::OfferToExtensions(const std::any& value)
{
    for (const auto& extension : ExtensionList())
        if (extension->Read(*nested, value))
            break;
}

void CSerializer::ReadExtension(const std::any& value, uint32_t tag)
{
    if (!BeginRead(tag, true)) {
        OfferToExtensions(value);
        CollectNested();
    }
}

// Succeeds even when no extension claims the value, so a container keeps that element in its
// initial state and goes on.
bool CSerializer::GetExtension(const std::any& value)
{
    if (!OpenRecord())
        return false;
    OfferToExtensions(value);
    CollectNested();
    return true;
}

// The map {1: 2} is stored as the words 1, 1, 2: the count, the key and the value.
void CSerializer::WriteUInt32Map(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t tag)
{
    WriteContainer<PairCodec<WordCodec, WordCodec>>(map, tag);
}
void CSerializer::ReadUInt32Map(std::unordered_map<uint32_t, uint32_t>& map, uint32_t tag)
{
    ReadContainer<PairCodec<WordCodec, WordCodec>>(map, tag);
}
void CSerializer::WriteStringMap(const std::map<std::string, std::string>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, StringCodec>>(map, tag);
}
void CSerializer::ReadStringMap(std::map<std::string, std::string>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, StringCodec>>(map, tag);
}
// Uses the same layout as WriteStringMap, but entries follow the hash map's iteration order, so
// equal maps may yield different bytes.
void CSerializer::WriteStringHashMap(const std::unordered_map<std::string, std::string>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, StringCodec>>(map, tag);
}
void CSerializer::ReadStringHashMap(std::unordered_map<std::string, std::string>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, StringCodec>>(map, tag);
}
// Elements take one byte each behind the four-byte count, so {'a', 'b'} needs 6 bytes.
void CSerializer::WriteCharSet(const std::set<char>& set, uint32_t tag)
{
    WriteContainer<ByteCodec>(set, tag);
}
void CSerializer::ReadCharSet(std::set<char>& set, uint32_t tag)
{
    ReadContainer<ByteCodec>(set, tag);
}
void CSerializer::WriteStringVector(const std::vector<std::string>& vector, uint32_t tag)
{
    WriteContainer<StringCodec>(vector, tag);
}
void CSerializer::ReadStringVector(std::vector<std::string>& vector, uint32_t tag)
{
    ReadContainer<StringCodec>(vector, tag);
}
void CSerializer::WriteStringDeque(const std::deque<std::string>& deque, uint32_t tag)
{
    WriteContainer<StringCodec>(deque, tag);
}
void CSerializer::ReadStringDeque(std::deque<std::string>& deque, uint32_t tag)
{
    ReadContainer<StringCodec>(deque, tag);
}
void CSerializer::WriteStringSet(const std::set<std::string>& set, uint32_t tag)
{
    WriteContainer<StringCodec>(set, tag);
}
// Vector, deque and set of strings share one layout; reading into a set sorts the elements and
// drops duplicates.
void CSerializer::ReadStringSet(std::set<std::string>& set, uint32_t tag)
{
    ReadContainer<StringCodec>(set, tag);
}
// Each value is a container with its own count: {5: {1, 2}} becomes the words 1, 5, 2, 1, 2.
void CSerializer::WriteIntSetMap(const std::map<int, std::set<int>>& map, uint32_t tag)
{
    WriteContainer<PairCodec<WordCodec, SequenceCodec<WordCodec>>>(map, tag);
}
// An inner count too large for the data is cut to what fits and the entry is kept: a count of 9
// with 8 bytes left yields two ints and marks damage.
void CSerializer::ReadIntSetMap(std::map<int, std::set<int>>& map, uint32_t tag)
{
    ReadContainer<PairCodec<WordCodec, SequenceCodec<WordCodec>>>(map, tag);
}
void CSerializer::WriteStringIntSetMap(const std::map<std::string, std::unordered_set<int>>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, SequenceCodec<WordCodec>>>(map, tag);
}
void CSerializer::ReadStringIntSetMap(std::map<std::string, std::unordered_set<int>>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, SequenceCodec<WordCodec>>>(map, tag);
}

} // namespace taliven
