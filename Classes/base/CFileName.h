#pragma once
#include <string>
#include <vector>

#include "base/MbString.h"

namespace taliven {

// A path split at its last separator and the last "." of its file name. Results are new strings;
// the path never changes. The path is walked in the charset it is in: the system's own bytes at
// its start (a folder the game's charset cannot hold) byte by byte, as the system does, the rest
// by the lead-byte rule of the game's charset, so a Shift_JIS trail byte equal to the separator is
// part of its character and the last byte of a UTF-8 character never takes the separator after it.
class CFileName {
public:
    // The lead-byte rule is that of the game's names (the platform's name charset).
    explicit CFileName(const std::string& path);
    CFileName(const std::string& path, CharsetKind kind);
    virtual ~CFileName();

    // The charset kind of the engine's file names: the game's. Setting it changes how the platform
    // converts every name from then on (UTF-8, or Shift_JIS for any other kind).
    static CharsetKind NameCharsetKind();
    static void SetNameCharsetKind(CharsetKind kind);

    std::string GetPath() const;
    // Up to, not including, the last separator; "" without separator.
    std::string GetDirectory() const;
    // GetDirectory with one separator appended when it is not empty.
    std::string GetDirectoryWithSeparator() const;
    // After the last separator; the whole path without separator.
    std::string GetFileName() const;
    // The file name cut before its last "."; the whole file name without ".".
    std::string GetTitle() const;
    // After the file name's last ".", without the dot; "" without ".".
    std::string GetExtension() const;
    std::string GetPathWithoutExtension() const;
    // The parts between separators, in order: k separators give k + 1 parts (a leading separator
    // gives an empty first part).
    std::vector<std::string> GetComponents() const;
    // The path followed by name, with one separator between them unless the path is empty or
    // already ends in one (a Shift_JIS trail byte 0x5C at its end is no separator).
    std::string Join(const std::string& name) const;

    // True when a name from a script or a file stays inside the folder it is joined to: not empty,
    // no leading "\\" or "/", no ":" (drives, streams), no ".." between separators.
    static bool IsContained(const std::string& name);

protected:
    // Positions of the separators outside multibyte characters, in order.
    std::vector<size_t> Separators() const;
    // Position of the last separator outside multibyte characters, or npos.
    size_t LastSeparator() const;

    std::string path;
    char separator = '\\';
    // Lead-byte rule used when looking for the separator after the system's own bytes.
    CharsetKind charsetKind;
};

} // namespace taliven
