#pragma once

#include "base/TextNumber.h"
#include "script/CScriptBlock.h"

#include <string>

namespace taliven::tags {

// An attribute's text; empty when absent (the block is not changed).
inline const std::string& Attribute(const CScriptBlock& block, const char* key)
{
    static const std::string empty;
    auto found = block.attributes.find(key);
    return found == block.attributes.end() ? empty : found->second;
}

inline bool Has(const CScriptBlock& block, const char* key) { return block.attributes.count(key) != 0; }

// A switch that is off unless present: on when the block has it with any text but "0".
inline bool SwitchOn(const CScriptBlock& block, const char* key)
{
    return Has(block, key) && Attribute(block, key) != "0";
}

// The number an attribute starts with, as atoi reads it, held to the 32-bit range.
inline int Number(const std::string& text) { return ParseLeadingInt(text); }

inline int Number(const CScriptBlock& block, const char* key) { return Number(Attribute(block, key)); }

} // namespace taliven::tags
