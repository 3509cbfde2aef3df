/*
 * Checks Base64 encoding, HMAC-SHA1 rendered as Base64, and percent encoding and decoding against
 * fixed vectors and edge cases. Inputs are built with explicit lengths wherever a zero byte
 * matters, because the Base64 and HMAC functions take such bytes as data while the URL functions
 * stop at them. The key rule is cross-checked by hashing a long key with CSha1 and comparing both
 * results, and the URL pair is tested by a round trip.
 */
#include "base/Base64Url.h"
#include "base/CSha1.h"

#include <gtest/gtest.h>

#include <string>

namespace taliven {
namespace {

std::string Encode(const std::string& bytes)
{
    return Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(Base64, Rfc4648Vectors)
{
    // The last input ends in a zero byte, so it needs its length; its bits also reach the "/" of
    // the standard alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Encode(in), out) << in;
}

TEST(Base64, LongInputStaysOnOneLine)
{
    // 100 bytes make 34 groups of three, the last one padded, and 34 * 4 = 136 characters.
    const std::string encoded = Encode(std::string(100, 'x'));
    EXPECT_EQ(encoded.size(), 136u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
}

// Keys cover both sides of two limits: under 20 bytes the result is empty, and over the 64-byte
// block the key is hashed first.
TEST(HmacSha1Base64, Rfc2202VectorsAndTheKeyRule)
{
    const std::string aa80(80, '\xaa');
    const struct {
        std::string key, message, expected;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "El1zQrmsEc2Ro5r0iqF7T2PxddM="},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19",
         std::string(50, '\xcd'), "TJAH9AJiUMa8hBT5v1DIbC1yNdo="},
        {aa80, "Test Using Larger Than Block-Size Key - Hash Key First", "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
        {aa80, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6OmdD0UjfXhta7qnllx4CLv/GpE="},
        {std::string(64, 'k'), "", "trEL8XsW1zR6215BSRAnYduzvL0="},
        {"Jefe", "what do ya want for nothing?", ""}, // shorter than a digest: nothing computed
        {std::string(19, 'k'), "m", ""},
    };
    // The failure message shows the key's length, since most keys are unprintable bytes.
    for (const auto& c : cases)
        EXPECT_EQ(HmacSha1Base64(c.key, c.message), c.expected) << c.key.size();
}

TEST(HmacSha1Base64, KeyOverABlockActsAsItsDigest)
{
    const std::string key(65, 'z');
    // SHA-1 of 65 'z' bytes, typed as bytes.
    CSha1 sha;
    sha.Update(key.data(), 65);
    uint32_t words[5];
    sha.Finish(words);
    std::string digest;
    // Each word is written out high byte first, the order in which SHA-1 defines its digest;
    // another order would give a different key.
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            digest += static_cast<char>(w >> shift);
    // The explicit length keeps the zero byte inside the message, so a version that stopped there
    // would still have to agree for both keys.
    const std::string message("any \0 bytes", 11);
    EXPECT_EQ(HmacSha1Base64(key, message), HmacSha1Base64(digest, message));
    EXPECT_EQ(HmacSha1Base64(key, message).size(), 28u);
}

TEST(UrlEncode, UnreservedBytesStayAndAllOthersArePercentEncoded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a b~", "a%20b~"},
        {"*", "%2A"},
        {"\xe3", "%E3"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"+/?&=", "%2B%2F%3F%26%3D"},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UrlEncode(in), out) << in;
}

TEST(UrlDecode, EscapesAreReadAsStrtolReadsThem)
{
    // At most two characters after "%" are taken and parsed as a base-16 number with strtol's
    // leniency: "-1" gives FF, " 9" gives 09, and "0x" gives 0 with "41" left as text. Where no
    // digit is found, a zero byte is written.
    const std::pair<std::string, std::string> cases[] = {
        {"a+b%41", "a bA"},
        {"%4", std::string("\x04", 1)},
        {"100%", std::string("100\0", 4)},
        {"%zz", std::string("\0", 1)},
        {"%-1", "\xff"},
        {"%e3%81%82", "\xe3\x81\x82"},
        {"% 9x", "\x09x"},
        {"%+f", "\x0f"},
        {"%0x41", std::string("\0", 1) + "41"},
        {std::string("%4\0" "1", 4), std::string("\x04", 1)},
        {"plain", "plain"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UrlDecode(in), out) << in;
}

TEST(UrlDecode, UndoesUrlEncode)
{
    // Starts at 1 because encoding ends at a zero byte. The "+" survives the trip since it is
    // encoded as %2B, whereas a bare one decodes to a space.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(UrlDecode(UrlEncode(all)), all);
}

} // namespace
} // namespace taliven
