/*
 * Checks the SHA-1 class against known digests, and checks that the way the bytes are fed in makes
 * no difference. Both tests end the hash through one helper that prints its five words as hex, so
 * results compare as plain strings.
 */
#include "base/CSha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace taliven {
namespace {

std::string Hex(CSha1& sha)
{
    uint32_t words[5];
    sha.Finish(words);
    char text[41];
    // Each word writes 8 digits at 8 * i, and the next word overwrites its terminator. The last
    // terminator lands on text[40], hence 41 characters.
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", words[i]);
    return text;
}

std::string HashOf(const std::string& message)
{
    CSha1 sha;
    sha.Update(message.data(), static_cast<int>(message.size()));
    return Hex(sha);
}

TEST(Sha1, StandardVectors)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrs"
         "tnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashOf(c.message), c.digest) << c.message.size();
}

// Every way of feeding the bytes, split at every offset around the block edges, gives one digest.
TEST(Sha1, FeedingStylesAgree)
{
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += static_cast<char>(i * 7 + 3);
    const std::string expected = HashOf(message);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // From 56 bytes on, the padding's length field no longer fits in the same 64-byte block.
    // Splits 0 and 200 leave one of the two feeding calls without bytes.
    for (size_t split : {0, 1, 55, 56, 63, 64, 65, 119, 128, 200}) {
        CSha1 sha;
        for (size_t i = 0; i < split; ++i)
            sha.PutByte(bytes[i]);
        EXPECT_EQ(sha.PutBytes(bytes + split, bytes + message.size()), bytes + message.size());
        EXPECT_EQ(Hex(sha), expected) << split;
    }
    CSha1 reused;
    reused.Update("junk", 4);
    reused.Reset();
    reused.Update("abc", 3);
    // A negative length must add nothing: the digest stays that of "abc".
    reused.Update("x", -1);
    EXPECT_EQ(Hex(reused), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

} // namespace
} // namespace taliven
