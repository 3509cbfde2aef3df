#pragma once

#include "base/ISerializable.h"

#include <cstdint>
#include <map>
#include <string>

namespace taliven {

// One element of a scenario: a tag name, its attributes (unnamed values under "0", "1", ...) and
// the source line (0 for engine-made and jump blocks, -1 for blocks made from Lua values).
// A copyable value; names and values are bytes in the script's character set.
class CScriptBlock : public ISerializable {
public:
    CScriptBlock() = default;
    explicit CScriptBlock(const std::string& name) : name(name) {}
    CScriptBlock(const std::string& name, const std::string& attribute, const std::string& value)
        : name(name), attributes{{attribute, value}} {}
    CScriptBlock(const std::string& name, int32_t line) : name(name), line(line) {}
    CScriptBlock(const std::string& name, const std::string& attribute, const std::string& value, int32_t line)
        : name(name), attributes{{attribute, value}}, line(line) {}
    CScriptBlock(const CScriptBlock&) = default;
    CScriptBlock& operator=(const CScriptBlock&) = default;
    ~CScriptBlock() override = default;

    // line under tag 2, name under tag 3, attributes under tag 4.
    void Write(CSerializer& archive) override;
    // Absent tags leave their member; a record carrying 0 under tag 1 is an old text block, read
    // as "print" with its name as "data".
    void Read(CSerializer& archive) override;

    // name, then ",key,value" per attribute in key order; commas in values become "\,".
    std::string ToCommandString() const;
    // prefix(line): [name key="value" ...] suffix
    std::string ToDebugString(const std::string& prefix, const std::string& suffix) const;

    bool operator==(const CScriptBlock& other) const
    {
        return name == other.name && attributes == other.attributes && line == other.line;
    }

    std::string name;
    std::map<std::string, std::string> attributes;
    int32_t line = 0;
};

} // namespace taliven
