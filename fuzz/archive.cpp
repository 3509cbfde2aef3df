// Reads arbitrary bytes as a tagged archive, asking for every kind of value, then checks that what
// was read writes and reads back equal.
#include "base/CSerializer.h"

#include <cstdint>
#include <cstdlib>

using namespace taliven;

namespace {

struct STween {
    int param = 6;
    bool out = false;
    bool operator==(const STween&) const = default;
};

// Teaches the serializer to store STween, a type it reaches only through std::any. Returning false
// tells the caller that the value is of another type; the tags and their order must match between
// Write and Read.
class CTweenExtension : public ISerializerExtension {
public:
    bool Write(CSerializer& archive, const std::any& value) override
    {
        // The any must hold exactly an STween*, as any_cast does not convert: for other content,
        // even a const STween*, it gives null and the value is refused.
        STween* const* tween = std::any_cast<STween*>(&value);
        if (!tween)
            return false;
        archive.WriteUInt32((*tween)->param, 5);
        archive.WriteByte((*tween)->out, 1);
        return true;
    }
    bool Read(CSerializer& archive, const std::any& value) override
    {
        // The any is const, but the pointer inside it leads to a mutable STween, so the values
        // read land directly in the caller's object.
        STween* const* tween = std::any_cast<STween*>(&value);
        if (!tween)
            return false;
        archive.ReadUInt32((*tween)->param, 5);
        archive.ReadByte((*tween)->out, 1);
        return true;
    }
};

// Small record that stands in as the element of the object containers in CAllKinds. Its Read must
// ask for the same tags as its Write, in the same order, or the round trip at the end of the run
// aborts.
struct CLeaf : ISerializable {
    int number = 0;
    std::string text;
    std::map<std::string, std::string> attributes;
    void Write(CSerializer& a) override
    {
        a.WriteUInt32(number, 2);
        a.WriteString(text, 3);
        a.WriteStringMap(attributes, 4);
    }
    void Read(CSerializer& a) override
    {
        a.ReadUInt32(number, 2);
        a.ReadString(text, 3);
        a.ReadStringMap(attributes, 4);
    }
    bool operator==(const CLeaf& o) const
    {
        return number == o.number && text == o.text && attributes == o.attributes;
    }
};

// Holds its own kind, so data decides how deep it nests.
struct CScope : ISerializable {
    std::unordered_map<std::string, std::string> table;
    // Each nested scope is owned by its parent, so destroying the outermost one frees the whole
    // tree.
    std::deque<std::unique_ptr<CScope>> scopes;
    void Write(CSerializer& a) override
    {
        a.WriteStringHashMap(table, 2);
        a.WriteVariablesDeque(scopes, 3);
    }
    void Read(CSerializer& a) override
    {
        a.ReadStringHashMap(table, 2);
        a.ReadVariablesDeque(scopes, 3);
    }
    // Compares the trees by content, since comparing the unique_ptr elements themselves would
    // compare addresses and two equal copies would differ. The sizes are checked first so that one
    // index is valid in both deques; the elements must not be null.
    bool operator==(const CScope& o) const
    {
        if (table != o.table || scopes.size() != o.scopes.size())
            return false;
        for (size_t i = 0; i < scopes.size(); ++i)
            if (!(*scopes[i] == *o.scopes[i]))
                return false;
        return true;
    }
};

// One field for each kind of value the serializer handles, under tags 1 to 29. A new kind needs a
// field, a matching pair of calls with the same tag in Write and Read, and a term in operator==;
// without that last term a value lost on the way would go unnoticed.
struct CAllKinds : ISerializable {
    char letter = 0;
    bool flag = false;
    uint32_t word = 0;
    std::string text;
    CLeaf leaf;
    CScope scope;
    STween tween;
    std::unordered_map<uint32_t, uint32_t> words;
    std::map<std::string, std::string> stringMap;
    std::unordered_map<std::string, std::string> hashMap;
    std::set<char> chars;
    std::vector<std::string> stringVector;
    std::deque<std::string> stringDeque;
    std::set<std::string> stringSet;
    std::map<int, std::set<int>> intSets;
    std::map<std::string, std::unordered_set<int>> nameSets;
    std::deque<CLeaf> leafDeque;
    // Same type as leafDeque, but it goes through the serializer's caret calls instead of the
    // script block ones, so both paths are run.
    std::deque<CLeaf> caretDeque;
    std::deque<std::deque<CLeaf>> leafDeques;
    std::deque<std::vector<CLeaf>> leafVectors;
    std::vector<STween> tweens;
    std::map<std::string, std::vector<STween>> tweenMap;
    // These three maps share a type yet each has its own pair of serializer calls, so they cannot
    // be merged without losing coverage.
    std::map<std::string, CLeaf> icons, glyphs, leafMap;
    std::map<int, CLeaf> intLeafMap;
    std::map<std::string, std::vector<CLeaf>> leafVectorMap;
    std::map<std::string, std::deque<CLeaf>> leafDequeMap;
    CScope* keyConfig = nullptr;

