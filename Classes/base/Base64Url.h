#pragma once

#include <cstdint>
#include <string>

namespace taliven {

// Byte-string helpers; none knows about character sets.

// Base64 with the standard alphabet and "=" padding, on one line.
std::string Base64Encode(const void* data, uint32_t length);
// Base64 of HMAC-SHA1(key, message); empty when the key is shorter than 20 bytes.
std::string HmacSha1Base64(const std::string& key, const std::string& message);
// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ as "%XX" (a space too); stops at a 0 byte.
std::string UrlEncode(const std::string& text);
// "+" becomes a space and "%" with the (up to) two bytes after it becomes the byte they give as a
// hexadecimal number; nothing is validated and nothing past the text (or its first 0 byte) is read.
std::string UrlDecode(const std::string& text);

} // namespace taliven
