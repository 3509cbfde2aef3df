/*
 * Pins down the tagged archive that CSerializer writes and reads: a count, a table of tag and
 * offset pairs, then the values. Layout tests compare exact bytes, round trips send values through
 * GetData and Attach into a second serializer, and the damage tests feed it hand-made or shortened
 * bytes. Offsets count from the start of the archive they belong to, and a nested record is a
 * complete archive behind a length word. Tag 0 stands for "next in sequence": it gets no table
 * entry and is read from the current position, so there the order of calls matters, while tagged
 * values may be read in any order.
 */
#include "base/CSerializer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace taliven {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes out, so they outlive the archive; an archive without data gives an empty
// vector.
Bytes DataOf(CSerializer& archive)
{
    CBinaryStream::CMemoryInfo* data = archive.GetData();
    return data ? Bytes(data->data, data->data + data->size) : Bytes();
}

// Appends the value low byte first, independent of the machine's byte order.
void Word(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A record with one field of each simple kind, under tags 1-3.
struct CRecord : ISerializable {
    // The defaults are recognisable, so a test can tell a field that was read from one that was
    // left alone.
    int number = -1;
    std::string text = "unset";
    bool flag = false;

    void Write(CSerializer& archive) override
    {
        archive.WriteUInt32(number, 1);
        archive.WriteString(text, 2);
        archive.WriteByte(flag, 3);
    }
    // Write and Read have to agree on the tags, not on the order of the calls. A tag missing from
    // the archive leaves its field as it is.
    void Read(CSerializer& archive) override
    {
        archive.ReadUInt32(number, 1);
        archive.ReadString(text, 2);
        archive.ReadByte(flag, 3);
    }
    bool operator==(const CRecord& o) const { return number == o.number && text == o.text && flag == o.flag; }
};

struct CEmptyRecord : ISerializable {
    int untouched = 5;
    void Write(CSerializer&) override {}
    // Asks for a tag that Write does not store, so a correct read leaves the 5 in place.
    void Read(CSerializer& archive) override { archive.ReadUInt32(untouched, 1); }
};

// Holds records of its own kind, as variable scopes do.
struct CScope : ISerializable {
    std::string name;
    // CScope is still incomplete here and a deque needs a complete element type, so the children
    // are held by pointer, each owned by its parent.
    std::deque<std::unique_ptr<CScope>> scopes;
    void Write(CSerializer& archive) override
    {
        archive.WriteString(name, 1);
        // Writing a child calls this method again, and reading mirrors it, so the depth of the
        // calls follows the depth of the nesting.
        archive.WriteVariablesDeque(scopes, 2);
    }
    void Read(CSerializer& archive) override
    {
        archive.ReadString(name, 1);
        archive.ReadVariablesDeque(scopes, 2);
    }
};

// A plain value stored through an extension, with defaults that reading starts from.
struct STween {
    int param = 6;
    int ease = 31;
    bool out = false;
};

// Handles a type that does not derive from ISerializable. The serializer passes a pointer wrapped
// in std::any, and the result tells it whether this extension knows the type.
class CTweenExtension : public ISerializerExtension {
public:
    bool Write(CSerializer& archive, const std::any& value) override
    {
        // The pointer form of any_cast gives null for another type instead of throwing, which lets
        // the method decline.
        STween* const* tween = std::any_cast<STween*>(&value);
        if (!tween)
            return false;
        archive.WriteUInt32((*tween)->param, 5);
        archive.WriteUInt32((*tween)->ease, 4);
        archive.WriteByte((*tween)->out, 1);
        return true;
    }
    bool Read(CSerializer& archive, const std::any& value) override
    {
        // The any is const, but it holds a pointer, so the tween it points to can still be filled
        // in. Fields whose tags are missing keep the values they had.
        STween* const* tween = std::any_cast<STween*>(&value);
        if (!tween)
            return false;
        archive.ReadUInt32((*tween)->param, 5);
        archive.ReadUInt32((*tween)->ease, 4);
        archive.ReadByte((*tween)->out, 1);
        return true;
    }
};

// Registration lasts beyond a single test, and tests may be filtered or reordered, so each one
// that needs the extension calls this; the flag prevents a second registration.
void RegisterTweenExtensionOnce()
{
    static bool done = false;
    if (!done)
        RegisterSerializerExtension(std::make_shared<CTweenExtension>());
    done = true;
}

TEST(SerializerLayout, StringAndIntegerUnderTags)
{
    CSerializer archive;
    archive.WriteString(std::string("ab"), 3);
    archive.WriteUInt32(7, 5);
    // Two table entries make the table 4 + 2 * 8 = 20 bytes, so the string starts at 20. Its
    // length word and two letters take 6 bytes, which puts the integer at 26, without any
    // alignment.
    const Bytes expected = {2, 0, 0, 0, 3, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0, 26, 0, 0, 0,
                            2, 0, 0, 0, 'a', 'b', 7, 0, 0, 0};
    EXPECT_EQ(DataOf(archive), expected);
}

TEST(SerializerLayout, NestedObject)
{
    struct CNine : ISerializable {
        void Write(CSerializer& a) override { a.WriteUInt32(9, 2); }
        void Read(CSerializer&) override {}
    } nine;
    CSerializer archive;
    archive.WriteObject(nine, 1);
    // The outer value at 12 begins with the record's length, 16. The record has its own table, and
    // its offset 12 counts from the record's start, not from that of the outer archive.
    const Bytes expected = {1, 0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 16, 0, 0, 0,
                            1, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 9, 0, 0, 0};
    EXPECT_EQ(DataOf(archive), expected);
}

TEST(SerializerLayout, ContainersAndEmptyRecords)
{
    CSerializer archive;
    archive.WriteStringMap({{"k", "v"}, {"a", ""}}, 1);
    archive.WriteCharSet({'y', 'x'}, 2);
    CEmptyRecord empty;
    archive.WriteObject(empty, 3);
    archive.WriteUInt32(0x01020304u, 0); // untagged: in the data, not in the table
    // The table takes 4 + 3 * 8 = 28 bytes. The map takes 4 for its count, 9 for "a" and 10 for
    // "k", so the set starts at 28 + 23 = 51; its count and two characters take 6, so the empty
    // record starts at 57. Map and set are written in sorted order, whatever order they were given
    // in.
    Bytes expected;
    Word(expected, 3);
    Word(expected, 1), Word(expected, 28);
    Word(expected, 2), Word(expected, 51);
    Word(expected, 3), Word(expected, 57);
    Word(expected, 2); // map: "a" -> "", "k" -> "v"
    Word(expected, 1), expected.push_back('a'), Word(expected, 0);
    Word(expected, 1), expected.push_back('k'), Word(expected, 1), expected.push_back('v');
    Word(expected, 2), expected.push_back('x'), expected.push_back('y');
    Word(expected, 0);
    Word(expected, 0x01020304u);
    EXPECT_EQ(DataOf(archive), expected);
}

TEST(SerializerLayout, NothingWrittenGivesNoData)
{
    CSerializer archive;
    // Not even an empty table is produced; DataOf turns this null into an empty vector.
    EXPECT_EQ(archive.GetData(), nullptr);
}

TEST(SerializerLayout, GetDataTwiceGivesTheSameBytes)
{
    CSerializer archive;
    archive.WriteUInt32(1, 1);
    const Bytes first = DataOf(archive);
    // GetData must not use up or alter what was written, so it may be called more than once.
    EXPECT_EQ(DataOf(archive), first);
}

TEST(Serializer, RoundTripOfEveryKind)
{
    // Must precede the tween writes: a type that no extension claims is stored as an empty record.
    RegisterTweenExtensionOnce();
    CRecord record;
    // A negative number passes through the unsigned word with its bits unchanged and comes back
    // negative.
    record.number = -42;
    // The explicit length keeps the zero byte; without it the string would end after "a".
    record.text = std::string("a\0b", 3);
    record.flag = true;
    std::deque<CRecord> recordDeque(2, record);
    recordDeque[1].number = 7;
    std::map<std::string, std::string> stringMap = {{"x", "1"}, {"y", "2"}};
    std::unordered_map<std::string, std::string> hashMap = {{"p", "q"}, {"r", ""}};
    std::unordered_map<uint32_t, uint32_t> wordMap = {{1, 2}, {0xFFFFFFFF, 0}};
    // The empty set under 5 must come back as a key with an empty set, not vanish.
    std::map<int, std::set<int>> intSets = {{-1, {3, 1}}, {5, {}}};
    std::map<std::string, std::unordered_set<int>> nameSets = {{"f", {1, 2, 3}}};
    // The empty deque in the middle has to keep its place between its neighbours.
    std::deque<std::deque<CRecord>> deques = {{record}, {}, {record, record}};
    std::deque<std::vector<CRecord>> vectors = {{record, recordDeque[1]}};
    std::vector<STween> tweens(2);
    tweens[1].param = 99;
    tweens[1].out = true;
    std::map<std::string, std::vector<STween>> tweenMap = {{"m", tweens}};
    std::map<std::string, CRecord> recordMap = {{"one", record}};
    std::map<int, CRecord> intRecordMap = {{-3, record}, {4, recordDeque[1]}};
    std::map<std::string, std::vector<CRecord>> vectorMap = {{"v", {record, record}}};
    std::map<std::string, std::deque<CRecord>> dequeMap = {{"d", {recordDeque[1]}}};
    CScope scope;
    scope.name = "top";
    scope.scopes.push_back(std::make_unique<CScope>());
    scope.scopes.back()->name = "inner";
    // WriteUInt32 also accepts an enum; 77 shows that the value is stored, not the position in the
    // list.
    enum class EKind { First, Second = 77 } kind = EKind::Second;
    char letter = 'z';

    // Each kind gets a tag of its own, and the reads below must use the same number with the
    // matching method.
    CSerializer writer;
    writer.WriteObject(record, 1);
    writer.WriteScriptBlockDeque(recordDeque, 2);
    writer.WriteStringMap(stringMap, 3);
    writer.WriteStringHashMap(hashMap, 4);
    writer.WriteUInt32Map(wordMap, 5);
    writer.WriteCharSet({'a', 'b'}, 6);
    writer.WriteStringVector({"s", "", "t"}, 7);
    writer.WriteStringDeque({"u"}, 8);
    writer.WriteStringSet({"w", "v"}, 9);
    writer.WriteIntSetMap(intSets, 10);
    writer.WriteStringIntSetMap(nameSets, 11);
    writer.WriteFontPropertyDeques(deques, 12);
    writer.WriteScriptBlockVectors(vectors, 13);
    writer.WriteTweenInfoVector(tweens, 14);
    writer.WriteTweenInfoVectorMap(tweenMap, 15);
    writer.WriteScriptBlockMap(recordMap, 16);
    writer.WriteIntScriptBlockMap(intRecordMap, 17);
    writer.WriteScriptBlockVectorMap(vectorMap, 18);
    writer.WriteFontPropertyDequeMap(dequeMap, 19);
    writer.WriteVariablesObject(scope, 20);
    writer.WriteUInt32(kind, 21);
    writer.WriteByte(&letter, 22);
    writer.WriteExtensionObject(tweens[1], 23);
    writer.WriteCaretDeque(recordDeque, 24);
    writer.WriteIconInfoMap(recordMap, 25);
    writer.WriteGlyphInfoMap(recordMap, 26);
    const Bytes data = DataOf(writer);

    CSerializer reader;
    // The reader works on the bytes in data, which stay alive and unchanged until the end of the
    // test.
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    CRecord record2;
    reader.ReadObject(record2, 1);
    EXPECT_EQ(record2, record);
    std::deque<CRecord> recordDeque2;
    reader.ReadScriptBlockDeque(recordDeque2, 2);
    EXPECT_EQ(recordDeque2, recordDeque);
    std::map<std::string, std::string> stringMap2;
    reader.ReadStringMap(stringMap2, 3);
    EXPECT_EQ(stringMap2, stringMap);
    std::unordered_map<std::string, std::string> hashMap2;
    reader.ReadStringHashMap(hashMap2, 4);
    EXPECT_EQ(hashMap2, hashMap);
    std::unordered_map<uint32_t, uint32_t> wordMap2;
    reader.ReadUInt32Map(wordMap2, 5);
    EXPECT_EQ(wordMap2, wordMap);
    std::set<char> chars;
    reader.ReadCharSet(chars, 6);
    EXPECT_EQ(chars, (std::set<char>{'a', 'b'}));
    std::vector<std::string> strings;
    reader.ReadStringVector(strings, 7);
    EXPECT_EQ(strings, (std::vector<std::string>{"s", "", "t"}));
    std::deque<std::string> stringDeque;
    reader.ReadStringDeque(stringDeque, 8);
    EXPECT_EQ(stringDeque, std::deque<std::string>{"u"});
    std::set<std::string> stringSet;
    reader.ReadStringSet(stringSet, 9);
    EXPECT_EQ(stringSet, (std::set<std::string>{"v", "w"}));
    std::map<int, std::set<int>> intSets2;
    reader.ReadIntSetMap(intSets2, 10);
    EXPECT_EQ(intSets2, intSets);
    std::map<std::string, std::unordered_set<int>> nameSets2;
    reader.ReadStringIntSetMap(nameSets2, 11);
    EXPECT_EQ(nameSets2, nameSets);
    std::deque<std::deque<CRecord>> deques2;
    reader.ReadFontPropertyDeques(deques2, 12);
    EXPECT_EQ(deques2, deques);
    std::deque<std::vector<CRecord>> vectors2;
    reader.ReadScriptBlockVectors(vectors2, 13);
    EXPECT_EQ(vectors2, vectors);
    std::vector<STween> tweens2;
    // STween has no comparison operator, so its fields are checked one by one.
    reader.ReadTweenInfoVector(tweens2, 14);
    // An assertion, because the lines below index into the vector.
    ASSERT_EQ(tweens2.size(), 2u);
    EXPECT_EQ(tweens2[0].param, 6);
    EXPECT_EQ(tweens2[1].param, 99);
    EXPECT_EQ(tweens2[1].ease, 31);
    EXPECT_TRUE(tweens2[1].out);
    std::map<std::string, std::vector<STween>> tweenMap2;
    reader.ReadTweenInfoVectorMap(tweenMap2, 15);
    // Checked first because operator[] would insert a missing "m" and the index after it would go
    // out of range.
    ASSERT_EQ(tweenMap2.count("m"), 1u);
    EXPECT_EQ(tweenMap2["m"].size(), 2u);
    EXPECT_EQ(tweenMap2["m"][1].param, 99);
    std::map<std::string, CRecord> recordMap2;
    reader.ReadScriptBlockMap(recordMap2, 16);
    EXPECT_EQ(recordMap2, recordMap);
    std::map<int, CRecord> intRecordMap2;
    reader.ReadIntScriptBlockMap(intRecordMap2, 17);
    EXPECT_EQ(intRecordMap2, intRecordMap);
    std::map<std::string, std::vector<CRecord>> vectorMap2;
    reader.ReadScriptBlockVectorMap(vectorMap2, 18);
    EXPECT_EQ(vectorMap2, vectorMap);
    std::map<std::string, std::deque<CRecord>> dequeMap2;
    reader.ReadFontPropertyDequeMap(dequeMap2, 19);
    EXPECT_EQ(dequeMap2, dequeMap);
    CScope scope2;
    reader.ReadVariablesObject(scope2, 20);
    EXPECT_EQ(scope2.name, "top");
    ASSERT_EQ(scope2.scopes.size(), 1u);
    EXPECT_EQ(scope2.scopes[0]->name, "inner");
    EKind kind2 = EKind::First;
    reader.ReadUInt32(kind2, 21);
    EXPECT_EQ(kind2, EKind::Second);
    char letter2 = 0;
    reader.ReadByte(&letter2, 22);
    EXPECT_EQ(letter2, 'z');
    STween single;
    reader.ReadExtensionObject(single, 23);
    EXPECT_EQ(single.param, 99);
    std::deque<CRecord> carets;
    reader.ReadCaretDeque(carets, 24);
    EXPECT_EQ(carets, recordDeque);
    std::map<std::string, CRecord> icons, glyphs;
    reader.ReadIconInfoMap(icons, 25);
    reader.ReadGlyphInfoMap(glyphs, 26);
    EXPECT_EQ(icons, recordMap);
    EXPECT_EQ(glyphs, recordMap);
}

TEST(Serializer, ExtensionElementsStartFromDefaults)
{
    RegisterTweenExtensionOnce();
    // A vector of two tweens: its count, then each record behind its length. The second record is
    // 4 + 8 bytes of table and one word of value, 16 bytes in total.
    Bytes value;
    Word(value, 2);
    Word(value, 0); // an empty record: every field at its default
    Word(value, 16); // a record holding only tag 5
    Word(value, 1), Word(value, 5), Word(value, 12), Word(value, 3);
    Word(value, 0); // past the records: a stray word the vector never reaches
    Bytes data;
    // One table entry: tag 1 at offset 12, directly behind the table.
    Word(data, 1), Word(data, 1), Word(data, 12);
    data.insert(data.end(), value.begin(), value.end());
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    // Starts larger than the stored vector, so reading must replace the elements, not fill or
    // extend them.
    std::vector<STween> tweens(5);
    reader.ReadTweenInfoVector(tweens, 1);
    ASSERT_EQ(tweens.size(), 2u);
    EXPECT_EQ(tweens[0].param, 6);
    EXPECT_EQ(tweens[1].param, 3);
    // Tag 4 is absent from the record, so ease keeps the default of a new STween.
    EXPECT_EQ(tweens[1].ease, 31);
    EXPECT_FALSE(tweens[1].out);
}

TEST(Serializer, MissingTagsKeepDestinationsAndUnknownTagsAreSkipped)
{
    CSerializer writer;
    writer.WriteUInt32(1, 1);
    // Nobody asks for tag 50; its value must not disturb the reading of the others.
    writer.WriteString(std::string("unknown to the reader"), 50);
    writer.WriteStringVector({"later"}, 3);
    const Bytes data = DataOf(writer);

    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    int number = 0, absentNumber = 123;
    std::string absentText = "keep";
    std::vector<std::string> absentVector = {"a", "b"}, present;
    CRecord absentRecord;
    absentRecord.number = 9;
    std::map<std::string, CRecord> absentMap = {{"x", absentRecord}};
    // None of these tags is in the archive, so each read leaves its destination alone, containers
    // included: they are not emptied.
    reader.ReadUInt32(absentNumber, 2);
    reader.ReadString(absentText, 4);
    reader.ReadStringVector(absentVector, 5);
    reader.ReadObject(absentRecord, 6);
    reader.ReadScriptBlockMap(absentMap, 7);
    // Tag 3 is read before tag 1, though it was written after it; the table makes the order
    // irrelevant.
    reader.ReadStringVector(present, 3);
    reader.ReadUInt32(number, 1);
    EXPECT_EQ(absentNumber, 123);
    EXPECT_EQ(absentText, "keep");
    EXPECT_EQ(absentVector, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(absentRecord.number, 9);
    EXPECT_EQ(absentMap.size(), 1u);
    EXPECT_EQ(present, std::vector<std::string>{"later"});
    EXPECT_EQ(number, 1);
    // A missing tag is normal and does not count as damage.
    EXPECT_FALSE(reader.IsDamaged());
}

TEST(Serializer, EmptyObjectReadsBackUnchanged)
{
    CEmptyRecord empty;
    CSerializer writer;
    writer.WriteObject(empty, 1);
    writer.WriteKeyConfigObject(empty, 2); // no extension claims it: stored empty
    const Bytes data = DataOf(writer);
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    CEmptyRecord read;
    // Differs from the default of 5, so a read that reset the object would be noticed as well.
    read.untouched = 8;
    reader.ReadObject(read, 1);
    reader.ReadKeyConfigObject(read, 2);
    EXPECT_EQ(read.untouched, 8);
}

TEST(Serializer, SameTagTwiceKeepsBothValuesAndReadsTheLater)
{
    CSerializer writer;
    writer.WriteUInt32(1, 4);
    writer.WriteUInt32(2, 4);
    const Bytes data = DataOf(writer);
    // 4 bytes of count, 8 for a single table entry and 8 for two values. The first value stays in
    // the data, but the entry points to the second, at offset 16.
    EXPECT_EQ(data.size(), 4u + 8u + 8u);
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    int value = 0;
    reader.ReadUInt32(value, 4);
    EXPECT_EQ(value, 2);
}

TEST(Serializer, TagZeroReadsInSequence)
{
    CSerializer writer;
    writer.WriteUInt32(10, 1);
    writer.WriteUInt32(11, 0);
    writer.WriteString(std::string("seq"), 0);
    const Bytes data = DataOf(writer);
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    int first = 0, second = 0, atStart = 0;
    std::string text;
    // Attaching leaves the position at the end of the table, here 4 + 8 = 12.
    reader.ReadUInt32(atStart, 0); // just behind the table: the first value written
    EXPECT_EQ(atStart, 10);
    // Reading by tag also moves the position: after the value at 12 it stands at 16, where the
    // untagged 11 and then the string follow.
    reader.ReadUInt32(first, 1);
    reader.ReadUInt32(second, 0);
    reader.ReadString(text, 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 11);
    EXPECT_EQ(text, "seq");
}

// Tables and maps with repeated keys are built by hand here; writing the same tag twice through
// CSerializer leaves a single table entry.
TEST(Serializer, DuplicateMapKeysAndTableEntriesKeepTheFirst)
{
    Bytes data;
    Word(data, 2);
    Word(data, 1), Word(data, 20);
    Word(data, 1), Word(data, 24); // tag 1 listed twice: the first entry wins
    Word(data, 0);                  // at 20: an empty map
    Word(data, 2);                  // at 24: a map listing key "k" twice
    Word(data, 1), data.push_back('k'), Word(data, 1), data.push_back('1');
    Word(data, 1), data.push_back('k'), Word(data, 1), data.push_back('2');
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    // The old entry must be gone even though the stored map is empty: a tag that is present
    // replaces the container.
    std::map<std::string, std::string> map = {{"old", "x"}};
    reader.ReadStringMap(map, 1);
    EXPECT_TRUE(map.empty());
    // The empty map is a single count word, so the position has moved from 20 to 24.
    reader.ReadStringMap(map, 0); // next in sequence: the second map
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"k", "1"}}));
}

