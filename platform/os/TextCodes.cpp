/*
 * Checks texts for ASCII and UTF-8 and converts between character codes through iconv.
 * ConvertCodes answers pure ASCII itself and takes a descriptor from a cache for the rest, which
 * lives until the process ends.
 */
#include "platform/os/TextCodes.h"

#include "platform/os/Utf8.h"

#include <cerrno>
#include <iconv.h>

#include <map>
#include <utility>

namespace taliven::os {

namespace {

class CConverterCache {
public:
    ~CConverterCache()
    {
        for (auto& entry : converters) {
            if (entry.second != kInvalid)
                iconv_close(entry.second);
        }
    }

    iconv_t Get(const char* to, const char* from)
    {
        auto key = std::make_pair(std::string(to), std::string(from));
        auto found = converters.find(key);
        // A failed iconv_open is stored like a good descriptor, so an unsupported pair is not
        // tried again.
        if (found == converters.end())
            found = converters.emplace(std::move(key), iconv_open(to, from)).first;
        return found->second;
    }

    // The value iconv_open returns on failure; such entries must not reach iconv_close.
    static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

private:
    std::map<std::pair<std::string, std::string>, iconv_t> converters;
};

} // namespace

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

bool IsWellFormedUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8::WellFormedLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool ConvertCodes(const std::string& text, const char* to, const char* from, std::string& out, bool lenient)
{
    // This comes before the descriptor lookup, so ASCII text succeeds even for a pair iconv does
    // not know.
    if (IsAscii(text)) {
        out = text;
        return true;
    }
    static CConverterCache cache;
    iconv_t cd = cache.Get(to, from);
    if (cd == CConverterCache::kInvalid) {
        if (lenient)
            out = text;
        return lenient;
    }
    // The descriptor is reused and may hold shift state from an earlier text, so it is reset
    // first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    std::string input(text);
    std::string result;
    char buffer[1024];
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Output produced before an error is kept, so a byte copied below lands in its right
        // place.
        result.append(buffer, dst);
        // E2BIG only means the 1024-byte buffer is full; the next round continues from where in
        // now points.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            if (!lenient)
                return false;
            result.push_back(*in);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The result is handed over only here, which keeps out unchanged when a strict conversion
    // fails.
    out = std::move(result);
    return true;
}

} // namespace taliven::os
