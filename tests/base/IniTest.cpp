#include <gtest/gtest.h>

#include <string>

#include "base/CIni.h"

using namespace taliven;

namespace {

CIni Parsed(const std::string& text)
{
    CIni ini;
    ini.Parse(text);
    return ini;
}

TEST(IniTest, SystemIniWithCrLf)
{
    const CIni ini = Parsed("[WINDOWS]\r\nWIDTH = 1280\r\nHEIGHT=720\r\nTITLE = A game \r\n");
    EXPECT_EQ(ini.GetInt("WINDOWS", "WIDTH", 800), 1280);
    EXPECT_EQ(ini.GetInt("WINDOWS", "HEIGHT", 600), 720);
    EXPECT_EQ(ini.GetValue("WINDOWS", "TITLE"), "A game");
    EXPECT_EQ(ini.GetInt("WINDOWS", "DEPTH", 32), 32);
    EXPECT_EQ(ini.GetInt("OTHER", "WIDTH", 5), 5);
}

TEST(IniTest, EmptyAndWordValuesFallBackOrReadZero)
{
    const CIni ini = Parsed("WIDTH=\nFULL=yes\nONE=1\nMINUS=-1\nPX= 12px\n");
    EXPECT_EQ(ini.GetInt("", "WIDTH", 800), 800);
    EXPECT_EQ(ini.GetString("", "WIDTH", "x"), "");
    EXPECT_TRUE(ini.GetBool("", "WIDTH", true));
    EXPECT_FALSE(ini.GetBool("", "FULL", true));
    EXPECT_EQ(ini.GetInt("", "FULL", 7), 0);
    EXPECT_TRUE(ini.IsTrue("", "ONE"));
    EXPECT_TRUE(ini.IsTrue("", "MINUS"));
    EXPECT_EQ(ini.GetIntValue("", "PX"), 12);
    EXPECT_FALSE(ini.IsTrue("", "MISSING"));
    EXPECT_EQ(ini.GetString("", "MISSING", "dflt"), "dflt");
}

TEST(IniTest, NumbersClampInsteadOfOverflowing)
{
    const CIni ini = Parsed("BIG=99999999999999999999\nSMALL=-99999999999999999999\nMAX=2147483647\n"
                            "MIN=-2147483648\nWRAP=4294967296\n");
    EXPECT_EQ(ini.GetIntValue("", "BIG"), 2147483647);
    EXPECT_EQ(ini.GetIntValue("", "SMALL"), -2147483647 - 1);
    EXPECT_EQ(ini.GetIntValue("", "MAX"), 2147483647);
    EXPECT_EQ(ini.GetIntValue("", "MIN"), -2147483647 - 1);
    EXPECT_TRUE(ini.IsTrue("", "WRAP"));
}

TEST(IniTest, SectionsReplaceAndKeysOverride)
{
    const CIni ini = Parsed("A=0\n[S]\nA=1\n[T]\nX=9\n[S]\nB=2\nB=3\n");
    EXPECT_EQ(ini.GetValue("", "A"), "0");
    EXPECT_EQ(ini.GetValue("S", "A"), "");
    EXPECT_EQ(ini.GetValue("S", "B"), "3");
    EXPECT_EQ(ini.GetValue("T", "X"), "9");
}

TEST(IniTest, CommentsQuotesAndBackslashes)
{
    const CIni ini = Parsed("; comment\n\n   ;indented comment\nA=1 ; note\nQ=\"quoted\"\nP=C:\\dir\\file\n");
    EXPECT_EQ(ini.GetValue("", "A"), "1 ; note");
    EXPECT_EQ(ini.GetValue("", "Q"), "\"quoted\"");
    EXPECT_EQ(ini.GetValue("", "P"), "C:\\dir\\file");
    EXPECT_EQ(ini.GetValue("", "; comment"), "");
}

TEST(IniTest, EscapesInKeysAndSectionNames)
{
    const CIni ini = Parsed("[A\\]B]\nK\\=EY=5\n\\X=1\n[ W ]\nk=v\n");
    EXPECT_EQ(ini.GetValue("A]B", "K=EY"), "5");
    // At line start a backslash is an ordinary first byte of the key.
    EXPECT_EQ(ini.GetValue("A]B", "\\X"), "1");
    // Section names are not trimmed.
    EXPECT_EQ(ini.GetValue(" W ", "k"), "v");
    EXPECT_EQ(ini.GetValue("W", "k"), "");
}

TEST(IniTest, KeysRunOverLinesWithoutEquals)
{
    const CIni ini = Parsed("[S]junk\nA=1\nLAST");
    EXPECT_EQ(ini.GetValue("S", "junk\nA"), "1");
    // A last key without "=" is stored with an empty value; a last pair without line end is kept.
    EXPECT_EQ(ini.GetString("S", "LAST", "none"), "");
    EXPECT_EQ(Parsed("K=V").GetValue("", "K"), "V");
}

TEST(IniTest, StopsAtLengthOrNul)
{
    const char bytes[] = {'A', '=', '1', '2', 'B', '=', '2'};
    CIni ini;
    ini.Parse(bytes, 3);
    EXPECT_EQ(ini.GetValue("", "A"), "1");
    ini.Parse(std::string("A=1\0B=2", 7));
    EXPECT_EQ(ini.GetValue("", "A"), "1");
    EXPECT_EQ(ini.GetValue("", "B"), "");
    ini.Parse(nullptr, 10);
    EXPECT_EQ(ini.GetValue("", "A"), "");
}

TEST(IniTest, ShiftJisTrailBytesNeverActAsSyntax)
{
    // 0x95 0x5C is one character whose trail byte is the backslash code; 0x83 0x5D ends in "]".
    const CIni ini = Parsed("[\x83\x5D]\n\x95\x5C=\x95\x5C\n\x81\x40=\x81\x40 \x81\x40\n");
    EXPECT_EQ(ini.GetValue("\x83\x5D", "\x95\x5C"), "\x95\x5C");
    // A full-width space is never trimmed.
    EXPECT_EQ(ini.GetValue("\x83\x5D", "\x81\x40"), "\x81\x40 \x81\x40");
}

TEST(IniTest, LeadByteWithoutTrailStandsAlone)
{
    // UTF-8 text read with the Shift_JIS rule: "あ" is E3 81 82, and 0x82 must not swallow
    // the "=", the line end or the trailing blank that follow it.
    const std::string a = "\xE3\x81\x82";
    const CIni ini = Parsed("[S]\n" + a + "=" + a + " \n" + "N=" + a + "\nM=2\n");
    EXPECT_EQ(ini.GetValue("S", a), a);
    EXPECT_EQ(ini.GetValue("S", "N"), a);
    EXPECT_EQ(ini.GetValue("S", "M"), "2");
    // A lead byte at the very end is taken alone.
    EXPECT_EQ(Parsed("K=\x82").GetValue("", "K"), "\x82");
}

TEST(IniTest, TrimKeepsMultibyteCharacters)
{
    CIni ini;
    EXPECT_EQ(ini.Trim(" \t\r\n"), "");
    EXPECT_EQ(ini.Trim("  a b \r\n"), "a b");
    // The trail byte 0x20 is not a Shift_JIS trail byte, so "\x82 " ends in a blank.
    EXPECT_EQ(ini.Trim("x\x82 "), "x\x82");
    EXPECT_EQ(ini.Trim("x\x82\x40"), "x\x82\x40");
}

TEST(IniTest, ParseReplacesEarlierContent)
{
    CIni ini;
    ini.Parse("[A]\nK=1\n");
    ini.Parse("[B]\nK=2\n");
    EXPECT_EQ(ini.GetValue("A", "K"), "");
    EXPECT_EQ(ini.GetValue("B", "K"), "2");
}

} // namespace