TEST(Serializer, LargeRecordsMoveOverIntact)
{
    CRecord big;
    // Large enough to make buffers grow several times while the nested records are put together.
    // If the bytes or offsets were not carried along, the values after it would be read from the
    // wrong place.
    big.text.assign(100000, 'q');
    big.number = 3;
    std::deque<CRecord> list = {big, CRecord(), big};
    CSerializer writer;
    writer.WriteScriptBlockDeque(list, 1);
    writer.WriteObject(big, 2);
    writer.WriteUInt32(77, 3);
    const Bytes data = DataOf(writer);
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    std::deque<CRecord> list2;
    CRecord big2;
    int after = 0;
    reader.ReadScriptBlockDeque(list2, 1);
    reader.ReadObject(big2, 2);
    reader.ReadUInt32(after, 3);
    EXPECT_EQ(list2, list);
    EXPECT_EQ(big2, big);
    EXPECT_EQ(after, 77);
}

// Every prefix of a valid archive reads without fault; each value is either whole or untouched.
TEST(SerializerDamage, TruncatedArchiveReadsWholeValuesOrNothing)
{
    CRecord record;
    record.number = 5;
    record.text = "hello";
    record.flag = true;
    std::deque<CRecord> list(3, record);
    CSerializer writer;
    writer.WriteString(std::string("first"), 1);
    writer.WriteScriptBlockDeque(list, 2);
    writer.WriteUInt32(99, 3);
    writer.WriteObject(record, 4);
    const Bytes data = DataOf(writer);

    // The bound is inclusive, so the uncut archive is tried too, as the case in which everything
    // must match.
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        // A copy of exactly this length, so that a read beyond the cut leaves the vector's
        // contents instead of finding the rest of the archive.
        Bytes prefix(data.begin(), data.begin() + cut);
        CSerializer reader;
        reader.Attach(prefix.data(), static_cast<uint32_t>(prefix.size()));
        // These defaults differ from the stored values, so a half-read value matches neither of
        // the two accepted ones.
        std::string text = "unset";
        std::deque<CRecord> list2;
        int number = -1;
        CRecord record2;
        reader.ReadString(text, 1);
        reader.ReadScriptBlockDeque(list2, 2);
        reader.ReadUInt32(number, 3);
        reader.ReadObject(record2, 4);
        EXPECT_TRUE(text == "first" || text == "unset") << cut;
        // The list may come back shorter, since records before the cut can be kept, but it may not
        // hold more than were written.
        EXPECT_LE(list2.size(), 3u) << cut;
        for (const CRecord& r : list2)
            EXPECT_TRUE(r.number == 5 || r.number == -1) << cut;
        EXPECT_TRUE(number == 99 || number == -1) << cut;
        EXPECT_TRUE(record2.number == 5 || record2.number == -1) << cut;
        // Only the whole archive, or none at all, reads without damage.
        EXPECT_EQ(reader.IsDamaged(), cut != 0 && cut != data.size()) << cut;
        if (cut == data.size()) {
            EXPECT_EQ(list2, list);
            EXPECT_EQ(record2, record);
        }
    }
}

