// Runs the URL decoder over arbitrary bytes and checks the encoders' round trip and output shapes.
#include "base/Base64Url.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace taliven;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = UrlDecode(text);
    const size_t nul = text.find('\0');
    // The round trip is expected to keep only the text before its first NUL: "a\0b" comes back as
    // "a".
    const std::string cText = nul == std::string::npos ? text : text.substr(0, nul);
    // Decoding may shorten the text, as when "%41" becomes "A", but must not lengthen it.
    if (decoded.size() > cText.size())
        std::abort();

    const std::string encoded = UrlEncode(text);
    if (UrlDecode(encoded) != cText)
        std::abort();
    if (encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%") !=
        std::string::npos)
        std::abort();

    const std::string base64 = Base64Encode(data, static_cast<uint32_t>(size));
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8, and
    // none give 0.
    if (base64.size() != (size + 2) / 3 * 4)
        std::abort();

    const size_t split = size ? data[0] % (size + 1) : 0;
    const std::string signature = HmacSha1Base64(text.substr(0, split), text.substr(split));
    // A first argument under 20 bytes must yield an empty signature; otherwise the 20-byte SHA-1
    // digest takes 28 Base64 characters.
    if (signature.size() != (split < 20 ? 0u : 28u))
        std::abort();
    return 0;
}
