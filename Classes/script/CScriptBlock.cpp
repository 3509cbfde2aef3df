/*
 * Stores a script block through CSerializer under numbered tags and prints it as a command or for
 * debugging.
 */
#include "script/CScriptBlock.h"

#include "base/CSerializer.h"
#include "base/MbString.h"

namespace taliven {

void CScriptBlock::Write(CSerializer& archive)
{
    archive.WriteUInt32(line, 2);
    archive.WriteString(name, 3);
    archive.WriteStringMap(attributes, 4);
}

void CScriptBlock::Read(CSerializer& archive)
{
    archive.ReadUInt32(line, 2);
    archive.ReadString(name, 3);
    archive.ReadStringMap(attributes, 4);
    // Write emits no tag 1, so -1 survives for its records and the conversion below is skipped.
    int32_t textRecord = -1;
    archive.ReadUInt32(textRecord, 1);
    if (textRecord == 0) {
        attributes["data"] = name;
        name = "print";
    }
}

// Name "wait" with "0" set to "1,5" gives wait,0,1\,5; keys sort as text, so "10" precedes "2".
std::string CScriptBlock::ToCommandString() const
{
    std::string out = name;
    for (const auto& [key, value] : attributes) {
        out += ',';
        out += key;
        out += ',';
        out += ReplaceAll(value, ",", "\\,");
    }
    return out;
}

std::string CScriptBlock::ToDebugString(const std::string& prefix, const std::string& suffix) const
{
    std::string out = prefix + "(" + IntToString(line) + "): [" + name;
    for (const auto& [key, value] : attributes)
        out += " " + key + "=\"" + value + "\"";
    out += "] ";
    out += suffix;
    return out;
}

} // namespace taliven