// Wraps a value in an archive with a single tag. The table takes 4 + 8 = 12 bytes, hence the fixed
// offset.
Bytes OneTag(uint32_t tag, const Bytes& value)
{
    Bytes data;
    Word(data, 1);
    Word(data, tag), Word(data, 12);
    data.insert(data.end(), value.begin(), value.end());
    return data;
}

TEST(SerializerDamage, LengthsAndCountsBeyondTheDataAreRefused)
{
    struct Case {
        const char* what;
        Bytes value;
    };
    // The value starts at 12, so the text of hugeString would start at 16, and 16 + 0xFFFFFFF0 is
    // 2^32, which wraps to 0 in 32 bits: a check that adds first would accept it. The huge counts
    // are followed by one string or by two empty records, so the reader must neither reserve
    // memory by the count nor go on past the data.
    Bytes hugeString, hugeRecord, hugeCount, hugeCountOfRecords, stringPastEnd;
    Word(hugeString, 0xFFFFFFF0u), hugeString.push_back('x');
    Word(hugeRecord, 0x7FFFFFFFu), Word(hugeRecord, 0);
    Word(hugeCount, 0xFFFFFFFFu), Word(hugeCount, 1), hugeCount.push_back('a');
    Word(hugeCountOfRecords, 0xFFFFFFFFu), Word(hugeCountOfRecords, 0), Word(hugeCountOfRecords, 0);
    Word(stringPastEnd, 2), Word(stringPastEnd, 1), stringPastEnd.push_back('a'), Word(stringPastEnd, 9);
    const Case cases[] = {{"huge string", hugeString}, {"huge record", hugeRecord}, {"huge count", hugeCount},
                          {"huge count of records", hugeCountOfRecords}, {"second string past end", stringPastEnd}};
    // Each value is read as a string, a record, a vector and a deque, so the same bytes go through
    // every length and count check.
    for (const Case& c : cases) {
        const Bytes data = OneTag(1, c.value);
        CSerializer reader;
        reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
        std::string text = "keep";
        reader.ReadString(text, 1);
        CRecord record;
        reader.ReadObject(record, 1);
        std::vector<std::string> strings;
        reader.ReadStringVector(strings, 1);
        std::deque<CRecord> records;
        reader.ReadScriptBlockDeque(records, 1);
        // No case has bytes for more than two elements.
        EXPECT_LE(strings.size(), 2u) << c.what;
        EXPECT_LE(records.size(), 2u) << c.what;
        // Left out because its count of 2, taken as a string length, is followed by enough bytes,
        // so that read succeeds and changes the text.
        if (std::string(c.what) != "second string past end") {
            EXPECT_EQ(text, "keep") << c.what;
        }
        // Read as a record, that same case has a length of 2, too short for a table count, so the
        // number stays at its default here too.
        EXPECT_EQ(record.number, -1) << c.what;
        EXPECT_TRUE(reader.IsDamaged()) << c.what;
    }
    // A count of empty records that the data could hold is read whole.
    const Bytes data = OneTag(1, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    std::deque<CRecord> records;
    reader.ReadScriptBlockDeque(records, 1);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_FALSE(reader.IsDamaged());
    // Damage inside a nested record counts for the archive that holds it.
    Bytes cutInside;
    // The record is 12 bytes long and consists of its table alone; tag 1 points to offset 12, its
    // very end, where no value follows.
    Word(cutInside, 12), Word(cutInside, 1), Word(cutInside, 1), Word(cutInside, 12);
    const Bytes outer = OneTag(7, cutInside);
    reader.Attach(outer.data(), static_cast<uint32_t>(outer.size()));
    // Attaching looks at the outer table, which is sound; the damage comes to light when the
    // record is read.
    EXPECT_FALSE(reader.IsDamaged());
    CRecord record;
    reader.ReadObject(record, 7);
    EXPECT_TRUE(reader.IsDamaged());
    // A fresh attach starts clean.
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    EXPECT_FALSE(reader.IsDamaged());
}

TEST(SerializerDamage, TableOffsetsAndCountsBeyondTheData)
{
    Bytes data;
    Word(data, 0xFFFFFFFFu); // a table count far larger than the data
    Word(data, 1), Word(data, 0xFFFFFFF0u);
    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    // The tag asked for is in the table, but its offset is far outside the data, so the 4 must
    // survive.
    int value = 4;
    reader.ReadUInt32(value, 1);
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(reader.IsDamaged());
    // An offset that points into the table itself is refused too.
    Bytes intoTable;
    // The table ends at 12, but the entry points to 4, where the tag itself is stored. This is
    // reported on attaching, before any value is read.
    Word(intoTable, 1), Word(intoTable, 1), Word(intoTable, 4), Word(intoTable, 5);
    reader.Attach(intoTable.data(), static_cast<uint32_t>(intoTable.size()));
    EXPECT_TRUE(reader.IsDamaged());
}

TEST(SerializerDamage, DeeplyNestedRecordsDoNotExhaustTheStack)
{
    // Each level: a record holding tag 2 = deque of one record, the next level.
    const int levels = 3000;
    // Built from the inside out: each pass wraps the bytes so far in 20 more (table 12, count 4,
    // length 4), so 3000 levels make 60000 bytes. The innermost record has length 0.
    Bytes inner;
    for (int i = 0; i < levels; ++i) {
        Bytes level;
        Word(level, 1);
        Word(level, 2), Word(level, 12);
        Word(level, 1); // deque count
        Word(level, static_cast<uint32_t>(inner.size()));
        level.insert(level.end(), inner.begin(), inner.end());
        inner.swap(level);
    }
    CSerializer reader;
    reader.Attach(inner.data(), static_cast<uint32_t>(inner.size()));
    CScope scope;
    // Called directly because the outermost record is the archive itself and has no length word in
    // front.
    scope.Read(reader);
    int depth = 0;
    // Follows the first child down, as each level holds at most one.
    for (const CScope* s = &scope; !s->scopes.empty(); s = s->scopes[0].get())
        ++depth;
    // The reader has to stop at some depth and report damage. Only a range is checked, so the
    // limit can be changed without touching this test, as long as it stays between these bounds.
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, levels);
    EXPECT_TRUE(reader.IsDamaged());
}

