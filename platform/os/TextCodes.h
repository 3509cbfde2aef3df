#pragma once

#include <string>

// Character-code helpers shared by the files of platform/os (not part of its public contract).
// - Conversions go through glibc iconv with one cached descriptor per pair of codes; callers are
//   on the start-up thread only.
namespace taliven::os {

bool IsAscii(const std::string& text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut short.
bool IsWellFormedUtf8(const std::string& text);

// Converts text from one iconv code to another. Strict: false (and out untouched) at the first byte
// that does not convert. Lenient: such a byte is copied unchanged and the walk goes on; always true.
bool ConvertCodes(const std::string& text, const char* to, const char* from, std::string& out, bool lenient);

} // namespace taliven::os
