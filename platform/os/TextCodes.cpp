#include "platform/os/TextCodes.h"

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
        if (found == converters.end())
            found = converters.emplace(std::move(key), iconv_open(to, from)).first;
        return found->second;
    }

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
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF))
                return false;
        }
        i += extra + 1;
    }
    return true;
}

bool ConvertCodes(const std::string& text, const char* to, const char* from, std::string& out, bool lenient)
{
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
        result.append(buffer, dst);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            if (!lenient)
                return false;
            result.push_back(*in);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out = std::move(result);
    return true;
}

} // namespace taliven::os
