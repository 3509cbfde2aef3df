/*
 * Checks the conversions of CVariant between integer and text, which kind it reports after each
 * write, and which texts count as numeric.
 */
#include "script/CVariant.h"

#include <gtest/gtest.h>

namespace taliven {
namespace {

TEST(VariantTest, NewVariantIsIntegerZero)
{
    CVariant v;
    EXPECT_FALSE(v.IsString());
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetString(), "0");
}

TEST(VariantTest, TextToIntegerLikeThirtyTwoBitStrtoul)
{
    struct Case { const char* text; int32_t expected; };
    // Values wrap or saturate at 32 bits: 4294967295 has all bits set and reads as -1, 4294967296
    // is too large and is held at that same maximum, and -4294967295 is negated modulo 2^32 to 1.
    // A leading 0 does not mean octal, so "012" is 12.
    const Case cases[] = {
        {"0x1F", 31}, {"0X1f", 31}, {"012", 12}, {"-5", -5}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {"  42", 42}, {"+7", 7}, {"0x", 0}, {"0xZZ", 0}, {"x1", 0},
        {"2147483648", INT32_MIN}, {"4294967295", -1}, {"4294967296", -1}, {"99999999999999999999", -1},
        {"-4294967295", 1}, {"-4294967296", -1}, {"0xFFFFFFFF", -1}, {"0x100000000", -1},
        {"0x7fffffff", INT32_MAX}, {"1.5", 1}, {" -3", -3},
    };
    for (const Case& c : cases) {
        CVariant v;
        v.SetString(c.text);
        EXPECT_EQ(v.GetInt(), c.expected) << c.text;
        // Reading the number must not turn the variant into an integer.
        EXPECT_TRUE(v.IsString()) << c.text;
        EXPECT_EQ(v.GetString(), c.text) << "the text is kept";
    }
}

TEST(VariantTest, IntegerToTextAndKindChanges)
{
    CVariant v;
    v.SetInt(-7);
    EXPECT_EQ(v.GetString(), "-7");
    EXPECT_FALSE(v.IsString());
    v.SetString("12");
    EXPECT_EQ(v.GetInt(), 12);
    v.SetString("abc");
    EXPECT_EQ(v.GetInt(), 0) << "setting a text drops the cached number";
    v.SetInt(INT32_MIN);
    EXPECT_EQ(v.GetString(), "-2147483648");
    v.SetInt(5);
    EXPECT_EQ(v.GetString(), "5") << "setting a number drops the cached text";

    CVariant copy = v;
    EXPECT_EQ(copy.GetInt(), 5);
    EXPECT_FALSE(copy.IsString());
}

TEST(VariantTest, IsNumeric)
{
    struct Case { const char* text; bool numeric; };
    // This tests the form of the text, not whether GetInt finds a number: "-" and "0x" pass
    // without digits, while " 1" and "+1" fail although GetInt skips blanks and accepts a plus.
    const Case cases[] = {
        {"", false}, {"-", true}, {"0x", true}, {"0X", true}, {"0xZZ", false}, {"1.5", false}, {" 1", false},
        {"-12", true}, {"12", true}, {"0x1aF", true}, {"--1", false}, {"1-", false}, {"+1", false}, {"abc", false},
    };
    for (const Case& c : cases) {
        CVariant v;
        v.SetString(c.text);
        EXPECT_EQ(v.IsNumeric(), c.numeric) << '"' << c.text << '"';
    }
    CVariant n;
    n.SetInt(-3);
    EXPECT_TRUE(n.IsNumeric());
}

} // namespace
} // namespace taliven
