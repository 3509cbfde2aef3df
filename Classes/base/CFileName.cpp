/*
 * Splits and joins paths at separator positions found by walking the text character by character.
 * Separators does that walk, LastSeparator takes its final hit, and the directory, file name,
 * title and extension are all cut from there, so a change to the walk reaches each of them.
 * IsContained is independent: it looks at raw bytes and needs no object.
 */
#include "base/CFileName.h"

#include "base/MbCharLength.h"
#include "platform/os/OsServices.h"

namespace taliven {

CFileName::CFileName(const std::string& text) : CFileName(text, NameCharsetKind()) {}

CFileName::CFileName(const std::string& text, CharsetKind kind) : path(text), charsetKind(kind) {}

CFileName::~CFileName() = default;

CharsetKind CFileName::NameCharsetKind()
{
    // A platform charset other than UTF-8 is reported as Shift_JIS, mirroring the setter below.
    return os::GetNameCharset() == os::NameCharset::Utf8 ? CharsetKind_Utf8 : CharsetKind_ShiftJis;
}

void CFileName::SetNameCharsetKind(CharsetKind kind)
{
    os::SetNameCharset(kind == CharsetKind_Utf8 ? os::NameCharset::Utf8 : os::NameCharset::ShiftJis);
}

std::vector<size_t> CFileName::Separators() const
{
    std::vector<size_t> found;
    // In the system's own bytes a separator byte is always a separator, as it is to the system.
    const size_t own = separator == '\\' ? os::SystemBytesLength(path) : 0;
    size_t i = 0;
    while (i < path.size()) {
        // Stepping by whole characters hides trail bytes: the Shift_JIS pair 0x83 0x5C has length
        // 2, so its 0x5C is not taken for a backslash.
        const size_t length = i < own ? 1 : MbCharLength(path.data() + i, path.size() - i, charsetKind);
        if (length == 1 && path[i] == separator)
            found.push_back(i);
        i += length;
    }
    return found;
}

size_t CFileName::LastSeparator() const
{
    const std::vector<size_t> found = Separators();
    return found.empty() ? std::string::npos : found.back();
}

std::string CFileName::GetPath() const
{
    return path;
}

std::string CFileName::GetDirectory() const
{
    const size_t at = LastSeparator();
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string CFileName::GetDirectoryWithSeparator() const
{
    std::string directory = GetDirectory();
    if (!directory.empty())
        directory += separator;
    return directory;
}

std::string CFileName::GetFileName() const
{
    const size_t at = LastSeparator();
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string CFileName::GetTitle() const
{
    const std::string fileName = GetFileName();
    // A plain byte search is enough, since "." never occurs inside a multibyte character in
    // Shift_JIS or UTF-8. "a.tar.gz" has the title "a.tar", and ".cfg" an empty one.
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string CFileName::GetExtension() const
{
    const std::string fileName = GetFileName();
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

std::string CFileName::GetPathWithoutExtension() const
{
    return GetDirectoryWithSeparator() + GetTitle();
}

std::vector<std::string> CFileName::GetComponents() const
{
    std::vector<std::string> components;
    size_t start = 0;
    for (const size_t at : Separators()) {
        components.push_back(path.substr(start, at - start));
        start = at + 1;
    }
    // The rest after the last separator is added even when empty, so "a\" gives "a" and "", and an
    // empty path gives one empty part.
    components.push_back(path.substr(start));
    return components;
}

std::string CFileName::Join(const std::string& name) const
{
    // An empty file name means the path ends in a separator, so "data\" and "data" both lead to
    // "data\x" for the name "x".
    if (path.empty() || GetFileName().empty())
        return path + name;
    return path + separator + name;
}

bool CFileName::IsContained(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // A start equal to the size is still allowed, for the empty part after a final separator; end
    // + 1 then passes the size and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // The whole part has to equal "..", so "a/../b" is refused while "a..b" passes.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace taliven
