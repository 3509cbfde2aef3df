#include "platform/os/OsServices.h"

#include "platform/os/TextCodes.h"
#include "platform/os/Utf8.h"

#include <algorithm>

namespace taliven::os {

namespace {

struct NameRules {
    NameCharset charset = NameCharset::ShiftJis;
    // Absolute folders (and files) of the system whose names the charset could not hold, in the
    // engine's form: the system's bytes with backslashes.
    std::vector<std::string> systemRoots;
};

NameRules& Rules()
{
    static NameRules rules;
    return rules;
}

std::string Replace(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Game text to UTF-8, strictly; false (out untouched) when a byte does not convert.
bool ToSystemText(const std::string& text, std::string& out)
{
    if (Rules().charset == NameCharset::Utf8) {
        if (!IsWellFormedUtf8(text)) {
            return false;
        }
        out = text;
        return true;
    }
    return ConvertCodes(text, "UTF-8", "CP932", out, false);
}

// UTF-8 to game text, strictly and only where the text comes back unchanged: some characters
// (the yen sign) have a code in CP932 that reads back as another character (the backslash).
bool ToGameText(const std::string& text, std::string& out)
{
    if (Rules().charset == NameCharset::Utf8) {
        return ToSystemText(text, out); // the same text both ways
    }
    std::string converted;
    std::string back;
    if (!ConvertCodes(text, "CP932", "UTF-8", converted, false) || !ToSystemText(converted, back) || back != text) {
        return false;
    }
    out = std::move(converted);
    return true;
}

bool IsBoundary(const std::string& text, size_t at)
{
    return at == text.size() || text[at] == '\\';
}

} // namespace

void SetNameCharset(NameCharset charset)
{
    Rules().charset = charset;
}

NameCharset GetNameCharset()
{
    return Rules().charset;
}

size_t SystemBytesLength(const std::string& enginePath)
{
    size_t longest = 0;
    for (const std::string& root : Rules().systemRoots) {
        const size_t limit = std::min(root.size(), enginePath.size());
        size_t same = 0;
        while (same < limit && root[same] == enginePath[same]) {
            ++same;
        }
        // Back to the last place where both end a component.
        while (same > longest && !(IsBoundary(root, same) && IsBoundary(enginePath, same))) {
            --same;
        }
        longest = std::max(longest, same);
    }
    return longest;
}

std::string NativePathOf(const std::string& enginePath)
{
    const size_t own = SystemBytesLength(enginePath);
    std::string converted;
    // Converted before the separators change: a Shift_JIS trail byte may be 0x5C.
    if (!ToSystemText(enginePath.substr(own), converted)) {
        return "";
    }
    return Replace(enginePath.substr(0, own) + converted, '\\', '/');
}

bool IsConvertibleName(const std::string& enginePath)
{
    return enginePath.empty() || !NativePathOf(enginePath).empty();
}

std::string EnginePathOf(const std::string& nativePath)
{
    const std::string withBackslashes = Replace(nativePath, '/', '\\');
    std::string converted;
    if (ToGameText(withBackslashes, converted)) {
        return converted;
    }
    std::vector<std::string>& roots = Rules().systemRoots;
    if (!withBackslashes.empty() && withBackslashes[0] == '\\' &&
        std::find(roots.begin(), roots.end(), withBackslashes) == roots.end()) {
        roots.push_back(withBackslashes);
    }
    return withBackslashes;
}

std::string ShownPathOf(const std::string& enginePath)
{
    const size_t own = SystemBytesLength(enginePath);
    std::string shown;
    const char* p = enginePath.data();
    const char* const end = p + own;
    while (p < end) {
        const char* start = p;
        utf8::Decode(p, end);
        std::string character;
        shown += ToGameText(std::string(start, p), character) ? character : std::string("?");
    }
    return shown + enginePath.substr(own);
}

} // namespace taliven::os
