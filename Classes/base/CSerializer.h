#pragma once

#include "base/CBinaryStream.h"
#include "base/ISerializable.h"
#include "base/ISerializerExtension.h"

#include <any>
#include <concepts>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace taliven {

template <class T>
concept ArchiveWord = (std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) == 4;
template <class T>
concept ArchiveByte = std::is_integral_v<T> && sizeof(T) == 1;
template <class T>
concept ArchiveObject = std::derived_from<T, ISerializable> && std::default_initializable<T>;
// unique_ptr or shared_ptr to a default-constructible record.
template <class P>
concept ArchiveObjectPointer = requires { typename P::element_type; } &&
    ArchiveObject<typename P::element_type> && std::constructible_from<P, typename P::element_type*>;

// The tagged binary archive of save data and pack indexes. Values are written under integer tags
// and read back by tag in any order. Promises to readers:
// - a tag the data lacks leaves the destination exactly as it was (containers keep their contents);
// - damaged data never reads outside the bytes given, never allocates from a length it has not
//   checked against the bytes that remain, and never loops past them: a value that cannot be read
//   whole is left unchanged, a container keeps the elements read before the damage;
// - tag 0 writes are untagged and tag 0 reads take the next value in sequence.
class CSerializer {
public:
    explicit CSerializer(bool tagged = true);
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;
    ~CSerializer();

    // Empties the archive for new writes.
    void Reset();
    // Reads from the caller's bytes, which must outlive every read (and every record read from them).
    void Attach(const void* bytes, uint32_t size);
    // The written archive, tag table in front; none when nothing was written. Owned by the archive
    // and valid until it is changed or destroyed.
    CBinaryStream::CMemoryInfo* GetData();
    // Puts the tag table in front of the data; GetData does this once by itself.
    void WriteTagTable();
    // Bytes left after the read position; bounds a caller's loop over a count read from the data.
    uint32_t GetRemaining() const { return stream.GetRemaining(); }
    // Whether a read since Attach met damage: a value, record or count reaching past the data, a
    // tag table pointing outside it, or records nested too deep (also inside nested records). A
    // missing tag is no damage. Lets a caller refuse a file before it acts on what it read.
    bool IsDamaged() const { return damaged; }

    template <ArchiveByte T> void WriteByte(const T& value, uint32_t tag);
    template <ArchiveByte T> void WriteByte(const T* value, uint32_t tag) { WriteByte(*value, tag); }
    template <ArchiveByte T> void ReadByte(T& value, uint32_t tag);
    template <ArchiveByte T> void ReadByte(T* value, uint32_t tag) { ReadByte(*value, tag); }
    template <ArchiveWord T> void WriteUInt32(const T& value, uint32_t tag);
    template <ArchiveWord T> void WriteUInt32(const T* value, uint32_t tag) { WriteUInt32(*value, tag); }
    template <ArchiveWord T> void ReadUInt32(T& value, uint32_t tag);
    template <ArchiveWord T> void ReadUInt32(T* value, uint32_t tag) { ReadUInt32(*value, tag); }
    void WriteString(const std::string& value, uint32_t tag);
    void WriteString(const std::string* value, uint32_t tag) { WriteString(*value, tag); }
    void ReadString(std::string& value, uint32_t tag);
    void ReadString(std::string* value, uint32_t tag) { ReadString(*value, tag); }

    // The object's own archive nested as one record.
    void WriteObject(ISerializable& object, uint32_t tag);
    void WriteObject(ISerializable* object, uint32_t tag) { WriteObject(*object, tag); }
    void ReadObject(ISerializable& object, uint32_t tag);
    void ReadObject(ISerializable* object, uint32_t tag) { ReadObject(*object, tag); }
    void WriteVariablesObject(ISerializable& variables, uint32_t tag) { WriteObject(variables, tag); }
    void ReadVariablesObject(ISerializable& variables, uint32_t tag) { ReadObject(variables, tag); }
    // A value stored by the first registered extension that claims a T*; unclaimed it is stored
    // empty and reads as unchanged.
    template <class T> void WriteExtensionObject(const T& value, uint32_t tag);
    template <class T> void ReadExtensionObject(T& value, uint32_t tag);
    // The key configuration through the extensions, offered as a pointer to its holder.
    template <class P> void WriteKeyConfigObject(P& holder, uint32_t tag) { WriteExtension(std::any(&holder), tag); }
    template <class P> void ReadKeyConfigObject(P& holder, uint32_t tag) { ReadExtension(std::any(&holder), tag); }