    void Write(CSerializer& a) override
    {
        a.WriteByte(letter, 1);
        a.WriteByte(flag, 2);
        a.WriteUInt32(word, 3);
        a.WriteString(text, 4);
        a.WriteObject(leaf, 5);
        a.WriteVariablesObject(scope, 6);
        a.WriteExtensionObject(tween, 7);
        a.WriteUInt32Map(words, 8);
        a.WriteStringMap(stringMap, 9);
        a.WriteStringHashMap(hashMap, 10);
        a.WriteCharSet(chars, 11);
        a.WriteStringVector(stringVector, 12);
        a.WriteStringDeque(stringDeque, 13);
        a.WriteStringSet(stringSet, 14);
        a.WriteIntSetMap(intSets, 15);
        a.WriteStringIntSetMap(nameSets, 16);
        a.WriteScriptBlockDeque(leafDeque, 17);
        a.WriteCaretDeque(caretDeque, 18);
        a.WriteFontPropertyDeques(leafDeques, 19);
        a.WriteScriptBlockVectors(leafVectors, 20);
        a.WriteTweenInfoVector(tweens, 21);
        a.WriteTweenInfoVectorMap(tweenMap, 22);
        a.WriteIconInfoMap(icons, 23);
        a.WriteGlyphInfoMap(glyphs, 24);
        a.WriteIntScriptBlockMap(intLeafMap, 25);
        a.WriteScriptBlockMap(leafMap, 26);
        a.WriteScriptBlockVectorMap(leafVectorMap, 27);
        a.WriteFontPropertyDequeMap(leafDequeMap, 28);
        a.WriteKeyConfigObject(keyConfig, 29);
    }
    void Read(CSerializer& a) override
    {
        a.ReadByte(letter, 1);
        a.ReadByte(flag, 2);
        a.ReadUInt32(word, 3);
        a.ReadString(text, 4);
        a.ReadObject(leaf, 5);
        a.ReadVariablesObject(scope, 6);
        a.ReadExtensionObject(tween, 7);
        a.ReadUInt32Map(words, 8);
        a.ReadStringMap(stringMap, 9);
        a.ReadStringHashMap(hashMap, 10);
        a.ReadCharSet(chars, 11);
        a.ReadStringVector(stringVector, 12);
        a.ReadStringDeque(stringDeque, 13);
        a.ReadStringSet(stringSet, 14);
        a.ReadIntSetMap(intSets, 15);
        a.ReadStringIntSetMap(nameSets, 16);
        a.ReadScriptBlockDeque(leafDeque, 17);
        a.ReadCaretDeque(caretDeque, 18);
        a.ReadFontPropertyDeques(leafDeques, 19);
        a.ReadScriptBlockVectors(leafVectors, 20);
        a.ReadTweenInfoVector(tweens, 21);
        a.ReadTweenInfoVectorMap(tweenMap, 22);
        a.ReadIconInfoMap(icons, 23);
        a.ReadGlyphInfoMap(glyphs, 24);
        a.ReadIntScriptBlockMap(intLeafMap, 25);
        a.ReadScriptBlockMap(leafMap, 26);
        a.ReadScriptBlockVectorMap(leafVectorMap, 27);
        a.ReadFontPropertyDequeMap(leafDequeMap, 28);
        a.ReadKeyConfigObject(keyConfig, 29);
    }
    // Covers the fields above except keyConfig, a raw pointer, for which == would compare
    // addresses and not contents.
    bool operator==(const CAllKinds& o) const
    {
        return letter == o.letter && flag == o.flag && word == o.word && text == o.text && leaf == o.leaf &&
               scope == o.scope && tween == o.tween && words == o.words && stringMap == o.stringMap &&
               hashMap == o.hashMap && chars == o.chars && stringVector == o.stringVector &&
               stringDeque == o.stringDeque && stringSet == o.stringSet && intSets == o.intSets &&
               nameSets == o.nameSets && leafDeque == o.leafDeque && caretDeque == o.caretDeque &&
               leafDeques == o.leafDeques && leafVectors == o.leafVectors && tweens == o.tweens &&
               tweenMap == o.tweenMap && icons == o.icons && glyphs == o.glyphs && intLeafMap == o.intLeafMap &&
               leafMap == o.leafMap && leafVectorMap == o.leafVectorMap && leafDequeMap == o.leafDequeMap;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer calls this function many times in one process; the static initializer runs its
    // lambda on the first call only, so the extension is registered once, before any tween is read
    // or written.
    static const bool registered = [] {
        RegisterSerializerExtension(std::make_shared<CTweenExtension>());
        return true;
    }();
    (void)registered;
    // Attach is given a 32-bit length, and a larger size would be cut short by the casts below.
    if (size > 0xFFFFFFFFu)
        return 0;

    // Declared outside the block because it is the reference for the round trip, while the
    // serializers over the raw input are done with when the block ends.
    CAllKinds read;
    {
        CSerializer archive;
        archive.Attach(data, static_cast<uint32_t>(size));
        read.Read(archive);
        // The same bytes read in sequence, as pack indexes are.
        CSerializer sequence;
        sequence.Attach(data, static_cast<uint32_t>(size));
        // Takes whatever the sequential reads produce and is never compared: this pass only
        // exercises the reading itself.
        CAllKinds untagged;
        uint32_t count = 0;
        sequence.ReadUInt32(count, 0);
        // The count comes from the input and can be as large as 0xFFFFFFFF, so the loop also ends
        // when no bytes remain.
        for (uint32_t i = 0; i < count && sequence.GetRemaining() > 0; ++i) {
            std::string name;
            sequence.ReadString(name, 0);
            sequence.ReadObject(untagged.leaf, 0);
        }
        // What is left after the entries is read as a whole object, again with tag 0.
        sequence.ReadObject(untagged, 0);
    }

    CSerializer writer;
    writer.WriteObject(read, 1);
    // The reader below is given the address of this buffer, so writer has to stay in scope until
    // the reading is over.
    const CBinaryStream::CMemoryInfo* written = writer.GetData();
    if (!written)
        std::abort();
    CSerializer reader;
    reader.Attach(written->data, written->size);
    CAllKinds again;
    reader.ReadObject(again, 1);
    // The comparison is with the first object read, not with the input bytes, because arbitrary
    // input need not be in the form the writer produces.
    if (!(again == read))
        std::abort();
    return 0;
}
