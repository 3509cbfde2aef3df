#pragma once
// Reading game files by the engine's own names.
//
// - Names are byte strings as the engine spells them: backslash or "/" separators, the game's
//   character set. A name becomes an OS path through NativePathOf (OsServices.h), the one
//   conversion that writing uses too; a name that does not convert names no file.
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

} // namespace taliven::os