    // Containers: a count, then the elements untagged. Reading a present tag clears the container
    // first; maps and sets keep the first of equal keys.
    void WriteUInt32Map(const std::unordered_map<uint32_t, uint32_t>& map, uint32_t tag);
    void ReadUInt32Map(std::unordered_map<uint32_t, uint32_t>& map, uint32_t tag);
    void WriteStringMap(const std::map<std::string, std::string>& map, uint32_t tag);
    void ReadStringMap(std::map<std::string, std::string>& map, uint32_t tag);
    void WriteStringHashMap(const std::unordered_map<std::string, std::string>& map, uint32_t tag);
    void ReadStringHashMap(std::unordered_map<std::string, std::string>& map, uint32_t tag);
    void WriteCharSet(const std::set<char>& set, uint32_t tag);
    void ReadCharSet(std::set<char>& set, uint32_t tag);
    void WriteStringVector(const std::vector<std::string>& vector, uint32_t tag);
    void ReadStringVector(std::vector<std::string>& vector, uint32_t tag);
    void WriteStringDeque(const std::deque<std::string>& deque, uint32_t tag);
    void ReadStringDeque(std::deque<std::string>& deque, uint32_t tag);
    void WriteStringSet(const std::set<std::string>& set, uint32_t tag);
    void ReadStringSet(std::set<std::string>& set, uint32_t tag);
    void WriteIntSetMap(const std::map<int, std::set<int>>& map, uint32_t tag);
    void ReadIntSetMap(std::map<int, std::set<int>>& map, uint32_t tag);
    void WriteStringIntSetMap(const std::map<std::string, std::unordered_set<int>>& map, uint32_t tag);
    void ReadStringIntSetMap(std::map<std::string, std::unordered_set<int>>& map, uint32_t tag);

    // Containers of records; the element types are the callers'.
    template <ArchiveObject T> void WriteScriptBlockDeque(std::deque<T>& deque, uint32_t tag);
    template <ArchiveObject T> void ReadScriptBlockDeque(std::deque<T>& deque, uint32_t tag);
    template <ArchiveObject T> void WriteCaretDeque(std::deque<T>& deque, uint32_t tag);
    template <ArchiveObject T> void ReadCaretDeque(std::deque<T>& deque, uint32_t tag);
    template <ArchiveObject T> void WriteFontPropertyDeques(std::deque<std::deque<T>>& deques, uint32_t tag);
    template <ArchiveObject T> void ReadFontPropertyDeques(std::deque<std::deque<T>>& deques, uint32_t tag);
    template <ArchiveObject T> void WriteScriptBlockVectors(std::deque<std::vector<T>>& vectors, uint32_t tag);
    template <ArchiveObject T> void ReadScriptBlockVectors(std::deque<std::vector<T>>& vectors, uint32_t tag);
    template <class T> void WriteTweenInfoVector(const std::vector<T>& vector, uint32_t tag);
    // Each element starts from a default T, so fields the data lacks keep their defaults.
    template <class T> void ReadTweenInfoVector(std::vector<T>& vector, uint32_t tag);
    template <class T> void WriteTweenInfoVectorMap(const std::map<std::string, std::vector<T>>& map, uint32_t tag);
    template <class T> void ReadTweenInfoVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag);
    template <ArchiveObject T> void WriteIconInfoMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T> void ReadIconInfoMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T> void WriteGlyphInfoMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T> void ReadGlyphInfoMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T> void WriteIntScriptBlockMap(std::map<int, T>& map, uint32_t tag);
    template <ArchiveObject T> void ReadIntScriptBlockMap(std::map<int, T>& map, uint32_t tag);
    template <ArchiveObject T> void WriteScriptBlockMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T> void ReadScriptBlockMap(std::map<std::string, T>& map, uint32_t tag);
    template <ArchiveObject T>
    void WriteScriptBlockVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag);
    template <ArchiveObject T>
    void ReadScriptBlockVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag);
    template <ArchiveObject T>
    void WriteFontPropertyDequeMap(std::map<std::string, std::deque<T>>& map, uint32_t tag);
    template <ArchiveObject T>
    void ReadFontPropertyDequeMap(std::map<std::string, std::deque<T>>& map, uint32_t tag);
    // Reading makes a new record for each element; the deque owns them through its pointers.
    template <ArchiveObjectPointer P> void WriteVariablesDeque(std::deque<P>& deque, uint32_t tag);
    template <ArchiveObjectPointer P> void ReadVariablesDeque(std::deque<P>& deque, uint32_t tag);

