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
// The same rules over the argument words of a process, each word taken whole as it came (it may be
// empty or hold spaces and quotation marks): a word beginning with "/" or "-" is a switch. No
// command-line text is made of them, as none could hold every word.
void ParseArgumentWords(int count, const char* const* words, ArgumentMap& arguments);
// The root pack for the executable: "<folder>\<title>.pfs" when it opens, else "<folder>\root.pfs"
// when it opens, else the executable itself (a pack may be appended to it).
std::string ChooseRootPack(const std::string& executablePath);

}  // namespace taliven
