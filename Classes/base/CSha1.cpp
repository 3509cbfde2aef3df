#include "base/CSha1.h"

#include <cstring>

namespace taliven {

namespace {

inline uint32_t RotateLeft32(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

void CSha1::Reset()
{
    hash[0] = 0x67452301u;
    hash[1] = 0xEFCDAB89u;
    hash[2] = 0x98BADCFEu;
    hash[3] = 0x10325476u;
    hash[4] = 0xC3D2E1F0u;
    blockPosition = 0;
    messageLength = 0;
}

void CSha1::Compress(const unsigned char* data)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t(data[4 * t]) << 24) | (uint32_t(data[4 * t + 1]) << 16) | (uint32_t(data[4 * t + 2]) << 8) |
               uint32_t(data[4 * t + 3]);
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
    const auto round = [&](uint32_t f, uint32_t k, uint32_t wt) {
        const uint32_t temp = RotateLeft32(a, 5) + f + e + k + wt;
        e = d;
        d = c;
        c = RotateLeft32(b, 30);
        b = a;
        a = temp;
    };
    for (int t = 0; t < 20; ++t)
        round((b & c) | (~b & d), 0x5A827999u, w[t]);
    for (int t = 20; t < 40; ++t)
        round(b ^ c ^ d, 0x6ED9EBA1u, w[t]);
    for (int t = 40; t < 60; ++t)
        round((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, w[t]);
    for (int t = 60; t < 80; ++t)
        round(b ^ c ^ d, 0xCA62C1D6u, w[t]);
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
}

void CSha1::PutByte(unsigned char byte)
{
    block[blockPosition++] = byte;
    ++messageLength;
    if (blockPosition == 64) {
        Compress(block);
        blockPosition = 0;
    }
}

const unsigned char* CSha1::PutBytes(const unsigned char* begin, const unsigned char* end)
{
    const unsigned char* p = begin;
    while (p < end && blockPosition != 0)
        PutByte(*p++);
    // Whole blocks straight from the input.
    while (end - p >= 64) {
        Compress(p);
        messageLength += 64;
        p += 64;
    }
    while (p < end)
        PutByte(*p++);
    return end;
}

void CSha1::Update(const void* bytes, int length)
{
    if (length <= 0)
        return;
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    PutBytes(begin, begin + length);
}

void CSha1::Finish(uint32_t digest[5])
{
    const uint64_t bitLength = messageLength * 8;
    PutByte(0x80);
    while (blockPosition != 56)
        PutByte(0x00);
    for (int i = 7; i >= 0; --i)
        PutByte(static_cast<unsigned char>(bitLength >> (8 * i)));
    for (int i = 0; i < 5; ++i)
        digest[i] = hash[i];
}

} // namespace taliven