private:
    // How one untagged element is written (Put) and read (Get, false when it cannot be read whole).
    struct WordCodec {
        static constexpr uint32_t minSize = 4;
        template <class T> static void Put(CSerializer& a, const T& v) { a.PutWord(static_cast<uint32_t>(v)); }
        template <class T> static bool Get(CSerializer& a, T& v);
    };
    struct ByteCodec {
        static constexpr uint32_t minSize = 1;
        template <class T> static void Put(CSerializer& a, const T& v) { a.PutByte(static_cast<unsigned char>(v)); }
        template <class T> static bool Get(CSerializer& a, T& v);
    };
    struct StringCodec {
        static constexpr uint32_t minSize = 4;
        static void Put(CSerializer& a, const std::string& v) { a.PutString(v); }
        static bool Get(CSerializer& a, std::string& v) { return a.GetString(v); }
    };
    struct ObjectCodec {
        static constexpr uint32_t minSize = 4;
        static void Put(CSerializer& a, ISerializable& v) { a.WriteObject(v, 0); }
        static bool Get(CSerializer& a, ISerializable& v);
    };
    struct PointerCodec {
        static constexpr uint32_t minSize = 4;
        template <class P> static void Put(CSerializer& a, P& v);
        template <class P> static bool Get(CSerializer& a, P& v);
    };
    struct ExtensionCodec {
        static constexpr uint32_t minSize = 4;
        template <class T> static void Put(CSerializer& a, const T& v) { a.WriteExtensionObject(v, 0); }
        template <class T> static bool Get(CSerializer& a, T& v);
    };
    // An element that is itself a container of Inner elements.
    template <class Inner> struct SequenceCodec {
        static constexpr uint32_t minSize = 4;
        template <class C> static void Put(CSerializer& a, C& v) { a.PutContainer<Inner>(v); }
        template <class C> static bool Get(CSerializer& a, C& v) { return a.GetContainer<Inner>(v); }
    };
    // A map entry: key, then value.
    template <class Key, class Value> struct PairCodec {
        using KeyCodec = Key;
        using ValueCodec = Value;
        static constexpr uint32_t minSize = Key::minSize + Value::minSize;
        template <class E> static void Put(CSerializer& a, E& v)
        {
            Key::Put(a, v.first);
            Value::Put(a, v.second);
        }
    };

    void BeginWrite(uint32_t tag, bool nestedRecord);
    // True when the tag is absent or its record cannot be read; nothing may be read then.
    bool BeginRead(uint32_t tag, bool nestedRecord);
    void EndWriteNested();
    CSerializer& Nested();
    bool OpenRecord();
    void Exhaust();
    // Marks damage and ends reading in sequence.
    void Damage();
    // Takes over damage the nested archive met while reading one record.
    void CollectNested() { damaged = damaged || (nested && nested->damaged); }

    void PutWord(uint32_t value);
    void PutByte(unsigned char value) { stream.Write(&value, 1); }
    void PutString(const std::string& value);
    bool GetWord(uint32_t& value);
    bool GetByte(unsigned char& value);
    bool GetString(std::string& value);

    void WriteExtension(const std::any& value, uint32_t tag);
    void ReadExtension(const std::any& value, uint32_t tag);
    bool GetExtension(const std::any& value);
    void OfferToExtensions(const std::any& value);

    template <class Codec, class C> void PutContainer(C& container);
    template <class Codec, class C> bool GetContainer(C& container);
    template <class Codec, class C> bool GetElement(C& container);
    template <class Codec, class C> void WriteContainer(C& container, uint32_t tag)
    {
        BeginWrite(tag, false);
        PutContainer<Codec>(container);
    }
    template <class Codec, class C> void ReadContainer(C& container, uint32_t tag)
    {
        if (!BeginRead(tag, false))
            GetContainer<Codec>(container);
    }

    CBinaryStream stream;
    bool tagged;
    bool tableWritten = false;
    bool damaged = false;
    int depth = 0;
    std::unique_ptr<CSerializer> nested;
    // (tag, offset) pairs: in write order while writing, sorted by tag and unique while reading.
    std::vector<std::pair<uint32_t, uint32_t>> tagTable;
};

