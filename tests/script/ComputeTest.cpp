/*
 * Checks the expression evaluator through a variable store: Compute takes an expression as text
 * and gives its result as text, with an empty text for an error. Tables of expressions run through
 * ExpectAll cover operators, conversions between text and number, and malformed input. Further
 * tests cover what evaluation does to the store, since reading an unknown name creates it, and how
 * literals are split in different character sets. The quoted literals depend on the quote
 * character that the fixture registers.
 */
#include "script/CTalivenVariables.h"

#include <gtest/gtest.h>

namespace taliven {
namespace {

class ComputeTest : public ::testing::Test {
protected:
    void SetUp() override { vars.AddQuoteChar('\''); }
    CTalivenVariables vars;
};

struct Case {
    const char* expression;
    const char* result;
};

// All cases of a list run on the same store, so a variable made by one is there for the next. A
// mismatch is reported with its expression and the rest still run.
void ExpectAll(CCompute& vars, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(vars.Compute(c.expression), c.result) << "expression: " << c.expression;
}

// Arithmetic wraps at 32 bits, so 2147483647 + 1 gives -2147483648, while a literal that is too
// large is clamped. The clamp comes before the sign, which is why -99999999999 gives -2147483647.
// Division rounds toward zero, and a leading zero does not mean octal. In the longest case 4/2%3
// is 2, so 1 + 6 - 2 = 5.
TEST_F(ComputeTest, ArithmeticAndPrecedence)
{
    ExpectAll(vars, {
        {"1 + 2 * 3", "7"}, {"(1 + 2) * 3", "9"}, {"10 - 4 - 3", "3"}, {"7 / 2", "3"}, {"-7 / 2", "-3"},
        {"-7 % 3", "-1"}, {"7 % -3", "1"}, {"2 * -3", "-6"}, {"2 - -3", "5"}, {"2 + +3", "5"}, {"+4", "4"},
        {"1+2*3-4/2%3", "5"}, {"100/10/5", "2"}, {"2*3%4", "2"}, {"((((5))))", "5"}, {"5", "5"},
        {"0x10 + 1", "17"}, {"0XfF", "255"}, {"012", "12"},
        {"2147483647 + 1", "-2147483648"}, {"65536 * 65536", "0"}, {"-2147483647 - 2", "2147483647"},
        {"0xFFFFFFFF", "2147483647"}, {"99999999999", "2147483647"}, {"-99999999999", "-2147483647"},
        {"(-2147483647 - 1) / -1", "-2147483648"}, {"(-2147483647 - 1) % -1", "0"},
    });
}

// Ordering compares numbers even between quoted texts, so '10' is above '9', but equality compares
// text, so '01' differs from 1. The && binds tighter than ||: 1 || 0 && 0 is 1, where strict left
// to right would give 0. Chains run from the left, so 3 > 2 > 1 becomes 1 > 1, which is 0.
TEST_F(ComputeTest, ComparisonsAndLogic)
{
    ExpectAll(vars, {
        {"3 < 10", "1"}, {"10 < 3", "0"}, {"3 > 10", "0"}, {"3 <= 3", "1"}, {"3 >= 4", "0"},
        {"'10' > '9'", "1"}, {"'10' < 9", "0"},
        {"1 == 1", "1"}, {"'1' == 1", "1"}, {"'01' == 1", "0"}, {"'01' == '1'", "0"}, {"1 != 2", "1"},
        {"'a' != 'a'", "0"}, {"'abc' && 1", "0"}, {"2 && 3", "1"}, {"0 || 0", "0"}, {"0 || 5", "1"},
        {"1 || 0 && 0", "1"}, {"1 + 1 == 2 && 3 > 2", "1"}, {"1 < 2 == 1", "1"}, {"2 == 2 == 1", "1"},
        {"1 < 2 < 3", "1"}, {"3 > 2 > 1", "0"},
    });
}

// Plus adds when both sides read as numbers and joins them as text otherwise; a lone '-' counts as
// the number 0. The other operators take text without a number as 0, so 'a' - 1 is -1.
TEST_F(ComputeTest, StringsAndConcatenation)
{
    ExpectAll(vars, {
        {"'1' + '2'", "3"}, {"'a' + 1", "a1"}, {"1 + 'a'", "1a"}, {"'0x10' + 1", "17"}, {"'-' + 1", "1"},
        {"'ab' + 'cd' + 'e'", "abcde"}, {"'it\\'s'", "it's"}, {"'a\\\\b'", "a\\b"}, {"'x'", "x"}, {"''", ""},
        {"'a' - 1", "-1"}, {"'3' * '4'", "12"},
    });
}

// A sign belongs to a number literal only, so --3 and -(1) fail. Two values without an operator
// between them, single =, & or |, and an error inside parentheses make the whole expression fail.
TEST_F(ComputeTest, ErrorsGiveEmptyText)
{
    ExpectAll(vars, {
        {"", ""}, {"   ", ""}, {")", ""}, {"1 / 0", ""}, {"5 % 0", ""}, {"--3", ""}, {"-(1)", ""},
        {"1 2", ""}, {"1 'a'", ""}, {"'a' 'b'", ""}, {"1 (2)", ""}, {"1 +", ""}, {"* 2", ""}, {"1 * * 2", ""},
        {"1 + (2 / 0)", ""}, {"a'b'", ""}, {"3 x", ""}, {"*3", ""}, {"1 < -", ""}, {"'abc", ""}, {"()", ""},
        {"(1) 2", ""}, {"1 = 1", ""}, {"1 & 1", ""}, {"1 | 1", ""}, {"1 +* 2", ""},
    });
}

// An unmatched closing parenthesis ends the evaluation and the rest is ignored, so the first case
// gives 3 and not 9. Parentheses still open at the end of the text count as closed.
TEST_F(ComputeTest, LevelEndsAtItsParenthesis)
{
    ExpectAll(vars, {{"1 + 2) * 3", "3"}, {"(1 + 2", "3"}, {"(1 + 2) * (3", "9"}});
}

TEST_F(ComputeTest, EvaluateLeavesTheCursorAfterTheLevel)
{
    const std::string text = "1 + 2) rest";
    const char* cursor = text.c_str();
    const CVariant* result = vars.Evaluate(cursor);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetInt(), 3);
    // The cursor is passed by reference and ends just behind the closing parenthesis, so a caller
    // can go on reading from there.
    EXPECT_STREQ(cursor, " rest");
    const std::string open = "(4";
    cursor = open.c_str();
    ASSERT_NE(vars.Evaluate(cursor), nullptr);
    // With no closing parenthesis the cursor stops on the terminator and does not step over it.
    EXPECT_EQ(*cursor, '\0');
}

TEST_F(ComputeTest, VariablesAreReadAndMissingOnesCreated)
{
    vars.SetInt("a", 5);
    // The sign is not accepted before a name, so -a is an error and a negated variable has to be
    // written as 0 - a.
    ExpectAll(vars, {{"a", "5"}, {"-a", ""}, {"0 - a", "-5"}, {"a*2==10", "1"}, {"a+1", "6"}, {"(a)", "5"}});

    EXPECT_EQ(vars.Compute("g.flag"), "0");
    EXPECT_NE(vars.Find("g.flag"), nullptr);
    // Creating a missing variable under the g. prefix marks the globals as changed, even though
    // the expression only read it.
    EXPECT_TRUE(vars.TakeGlobalDirty());

    EXPECT_EQ(vars.Compute("a=1"), "0") << "a single = is part of the name";
    EXPECT_EQ(vars.Compute("!1"), "0") << "a lone ! is part of the name";
    ASSERT_NE(vars.Find("a=1"), nullptr);

    vars.SetString("hex", "0xFFFFFFFF");
    EXPECT_EQ(vars.Compute("hex"), "0xFFFFFFFF");
    // Text from a variable wraps when it is read as a number and gives -1, whereas the same digits
    // written as a literal are clamped to 2147483647.
    EXPECT_EQ(vars.Compute("hex + 0"), "-1");
    EXPECT_EQ(vars.GetString("a"), "5") << "expressions never change variables";

    EXPECT_EQ(vars.Compute("b + 1 / 0"), "");
    EXPECT_NE(vars.Find("b"), nullptr) << "variables made before an error stay";
}

// A parenthesis directly after name characters is computed and its result becomes part of the
// name: with t.n at 2, x(t.n) reads x2. An error inside the parentheses fails the whole
// expression.
TEST_F(ComputeTest, NamesBuiltFromParts)
{
    vars.SetString("x1y", "hit");
    vars.SetInt("t.n", 2);
    vars.SetString("x2", "two");
    vars.SetString("a2", "A");
    vars.SetString("f.flag3", "F");
    vars.SetInt("t.i", 3);
    ExpectAll(vars, {
        {"x(1)y", "hit"}, {"x(t.n)", "two"}, {"a(1+1)", "A"}, {"f.flag(t.i)", "F"}, {"x(t.n) + 1", "two1"},
        {"x(1/0)", ""}, {"x(t.n)'q'", ""},
    });
}

TEST_F(ComputeTest, ScopesAreReadFirst)
{
    vars.SetInt("v", 1);
    vars.PushScope()->SetInt("v", 10);
    // The scope's 10 hides the store's 1, so the sum is 11.
    EXPECT_EQ(vars.Compute("v + 1"), "11");
    EXPECT_EQ(vars.Compute("fresh"), "0");
    EXPECT_EQ(vars.TopScope()->Find("fresh"), nullptr) << "created in the store's own table";
    // The qualified call searches the base class's table directly, without going through any
    // override.
    EXPECT_NE(vars.CVariables::Find("fresh"), nullptr);
}

TEST_F(ComputeTest, MultibyteLiteralsStayWhole)
{
    // Shift_JIS 0x95 0x5C has a backslash as its trail byte; 0x83 0x27 would hide a quote.
    const std::string sjis = std::string("'") + "\x95\x5C" + "'";
    // No character set has been chosen yet, so this also shows that the store starts out reading
    // Shift_JIS.
    EXPECT_EQ(vars.Compute(sjis), "\x95\x5C");
    vars.SetCharsetKind(CharsetKind_Utf8);
    EXPECT_EQ(vars.Compute(sjis), "") << "in UTF-8 the backslash escapes the closing quote";
    EXPECT_EQ(vars.Compute("'\xE3\x81\x82' + 'b'"), "\xE3\x81\x82" "b");
    // A lead byte cut off by the end of the text does not read past it.
    EXPECT_EQ(vars.Compute("'\xE3"), "");
    vars.SetCharsetKind(CharsetKind_ShiftJis);
    EXPECT_EQ(vars.Compute("'\x95"), "");
    EXPECT_EQ(vars.Compute("'\\"), "");
    // A lead byte whose next byte lies outside the trail range stands alone: the quote still closes.
    EXPECT_EQ(vars.Compute("'\x83' + 'b'"), "\x83" "b");
    vars.SetCharsetKind(CharsetKind_Utf8);
    EXPECT_EQ(vars.Compute("'\xE3' + 'b'"), "\xE3" "b");
    EXPECT_EQ(vars.Compute("'\xE3\x81' + 'b'"), "\xE3\x81" "b");
    vars.SetCharsetKind(CharsetKind_ShiftJis);
}

// Each open parenthesis nests one level deeper, so without a limit a long run would exhaust the
// stack. A hundred levels must still work, while 100000 give the empty error text, also when the
// parentheses belong to a name.
TEST_F(ComputeTest, DeepNestingFailsInsteadOfOverflowing)

{
    EXPECT_EQ(vars.Compute(std::string(100, '(') + "1"), "1");
    EXPECT_EQ(vars.Compute(std::string(100000, '(') + "1"), "");
    EXPECT_EQ(vars.Compute("x" + std::string(100000, '(')), "");
}

// Each operator has a single bit of its own, and 0 means that the text is not an operator. The
// zero cases include single characters that only count when doubled or combined, and pairs whose
// first character alone would be valid.
TEST_F(ComputeTest, OperatorCodes)
{
    struct Op { const char* text; int code; };
    const Op ops[] = {
        {"*", 4}, {"/", 8}, {"%", 16}, {"+", 32}, {"-", 64}, {"<", 512}, {">", 1024}, {"<=", 2048},
        {">=", 4096}, {"==", 8192}, {"!=", 16384}, {"&&", 262144}, {"||", 524288}, {"!", 0}, {"=", 0},
        {"&", 0}, {"|", 0}, {"+=", 0}, {"*&", 0}, {"-|", 0}, {"=>", 0}, {"", 0},
    };
    for (const Op& op : ops)
        EXPECT_EQ(CCompute::OperatorCode(op.text), op.code) << op.text;
}

} // namespace
} // namespace taliven
