#pragma once
#include <string>

#include "base/MbString.h"

namespace taliven {

// A path split at its last separator and the last "." of its file name. Results are new strings;
// the path never changes. A Shift_JIS trail byte equal to the separator is part of its character,
// never a separator.
class CFileName {
public:
    explicit CFileName(const std::string& path);
    virtual ~CFileName();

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

    // True when a name from a script or a file stays inside the folder it is joined to: not empty,
    // no leading "\\" or "/", no ":" (drives, streams), no ".." between separators.
    static bool IsContained(const std::string& name);

protected:
    // Position of the last separator outside multibyte characters, or npos.
    size_t LastSeparator() const;

    std::string path;
    char separator = '\\';
    // Lead-byte rule used when looking for the separator (0 Shift_JIS).
    CharsetKind charsetKind = CharsetKind_ShiftJis;
};

} // namespace taliven