template <ArchiveByte T> void CSerializer::WriteByte(const T& value, uint32_t tag)
{
    BeginWrite(tag, false);
    ByteCodec::Put(*this, value);
}

template <ArchiveByte T> void CSerializer::ReadByte(T& value, uint32_t tag)
{
    if (!BeginRead(tag, false))
        ByteCodec::Get(*this, value);
}

template <ArchiveWord T> void CSerializer::WriteUInt32(const T& value, uint32_t tag)
{
    BeginWrite(tag, false);
    WordCodec::Put(*this, value);
}

template <ArchiveWord T> void CSerializer::ReadUInt32(T& value, uint32_t tag)
{
    if (!BeginRead(tag, false))
        WordCodec::Get(*this, value);
}

template <class T> void CSerializer::WriteExtensionObject(const T& value, uint32_t tag)
{
    WriteExtension(std::any(const_cast<T*>(&value)), tag);
}

template <class T> void CSerializer::ReadExtensionObject(T& value, uint32_t tag)
{
    ReadExtension(std::any(&value), tag);
}

template <class T> bool CSerializer::WordCodec::Get(CSerializer& a, T& v)
{
    uint32_t word;
    if (!a.GetWord(word))
        return false;
    if constexpr (std::is_enum_v<T>)
        v = static_cast<T>(static_cast<std::underlying_type_t<T>>(word));
    else
        v = static_cast<T>(word);
    return true;
}

template <class T> bool CSerializer::ByteCodec::Get(CSerializer& a, T& v)
{
    unsigned char byte;
    if (!a.GetByte(byte))
        return false;
    if constexpr (std::is_same_v<T, bool>)
        v = byte != 0;
    else
        v = static_cast<T>(byte);
    return true;
}

template <class P> void CSerializer::PointerCodec::Put(CSerializer& a, P& v)
{
    if (v) {
        a.WriteObject(*v, 0);
    } else {
        a.PutWord(0);
    }
}

template <class P> bool CSerializer::PointerCodec::Get(CSerializer& a, P& v)
{
    P made(new typename P::element_type());
    if (!ObjectCodec::Get(a, *made))
        return false;
    v = std::move(made);
    return true;
}

template <class T> bool CSerializer::ExtensionCodec::Get(CSerializer& a, T& v)
{
    return a.GetExtension(std::any(&v));
}

template <class Codec, class C> void CSerializer::PutContainer(C& container)
{
    PutWord(static_cast<uint32_t>(container.size()));
    for (auto& element : container)
        Codec::Put(*this, element);
}

template <class Codec, class C> bool CSerializer::GetContainer(C& container)
{
    container.clear();
    uint32_t count;
    if (!GetWord(count))
        return false;
    // Each element takes at least minSize bytes, so no count read from the data outruns them.
    const uint32_t plausible = GetRemaining() / Codec::minSize;
    if (count > plausible) {
        damaged = true;
        count = plausible;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!GetElement<Codec>(container))
            return false;
    return true;
}

template <class Codec, class C> bool CSerializer::GetElement(C& container)
{
    if constexpr (requires { typename Codec::KeyCodec; }) {
        typename C::key_type key{};
        typename C::mapped_type value{};
        if (!Codec::KeyCodec::Get(*this, key) || !Codec::ValueCodec::Get(*this, value))
            return false;
        // Written maps come in key order, so for an ordered map the end is the right hint.
        if constexpr (requires { typename C::key_compare; })
            container.emplace_hint(container.end(), std::move(key), std::move(value));
        else
            container.emplace(std::move(key), std::move(value));
    } else if constexpr (requires { container.emplace_back(); container.pop_back(); }) {
        if (!Codec::Get(*this, container.emplace_back())) {
            container.pop_back();
            return false;
        }
    } else {
        typename C::value_type value{};
        if (!Codec::Get(*this, value))
            return false;
        container.insert(std::move(value));
    }
    return true;
}

