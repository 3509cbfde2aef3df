#pragma once
#include <map>
#include <string>

namespace taliven {

using ArgumentMap = std::map<std::string, std::string>;

// Fills the map from the command line: "/name" or "-name" is a switch taking the next word as its
// value unless that word is a switch too; other words are stored under "0", "1", ... A value may
// be quoted with " or ' (an unterminated quote runs to the end). Only the space separates; a later
// entry replaces an earlier one with the same key.
void ParseCommandLine(const char* text, ArgumentMap& arguments);
// The argument words of a process as one command line for ParseCommandLine: words joined with
// spaces, a word holding a space quoted (with ", or with ' when it holds a ").
std::string JoinCommandLine(int count, const char* const* words);
// The root pack for the executable: "<folder>\<title>.pfs" when it opens, else "<folder>\root.pfs"
// when it opens, else the executable itself (a pack may be appended to it).
std::string ChooseRootPack(const std::string& executablePath);

}  // namespace taliven