// The pack index reads everything with tag 0, passing each tag table by.
TEST(Serializer, UntaggedSequenceOfNamedRecords)
{
    struct CHeaderLike : ISerializable {
        std::string path;
        uint32_t offset = 0, size = 0;
        void Write(CSerializer& a) override
        {
            // With tag 0 throughout, Write and Read must use the same order, since nothing in the
            // data tells the fields apart.
            a.WriteString(path, 0);
            a.WriteUInt32(offset, 0);
            a.WriteUInt32(size, 0);
        }
        void Read(CSerializer& a) override
        {
            a.ReadString(path, 0);
            a.ReadUInt32(&offset, 0);
            a.ReadUInt32(&size, 0);
        }
    };
    CSerializer writer;
    writer.WriteUInt32(2, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        CHeaderLike header;
        header.path = "p";
        header.offset = 100 + i;
        header.size = 5;
        writer.WriteString("entry" + std::to_string(i), 0);
        writer.WriteObject(header, 0);
    }
    const Bytes data = DataOf(writer);
    // The lowest byte of the table count; the two records add no entries to the outer table.
    EXPECT_EQ(data[0], 0); // empty table in front

    CSerializer reader;
    reader.Attach(data.data(), static_cast<uint32_t>(data.size()));
    uint32_t count = 0;
    reader.ReadUInt32(count, 0);
    ASSERT_EQ(count, 2u);
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        CHeaderLike header;
        reader.ReadString(name, 0);
        // An untagged object is read from its length word on, and the position then stands behind
        // the whole record, at the next name.
        reader.ReadObject(header, 0);
        EXPECT_EQ(name, "entry" + std::to_string(i));
        EXPECT_EQ(header.offset, 100 + i);
        EXPECT_EQ(header.size, 5u);
    }
    // Nothing is left over, so names and records were consumed to their exact ends.
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

} // namespace
} // namespace taliven
