#pragma once
// Reading game files by the engine's own names.
//
// - Names are byte strings as the engine spells them: backslash or "/" separators, the scenario's
//   character set (Shift_JIS by default). A name is turned into an OS path by changing backslashes
//   into "/" and, where the bytes read as Shift_JIS, converting them to UTF-8; failing that, the
//   bytes are tried as they stand (UTF-8 games, or files unpacked with Shift_JIS names).
// - Relative names resolve against the current working folder, absolute names from "/".
// - The exact spelling is tried first; when it does not name a file, each component is matched
//   without regard to ASCII letter case, as Windows did. The folder listings this needs are cached
//   and read again only when a folder's modification time changes (or after ClearFileNameCache),
//   so a name costs hash look-ups and one stat per folder, not a folder scan.
// - Only regular files open: a folder (or device) never answers to a name.
// - One thread; nothing here is locked.
#include <cstdio>
#include <string>

namespace taliven::os {

// Opens the file for binary reading; the caller owns the stream (fclose). nullptr when no regular
// file answers to the name.
std::FILE* OpenFileForReading(const std::string& name);

// The OS path that OpenFileForReading would open, or "" when nothing answers to the name.
std::string ResolveFileName(const std::string& name);

// Forgets every cached folder listing.
void ClearFileNameCache();

// Shift_JIS (CP932) bytes to UTF-8; false (out untouched) when the bytes are not valid CP932.
bool ShiftJisNameToUtf8(const std::string& name, std::string& out);

} // namespace taliven::os
