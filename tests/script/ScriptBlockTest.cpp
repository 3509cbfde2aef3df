/*
 * Checks CScriptBlock, a tag with its attributes and line number, in three respects: its text
 * forms, its constructors and its archive form. Archive and Restore pass a block through bytes
 * under tag 1, and OldTextRecord supplies a record in an older layout.
 */
#include "script/CScriptBlock.h"

#include "base/CSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace taliven {
namespace {

TEST(ScriptBlockTest, CommandAndDebugStrings)
{
    CScriptBlock font("font", 7);
    font.attributes["size"] = "24";
    font.attributes["bold"] = "1";
    // Attributes come out in name order, not in the order they were set: bold stands before size.
    EXPECT_EQ(font.ToCommandString(), "font,bold,1,size,24");
    EXPECT_EQ(font.ToDebugString("main.iet", "bad"), "main.iet(7): [font bold=\"1\" size=\"24\"] bad");

    CScriptBlock commas("t", "a,b", "x,y,");
    // Commas are escaped in the value but not in the attribute name.
    EXPECT_EQ(commas.ToCommandString(), "t,a,b,x\\,y\\,");

    CScriptBlock bare("l", -1);
    EXPECT_EQ(bare.ToCommandString(), "l");
    EXPECT_EQ(bare.ToDebugString("", ""), "(-1): [l] ");
}

TEST(ScriptBlockTest, Constructors)
{
    EXPECT_EQ(CScriptBlock(), CScriptBlock("", 0));
    EXPECT_EQ(CScriptBlock("a").line, 0);
    const CScriptBlock b("print", "data", "hi", 3);
    EXPECT_EQ(b.attributes.at("data"), "hi");
    EXPECT_EQ(b.line, 3);
    CScriptBlock copy;
    copy = b;
    EXPECT_EQ(copy, b);
}

std::string Archive(ISerializable& object)
{
    CSerializer archive;
    archive.WriteObject(object, 1);
    const CBinaryStream::CMemoryInfo* data = archive.GetData();
    // An archive without data gives an empty string.
    return data ? std::string(reinterpret_cast<const char*>(data->data), data->size) : std::string();
}

void Restore(const std::string& bytes, ISerializable& object)
{
    CSerializer archive;
    archive.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    archive.ReadObject(object, 1);
}

TEST(ScriptBlockTest, ArchiveRoundTrip)
{
    for (int32_t line : {0, 12, -1}) {
        CScriptBlock block("lyc", "id", "bg", line);
        block.attributes["file"] = "a,b";
        CScriptBlock read;
        Restore(Archive(block), read);
        EXPECT_EQ(read, block) << line;
    }
}

// An old text record: tag 1 holds 0 and the name holds the text.
class OldTextRecord : public ISerializable {
public:
    void Write(CSerializer& archive) override
    {
        archive.WriteUInt32(0, 1);
        archive.WriteString(std::string("Hello"), 3);
        // The map has a "data" entry of its own, which the record's text must override when it is
        // read.
        archive.WriteStringMap({{"data", "old"}, {"x", "1"}}, 4);
    }
    void Read(CSerializer&) override {}
};

TEST(ScriptBlockTest, OldTextRecordsBecomePrintBlocks)
{
    OldTextRecord old;
    CScriptBlock read("keep", 9);
    Restore(Archive(old), read);
    EXPECT_EQ(read.name, "print");
    EXPECT_EQ(read.attributes.at("data"), "Hello");
    EXPECT_EQ(read.attributes.at("x"), "1");
    EXPECT_EQ(read.line, 9) << "an absent tag keeps its member";
}

} // namespace
} // namespace taliven