template <ArchiveObject T> void CSerializer::WriteScriptBlockDeque(std::deque<T>& deque, uint32_t tag)
{
    WriteContainer<ObjectCodec>(deque, tag);
}
template <ArchiveObject T> void CSerializer::ReadScriptBlockDeque(std::deque<T>& deque, uint32_t tag)
{
    ReadContainer<ObjectCodec>(deque, tag);
}
template <ArchiveObject T> void CSerializer::WriteCaretDeque(std::deque<T>& deque, uint32_t tag)
{
    WriteContainer<ObjectCodec>(deque, tag);
}
template <ArchiveObject T> void CSerializer::ReadCaretDeque(std::deque<T>& deque, uint32_t tag)
{
    ReadContainer<ObjectCodec>(deque, tag);
}
template <ArchiveObject T>
void CSerializer::WriteFontPropertyDeques(std::deque<std::deque<T>>& deques, uint32_t tag)
{
    WriteContainer<SequenceCodec<ObjectCodec>>(deques, tag);
}
template <ArchiveObject T>
void CSerializer::ReadFontPropertyDeques(std::deque<std::deque<T>>& deques, uint32_t tag)
{
    ReadContainer<SequenceCodec<ObjectCodec>>(deques, tag);
}
template <ArchiveObject T>
void CSerializer::WriteScriptBlockVectors(std::deque<std::vector<T>>& vectors, uint32_t tag)
{
    WriteContainer<SequenceCodec<ObjectCodec>>(vectors, tag);
}
template <ArchiveObject T>
void CSerializer::ReadScriptBlockVectors(std::deque<std::vector<T>>& vectors, uint32_t tag)
{
    ReadContainer<SequenceCodec<ObjectCodec>>(vectors, tag);
}
template <class T> void CSerializer::WriteTweenInfoVector(const std::vector<T>& vector, uint32_t tag)
{
    WriteContainer<ExtensionCodec>(vector, tag);
}
template <class T> void CSerializer::ReadTweenInfoVector(std::vector<T>& vector, uint32_t tag)
{
    ReadContainer<ExtensionCodec>(vector, tag);
}
template <class T>
void CSerializer::WriteTweenInfoVectorMap(const std::map<std::string, std::vector<T>>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, SequenceCodec<ExtensionCodec>>>(map, tag);
}
template <class T>
void CSerializer::ReadTweenInfoVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, SequenceCodec<ExtensionCodec>>>(map, tag);
}
template <ArchiveObject T> void CSerializer::WriteIconInfoMap(std::map<std::string, T>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::ReadIconInfoMap(std::map<std::string, T>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::WriteGlyphInfoMap(std::map<std::string, T>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::ReadGlyphInfoMap(std::map<std::string, T>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::WriteIntScriptBlockMap(std::map<int, T>& map, uint32_t tag)
{
    WriteContainer<PairCodec<WordCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::ReadIntScriptBlockMap(std::map<int, T>& map, uint32_t tag)
{
    ReadContainer<PairCodec<WordCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::WriteScriptBlockMap(std::map<std::string, T>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T> void CSerializer::ReadScriptBlockMap(std::map<std::string, T>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, ObjectCodec>>(map, tag);
}
template <ArchiveObject T>
void CSerializer::WriteScriptBlockVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, SequenceCodec<ObjectCodec>>>(map, tag);
}
template <ArchiveObject T>
void CSerializer::ReadScriptBlockVectorMap(std::map<std::string, std::vector<T>>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, SequenceCodec<ObjectCodec>>>(map, tag);
}
template <ArchiveObject T>
void CSerializer::WriteFontPropertyDequeMap(std::map<std::string, std::deque<T>>& map, uint32_t tag)
{
    WriteContainer<PairCodec<StringCodec, SequenceCodec<ObjectCodec>>>(map, tag);
}
template <ArchiveObject T>
void CSerializer::ReadFontPropertyDequeMap(std::map<std::string, std::deque<T>>& map, uint32_t tag)
{
    ReadContainer<PairCodec<StringCodec, SequenceCodec<ObjectCodec>>>(map, tag);
}
template <ArchiveObjectPointer P> void CSerializer::WriteVariablesDeque(std::deque<P>& deque, uint32_t tag)
{
    WriteContainer<PointerCodec>(deque, tag);
}
template <ArchiveObjectPointer P> void CSerializer::ReadVariablesDeque(std::deque<P>& deque, uint32_t tag)
{
    ReadContainer<PointerCodec>(deque, tag);
}

} // namespace taliven
