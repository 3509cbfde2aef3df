/*
 * Walks a zero-terminated script once and turns it into calls of the On* handlers. Parse looks at
 * the byte under the cursor and hands over to ParseTag, ParseLineCommand or ParseText, which share
 * cursor, lineNumber and newlineRun and leave the cursor where Parse goes on. Names, keys and
 * values come through Read, which uses the stop tables to run over plain bytes. SetSource builds
 * those tables, so tag pairs, comment starters and special characters must be added before it, and
 * it must come before Parse.
 */
#include "script/CScriptParser.h"

#include "base/MbCharLength.h"

#include <cstring>

namespace taliven {

namespace {

bool StartsWith(const char* p, const std::string& s)
{
    // Compares no further than the first difference, so never past the terminator.
    for (size_t i = 0; i < s.size(); ++i)
        if (p[i] != s[i])
            return false;
    return true;
}

bool IsDelimiter(char c, const char* delimiters)
{
    if (c == '\0')
        return false;
    for (const char* d = delimiters; *d; ++d)
        if (*d == c)
            return true;
    return false;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

void CScriptParser::SetSource(const char* text, CharsetKind kind)
{
    source = text;
    cursor = text;
    end = text + std::strlen(text);
    lineNumber = 1;
    // A nonzero run means that only tabs and carriage returns have been passed since the last line
    // end. Starting at 1 lets the first line hold a line command or count as blank.
    newlineRun = 1;
    charsetKind = kind;
    BuildStopTables();
}

void CScriptParser::BuildStopTables()
{
    std::bitset<256> common;
    // Zero is in all three tables, which lets the run loops go without an end test.
    common.set(0);
    // A newline has to stop a run so that Advance counts it.
    common.set('\n');
    common.set(static_cast<unsigned char>(escapeChar));
    // A byte from 0x80 up may lead a multibyte character, which PassChar must take whole.
    for (int b = 0x80; b < 0x100; ++b)
        common.set(b);
    quotedStop = common;
    tokenStop = common;
    tokenStop.set('\t');
    tokenStop.set('\r');
    tokenStop |= commentStart;
    // Line command characters are left out: they matter only at the head of a line, where Parse
    // tests them.
    textStop = tokenStop;
    textStop |= specialChars;
    textStop |= tagOpen;
}

void CScriptParser::AddTagPair(char open, char close)
{
    tagOpen.set(static_cast<unsigned char>(open));
    tagClose[static_cast<unsigned char>(open)] = close;
}

void CScriptParser::AddLineComment(const std::string& start)
{
    // An empty starter would match at any position.
    if (start.empty())
        return;
    lineComments.push_back(start);
    commentStart.set(static_cast<unsigned char>(start[0]));
}

void CScriptParser::AddBlockComment(const std::string& open, const std::string& close)
{
    if (open.empty() || close.empty())
        return;
    blockComments.emplace_back(open, close);
    commentStart.set(static_cast<unsigned char>(open[0]));
}

void CScriptParser::Advance()
{
    const char c = *cursor;
    if (c == '\0')
        return;
    if (c == '\n') {
        ++lineNumber;
        ++newlineRun;
    } else if (c != '\t' && c != '\r') {
        // A space also clears the run, so a line indented by spaces cannot begin a line command,
        // while one indented by tabs can.
        newlineRun = 0;
    }
    ++cursor;
}

void CScriptParser::PassChar()
{
    // The foundation's rule: trail bytes only inside the trail range, so an invalid lead byte
    // never takes a quote, a bracket or a line end with it.
    const size_t length = MbCharLength(cursor, end - cursor, charsetKind);
    Advance();
    for (size_t i = 1; i < length; ++i)
        ++cursor;
}

bool CScriptParser::SkipBlanks(bool spaces, bool newlines)
{
    bool passed = false;
    for (;;) {
        const char c = *cursor;
        if (c == '\0')
            break;
        if (c == '\t' || c == '\r' || (c == ' ' && spaces) || (c == '\n' && newlines)) {
            Advance();
            passed = true;
            continue;
        }
        if (!commentStart[static_cast<unsigned char>(c)])
            break;
        bool matched = false;
        for (const std::string& start : lineComments) {
            if (StartsWith(cursor, start)) {
                // The newline is left in place, so the caller still sees the line end.
                while (*cursor != '\0' && *cursor != '\n')
                    PassChar();
                matched = true;
                break;
            }
        }
        if (!matched) {
            for (const auto& [open, close] : blockComments) {
                if (StartsWith(cursor, open)) {
                    // The opener is passed whole before the search, so it cannot lend characters
                    // to the closer. Comments do not nest, and one left open runs to the end of
                    // the text.
                    for (size_t i = 0; i < open.size(); ++i)
                        Advance();
                    while (*cursor != '\0' && !StartsWith(cursor, close))
                        PassChar();
                    if (*cursor != '\0')
                        for (size_t i = 0; i < close.size(); ++i)
                            Advance();
                    matched = true;
                    break;
                }
            }
        }
        if (!matched)
            break;
        passed = true;
    }
    return passed;
}

void CScriptParser::Read(const char* delimiters, std::string* out, bool token)
{
    // chunk marks the first byte not yet copied. With a backslash as escape, reading a\]b] up to ]
    // copies "a" at the backslash and "]b" at the last bracket, giving a]b.
    const char* chunk = cursor;
    auto append = [&](const char* end) {
        if (out)
            out->append(chunk, end);
    };
    std::bitset<256> stop = token ? tokenStop : quotedStop;
    for (const char* d = delimiters; *d; ++d)
        stop.set(static_cast<unsigned char>(*d));
    while (*cursor != '\0') {
        // Plain one-byte characters: nothing to test but the stop table.
        if (!stop[static_cast<unsigned char>(*cursor)]) {
            const char* run = cursor;
            while (!stop[static_cast<unsigned char>(*cursor)])
                ++cursor;
            CountPlainRun(run);
            continue;
        }
        if (token && MayStartBlank(*cursor)) {
            // Kept because SkipBlanks moves the cursor past the blank, which must not enter the
            // token. If it passes nothing, the byte only looked like a comment starter and is
            // handled below.
            const char* before = cursor;
            if (SkipBlanks(false, false)) {
                append(before);
                return;
            }
        }
        const char c = *cursor;
        if (IsDelimiter(c, delimiters)) {
            append(cursor);
            return;
        }
        if (c == escapeChar) {
            append(cursor);
            Advance();
            chunk = cursor;
        }
        PassChar();
    }
    append(cursor);
}

void CScriptParser::ReadQuoted(const char* delimiters, std::string* out)
{
    Read(delimiters, out, false);
}

void CScriptParser::ReadToken(const char* delimiters, std::string* out)
{
    Read(delimiters, out, true);
}

void CScriptParser::ParseTag(char open)
{
    const char close = tagClose[static_cast<unsigned char>(open)];
    const int openLine = lineNumber;
    SkipBlanks(true, false);
    std::string name;
    // The equals sign is no delimiter here, so [a=b] is a tag named a=b.
    ReadToken(" \n]", &name);
    std::map<std::string, std::string> attributes;
    if (*cursor == ']') {
        Advance();
        if (!name.empty())
            OnTag(open, close, name, attributes);
        return;
    }
    SkipBlanks(true, true);
    // Numbers the values without a key: [a b c=d] reports tag a with "0" set to b and c set to d.
    int unnamed = 0;
    while (*cursor != '\0') {
        std::string key;
        ReadToken(" \n=]", &key);
        if (*cursor == ']') {
            // The key is empty when the bracket follows a finished attribute and its blanks.
            if (!key.empty())
                attributes[IntToString(unnamed)] = key;
            Advance();
            OnTag(open, close, name, std::move(attributes));
            return;
        }
        // Blanks may stand before the equals sign, so a key is known to be an unnamed value only
        // after they are passed.
        if (*cursor != '=')
            SkipBlanks(true, true);
        if (*cursor == '=') {
            Advance();
            SkipBlanks(true, true);
            std::string value;
            if (*cursor == '"') {
                // A quoted value may span lines, so the line of its opening quote is kept for the
                // report.
                const int quoteLine = lineNumber;
                Advance();
                ReadQuoted("\"", &value);
                if (*cursor == '\0') {
                    OnUnclosedTag(quoteLine, name, true);
                    return;
                }
                Advance();
            } else {
                ReadToken(" \n]", &value);
                if (*cursor == ']') {
                    if (!key.empty())
                        attributes[key] = std::move(value);
                    Advance();
                    OnTag(open, close, name, std::move(attributes));
                    return;
                }
            }
            if (!key.empty())
                attributes[key] = std::move(value);
            SkipBlanks(true, true);
        } else {
            attributes[IntToString(unnamed)] = std::move(key);
            ++unnamed;
        }
    }
    OnUnclosedTag(openLine, name, false);
}

void CScriptParser::ParseLineCommand(char prefix)
{
    SkipBlanks(true, false);
    std::string name;
    ReadToken(" \n", &name);
    std::vector<std::string> parameters;
    if (*cursor == '\n') {
        Advance();
        if (!name.empty())
            OnLineCommand(prefix, name, parameters);
        return;
    }
    SkipBlanks(true, false);
    while (*cursor != '\0') {
        std::string parameter;
        // Read as quoted, so spaces, tabs and comment starters stay in the parameter: "a, b" gives
        // "a" and " b". A comma just before the newline adds an empty last parameter.
        ReadQuoted(",\r\n", &parameter);
        parameters.push_back(std::move(parameter));
        if (*cursor != ',') {
            // If this passes a carriage return, Parse takes the newline after it; newlineRun is 0
            // by then, so no blank line is reported.
            Advance();
            OnLineCommand(prefix, name, parameters);
            return;
        }
        Advance();
    }
    // Reached when the text ends before another parameter begins, as after a trailing comma.
    if (!name.empty())
        OnLineCommand(prefix, name, parameters);
}

void CScriptParser::ParseText()
{
    // Text that follows a tag or comment on the same line finds the run at 0 and reports no line
    // head.
    if (newlineRun != 0)
        OnLineHead();
    std::string text;
    const char* chunk = cursor;
    const char* lastChar = nullptr;
    const char* lastEnd = nullptr;
    auto passAsText = [&]() {
        lastChar = cursor;
        PassChar();
        lastEnd = cursor;
    };
    while (*cursor != '\0') {
        if (!textStop[static_cast<unsigned char>(*cursor)]) {
            const char* run = cursor;
            while (!textStop[static_cast<unsigned char>(*cursor)])
                ++cursor;
            CountPlainRun(run);
            // Runs hold one-byte characters only, so the last character is one byte back.
            lastChar = cursor - 1;
            lastEnd = cursor;
            continue;
        }
        const char* before = cursor;
        if (MayStartBlank(*cursor) && SkipBlanks(false, false)) {
            // Tabs, carriage returns and comments are cut out of the text, which then goes on in
            // the same run.
            text.append(chunk, before);
            chunk = cursor;
            continue;
        }
        const char c = *cursor;
        if (IsSpecial(c) || IsTagOpen(c)) {
            text.append(chunk, cursor);
            OnText(text);
            return;
        }
        if (c == '\n') {
            text.append(chunk, cursor);
            OnText(text);
            // Called before the newline is passed, so GetLineNumber still gives the line that
            // ended.
            OnLineEnd(lastChar ? std::string(lastChar, lastEnd) : std::string());
            Advance();
            return;
        }
        if (c == escapeChar) {
            text.append(chunk, cursor);
            Advance();
            chunk = cursor;
            if (*cursor == '\0')
                break;
        }
        passAsText();
    }
    text.append(chunk, cursor);
    OnText(text);
}

void CScriptParser::Parse()
{
    while (*cursor != '\0') {
        SkipBlanks(false, false);
        const char c = *cursor;
        if (c != '\0' && IsSpecial(c)) {
            OnSpecialChar(c);
            Advance();
        } else if (c != '\0' && IsTagOpen(c)) {
            Advance();
            ParseTag(c);
        } else if (c == '\n') {
            // A line holding only a comment has cleared the run, so it is not reported as blank.
            if (newlineRun != 0)
                OnBlankLine();
            Advance();
        } else if (c != '\0' && c == escapeChar) {
            // Tested before the line commands, so an escaped prefix at the head of a line becomes
            // text.
            ParseText();
        } else if (newlineRun != 0 && c != '\0' && lineCommandChars[static_cast<unsigned char>(c)]) {
            Advance();
            ParseLineCommand(c);
        } else if (newlineRun != 0 && bareLineTags && (IsAsciiLetter(c) || c == '&')) {
            // Nothing is passed first, because the letter or ampersand belongs to the name.
            ParseLineCommand(0);
        } else {
            ParseText();
        }
    }
}

} // namespace taliven
