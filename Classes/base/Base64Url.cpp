/*
 * Encodes bytes as Base64 or percent escapes, decodes the latter, and signs messages with a keyed
 * hash. HmacSha1Base64 runs CSha1 over an inner and then an outer pass, takes each result out
 * through Digest and hands the final 20 bytes to Base64Encode. UrlEncode and UrlDecode stand apart
 * from that path: both measure their input with TextLength first, and UrlDecode leaves the number
 * after a "%" to ParseEscape. Nothing is kept between calls.
 */
#include "base/Base64Url.h"

#include "base/CSha1.h"
#include "base/TextNumber.h"

#include <algorithm>
#include <cstring>

namespace taliven {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBlockSize = 64;
constexpr size_t kDigestSize = 20;

// Writes the five result words highest byte first, the order SHA-1 defines, whatever the host's
// byte order: 0x01020304 becomes 01 02 03 04. Finish ends the hash, so all input must have been
// fed before.
void Digest(CSha1& sha, unsigned char out[kDigestSize])
{
    uint32_t words[5];
    sha.Finish(words);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(words[i] >> (24 - 8 * j));
}

// The text as a C string sees it.
size_t TextLength(const std::string& text)
{
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text.size() : nul;
}

// Reads up to two bytes as strtol does in base 16: blanks, one sign, hexadecimal digits.
unsigned char ParseEscape(const unsigned char* bytes, size_t count)
{
    size_t i = 0;
    while (i < count && IsCSpace(bytes[i]))
        ++i;
    bool negative = false;
    if (i < count && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    int value = 0;
    for (; i < count && HexDigitValue(bytes[i]) >= 0; ++i)
        value = value * 16 + HexDigitValue(bytes[i]);
    // The cast keeps the low eight bits, so "-5" gives 251. Without a digit the value stays 0.
    return static_cast<unsigned char>(negative ? -value : value);
}

} // namespace

std::string Base64Encode(const void* data, uint32_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One or two bytes are left over; the missing ones count as zero bits and "=" fills the group
    // to four characters. "Ma" gives "TWE=" and "M" gives "TQ==".
    const size_t rest = length - i;
    if (rest) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string HmacSha1Base64(const std::string& key, const std::string& message)
{
    if (key.size() < kDigestSize)
        return std::string();
    // Zero-filled because both branches below write only the front of the block: HMAC wants a
    // short key, or the 20-byte digest of a long one, padded with zeros to 64 bytes.
    unsigned char keyBlock[kBlockSize] = {};
    if (key.size() > kBlockSize) {
        CSha1 sha;
        sha.Update(key.data(), static_cast<int>(key.size()));
        Digest(sha, keyBlock);
    } else {
        std::memcpy(keyBlock, key.data(), key.size());
    }
    unsigned char pad[kBlockSize];
    for (size_t i = 0; i < kBlockSize; ++i)
        pad[i] = keyBlock[i] ^ 0x36;
    CSha1 inner;
    inner.Update(pad, kBlockSize);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(message.data());
    inner.PutBytes(text, text + message.size());
    unsigned char innerDigest[kDigestSize];
    Digest(inner, innerDigest);

    // The pad buffer can be overwritten now because the inner hash is already finished. It is
    // rebuilt from keyBlock, not from the inner pad.
    for (size_t i = 0; i < kBlockSize; ++i)
        pad[i] = keyBlock[i] ^ 0x5C;
    CSha1 outer;
    outer.Update(pad, kBlockSize);
    outer.Update(innerDigest, kDigestSize);
    unsigned char outerDigest[kDigestSize];
    Digest(outer, outerDigest);
    return Base64Encode(outerDigest, kDigestSize);
}

std::string UrlEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const size_t length = TextLength(text);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that a byte such as 0xE3 indexes kHex with 14 and 3 rather than with a
        // negative number.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string UrlDecode(const std::string& text)
{
    const size_t length = TextLength(text);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length;) {
        const unsigned char c = bytes[i];
        if (c == '+') {
            out += ' ';
            ++i;
        } else if (c == '%') {
            // Fewer than two bytes may follow near the end: "%4" as the last characters decodes to
            // byte 4, and a lone final "%" to a zero byte.
            const size_t count = std::min<size_t>(2, length - i - 1);
            out += static_cast<char>(ParseEscape(bytes + i + 1, count));
            i += 1 + count;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

} // namespace taliven
