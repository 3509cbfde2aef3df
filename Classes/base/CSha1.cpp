/*
 * Computes SHA-1 incrementally. Input collects in a 64-byte block, or is read in place when whole
 * blocks are available, and each full block goes through Compress, which folds 80 rounds into the
 * five chaining words. Finish sends its padding through the same PutByte path, so the buffer
 * position and message length change during it, and the object needs Reset before the next
 * message.
 */
#include "base/CSha1.h"

#include <cstring>

namespace taliven {

namespace {

// Valid for bits from 1 to 31 only, since 0 would shift right by 32, which is undefined; the
// callers here use 1, 5 and 30.
inline uint32_t RotateLeft32(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// One round of FIPS 180-4 for rounds 20*Stage to 20*Stage+19: e takes the new value, b is rotated.
template <int Stage>
inline void Round(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, uint32_t w)
{
    uint32_t f, k;
    if constexpr (Stage == 0) {
        f = (b & c) | (~b & d);
        k = 0x5A827999u;
    } else if constexpr (Stage == 1) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1u;
    } else if constexpr (Stage == 2) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDCu;
    } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6u;
    }
    e += RotateLeft32(a, 5) + f + k + w;
    b = RotateLeft32(b, 30);
}

// Word t of the message schedule, kept in a ring of 16.
template <int T>
inline uint32_t Schedule(uint32_t* w, const unsigned char* data)
{
    uint32_t value;
    // The first 16 words are read big-endian, byte by byte, so neither host byte order nor the
    // alignment of data matters.
    if constexpr (T < 16) {
        value = (uint32_t(data[4 * T]) << 24) | (uint32_t(data[4 * T + 1]) << 16) | (uint32_t(data[4 * T + 2]) << 8) |
                uint32_t(data[4 * T + 3]);
    } else {
        // Slot T & 15 still holds the word from 16 rounds ago until it is overwritten below; for T
        // = 16 the slots read are 13, 8, 2 and 0.
        value = RotateLeft32(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
    }
    w[T & 15] = value;
    return value;
}

// Rounds T to 79, unrolled; the working variables change roles each round instead of moving.
template <int T>
inline void Step(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t* w, const unsigned char* data)
{
    if constexpr (T < 80) {
        Round<T / 20>(a, b, c, d, e, Schedule<T>(w, data));
        // The e just updated becomes the next a. As 80 is a multiple of 5, each variable ends in
        // its starting role, so Compress can add a to hash[0] and so on.
        Step<T + 1>(e, a, b, c, d, w, data);
    }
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
    uint32_t w[16];
    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
    Step<0>(a, b, c, d, e, w, data);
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
    // A partly filled block must be completed first, otherwise the direct path below would hash
    // bytes out of order.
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
    // Taken before padding, because PutByte counts the padding bytes too.
    const uint64_t bitLength = messageLength * 8;
    PutByte(0x80);
    // The length field needs the last 8 bytes of a block. A 55-byte message reaches 56 with the
    // 0x80 alone; a 56-byte one passes it, so the zeros run on into a second block.
    while (blockPosition != 56)
        PutByte(0x00);
    // The eighth length byte fills the block and triggers the last Compress, so hash is final
    // before it is copied out.
    for (int i = 7; i >= 0; --i)
        PutByte(static_cast<unsigned char>(bitLength >> (8 * i)));
    for (int i = 0; i < 5; ++i)
        digest[i] = hash[i];
}

} // namespace taliven
