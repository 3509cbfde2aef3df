#pragma once

#include <cstdint>

namespace taliven {

// SHA-1 over whole bytes. Feed with PutByte, PutBytes or Update, then Finish once; Reset (done by
// the constructor) before hashing another message.
class CSha1 {
public:
    CSha1() { Reset(); }

    void Reset();
    void PutByte(unsigned char byte);
    // Hashes [begin, end) and returns end.
    const unsigned char* PutBytes(const unsigned char* begin, const unsigned char* end);
    // A negative length hashes nothing.
    void Update(const void* bytes, int length);
    // Pads the message and gives the five chaining words; the 20-byte digest is the words in
    // order, each most significant byte first.
    void Finish(uint32_t digest[5]);

private:
    void Compress(const unsigned char* block);

    uint32_t hash[5];
    unsigned char block[64];
    uint32_t blockPosition;
    uint64_t messageLength;
};

} // namespace taliven
