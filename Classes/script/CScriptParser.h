#pragma once

#include "base/MbString.h"

#include <array>
#include <bitset>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace taliven {

// The scanner of the scenario language. It walks a zero-terminated text once, front to back, and
// reports tags, line commands, special characters, text runs, line ends and blank lines, in text
// order, to the On* handlers (which do nothing here). What the characters mean is configured by
// the derived class. Multibyte characters of the text's charset are never split, so a trail byte
// is never taken for a bracket, delimiter, quote or escape. Every input is reduced to elements:
// the scanner reports no errors.
class CScriptParser {
public:
    CScriptParser() = default;
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;
    virtual ~CScriptParser() = default;

    // The text must stay alive and unchanged until Parse returns.
    virtual void SetSource(const char* text, CharsetKind kind);
    virtual void Parse();

    int GetLineNumber() const { return lineNumber; }

protected:
    virtual void OnSpecialChar(char) {}
    virtual void OnLineCommand(char, const std::string&, const std::vector<std::string>&) {}
    virtual void OnTag(char, char, const std::string&, std::map<std::string, std::string>) {}
    virtual void OnLineHead() {}
    virtual void OnText(const std::string&) {}
    virtual void OnLineEnd(const std::string&) {}
    virtual void OnBlankLine() {}
    // The text ended inside the tag `name` (possibly empty) opened on `line`: inside a quoted value
    // when `inQuote` (the line is then the quote's), else before the closing bracket. The tag is
    // dropped.
    virtual void OnUnclosedTag(int, const std::string&, bool) {}

    // A prefix character (0 for none) has been passed.
    virtual void ParseLineCommand(char prefix);
    // The open character has been passed.
    virtual void ParseTag(char open);
    virtual void ParseText();
    // Passes tabs, carriage returns, comments and, when asked, spaces and newlines; true when
    // anything was passed. Consulted wherever such a byte or a comment starter stands.
    virtual bool SkipBlanks(bool spaces, bool newlines);
    // Read up to one of delimiters (never passed), honouring escapes; ReadToken also stops at
    // blanks and comments. What is read is appended to out when out is given.
    virtual void ReadQuoted(const char* delimiters, std::string* out);
    virtual void ReadToken(const char* delimiters, std::string* out);

    // Moves one byte forward, counting lines; nothing at the end of the text.
    void Advance();
    // Moves over one whole character, never past the terminating zero.
    void PassChar();
    // Line bookkeeping for a run of one-byte characters just passed, none of them a newline.
    void CountPlainRun(const char* runStart)
    {
        for (const char* p = runStart; p < cursor; ++p)
            if (*p != '\t' && *p != '\r') {
                newlineRun = 0;
                return;
            }
    }

    // Configuration, set by the derived class before SetSource.
    void AddSpecialChar(char c) { specialChars.set(static_cast<unsigned char>(c)); }
    void AddLineCommandChar(char c) { lineCommandChars.set(static_cast<unsigned char>(c)); }
    void ClearLineCommandChars() { lineCommandChars.reset(); }
    void AddTagPair(char open, char close);
    void AddLineComment(const std::string& start);
    void AddBlockComment(const std::string& open, const std::string& close);

    const char* source = "";
    const char* cursor = source;
    const char* end = source;
    int lineNumber = 1;
    int newlineRun = 1;
    CharsetKind charsetKind = CharsetKind_ShiftJis;
    std::bitset<256> specialChars;
    std::bitset<256> lineCommandChars;
    std::bitset<256> tagOpen;
    std::array<char, 256> tagClose{};
    std::vector<std::string> lineComments;
    std::vector<std::pair<std::string, std::string>> blockComments;
    bool bareLineTags = true;
    char escapeChar = '\\';

private:
    void Read(const char* delimiters, std::string* out, bool token);
    bool IsSpecial(char c) const { return specialChars[static_cast<unsigned char>(c)]; }
    bool IsTagOpen(char c) const { return tagOpen[static_cast<unsigned char>(c)]; }
    // Whether SkipBlanks(false, false) could pass anything at c.
    bool MayStartBlank(char c) const
    {
        return c == '\t' || c == '\r' || commentStart[static_cast<unsigned char>(c)];
    }

    void BuildStopTables();

    // First bytes of the comment starters, so most bytes are rejected at once.
    std::bitset<256> commentStart;
    // Bytes that need more than a plain one-byte step in a text run, a quoted value or a token;
    // built from the configuration by SetSource.
    std::bitset<256> textStop;
    std::bitset<256> quotedStop;
    std::bitset<256> tokenStop;
};

} // namespace taliven
