#include "base/CFileName.h"

#include "base/MbCharLength.h"

namespace taliven {

CFileName::CFileName(const std::string& text) : path(text) {}

CFileName::~CFileName() = default;

size_t CFileName::LastSeparator() const
{
    size_t last = std::string::npos;
    size_t i = 0;
    while (i < path.size()) {
        const size_t length = MbCharLength(path.data() + i, path.size() - i, charsetKind);
        if (length == 1 && path[i] == separator)
            last = i;
        i += length;
    }
    return last;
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

bool CFileName::IsContained(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace taliven
