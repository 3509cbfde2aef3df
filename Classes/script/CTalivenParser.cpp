/*
 * Collects the base scanner's callbacks into one flat block list, in which a block's index serves
 * as the address for labels and jumps. Indexes of blocks whose target is still unknown wait on the
 * branch and loop stacks; OnTag fills them in through SetTarget when the matching tag comes, and
 * CloseOpenBlocks settles the rest once the outermost Parse has scanned the whole text. Directives
 * change the scanner's settings or store command text, which ParseString later sends through the
 * same scanner and callbacks by swapping the cursor.
 */
#include "script/CTalivenParser.h"

#include "babel/babel.h"
#include "base/CTalivenPackFile.h"
#include "base/MbString.h"

#include <cstring>

namespace taliven {

// A hex escape runs on through every hex digit, so it ends here only because g and i are none; a
// name beginning with a to f would be swallowed by it.
const std::string CTalivenParser::kGotoName = "\x0Bgoto";
const std::string CTalivenParser::kIndexName = "\x0Bindex";

namespace {

// Null means the attribute is absent, which callers tell apart from an empty value. The pointer
// leads into the map and lasts only as long as that entry.
const std::string* FindAttribute(const std::map<std::string, std::string>& attributes, const char* key)
{
    auto it = attributes.find(key);
    return it == attributes.end() ? nullptr : &it->second;
}

} // namespace

std::shared_ptr<CIni> CTalivenParser::LoadTagIni(const std::string& name)
{
    CTalivenPackFile file;
    // A true result from Open means failure. An empty file, by contrast, gives an empty CIni, so a
    // line tag then gets the message about a missing setting too.
    if (file.Open(name))
        return nullptr;
    const int size = file.GetSize();
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int read = text.empty() ? 0 : file.Read(text.data(), static_cast<uint32_t>(text.size()));
    // Cuts the buffer to what was really read, so that a short read leaves no zero bytes for the
    // ini parser; a failed read leaves an empty text.
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    auto ini = std::make_shared<CIni>();
    ini->Parse(text.data(), text.size());
    return ini;
}

CTalivenParser::CTalivenParser() : tagIni(LoadTagIni("tag.ini"))
{
    Configure();
}

CTalivenParser::CTalivenParser(std::shared_ptr<CIni> ini) : tagIni(std::move(ini))
{
    Configure();
}

void CTalivenParser::Configure()
{
    AddSpecialChar('@');
    AddLineCommandChar('*');
    AddTagPair('[', ']');
    AddLineComment("//");
    AddLineComment(";");
    AddBlockComment("/*", "*/");
    bareLineTags = true;
    escapeChar = '\\';
}

std::string CTalivenParser::Localize(const std::string& utf8) const
{
    if (charsetKind == CharsetKind_ShiftJis)
        return babel::utf8_to_sjis(utf8);
    if (charsetKind == CharsetKind_EucJp)
        return babel::utf8_to_euc(utf8);
    return utf8;
}

void CTalivenParser::AddMessage(const std::string& text)
{
    // Uses the line the scanner has reached. Reports about something opened earlier build their
    // message themselves, with the opening line.
    messages.push_back("(" + IntToString(lineNumber) + "): " + text);
}

void CTalivenParser::OnUnclosedTag(int line, const std::string& name, bool inQuote)
{
    messages.push_back("(" + IntToString(line) + "): [" + name + "] " +
                       Localize(inQuote ? "の \" が閉じられていません。" : "の ] が見つかりません。"));
}

void CTalivenParser::Parse()
{
    CScriptParser::Parse();
    // ParseString comes through here as well. Closing blocks after an inserted text would end the
    // if and loop tags still open in the script around it.
    if (!insideInsertedText)
        CloseOpenBlocks();
}

void CTalivenParser::CloseOpenBlocks()
{
    // An open block without a target would send the script back to block 0; it jumps past the end.
    const int end = static_cast<int>(blocks.size());
    // branchStack, gotoLists and branchLines are pushed and popped together, so their last entries
    // belong to the same if. A -1 says that else has already set the last condition's target,
    // which leaves just the gotos to settle.
    while (!branchStack.empty()) {
        if (branchStack.back() != -1)
            SetTarget(branchStack.back(), end);
        for (int jump : gotoLists.back())
            SetTarget(jump, end);
        messages.push_back("(" + IntToString(branchLines.back()) + "): "
                           + Localize("if に対応する /if が見つかりません。"));
        branchStack.pop_back();
        gotoLists.pop_back();
        branchLines.pop_back();
    }
    while (!loopStack.empty()) {
        SetTarget(loopStack.back(), end);
        messages.push_back("(" + IntToString(loopLines.back()) + "): "
                           + Localize("loop に対応する /loop が見つかりません。"));
        loopStack.pop_back();
        loopLines.pop_back();
    }
}

void CTalivenParser::ParseString(const std::string& text)
{
    // Without this stop, a line-head command would meet a line head in its own text and insert
    // itself without end.
    if (insideInsertedText)
        return;
    // A copy: a directive inside the inserted text may replace the command it came from.
    const std::string inserted = text;
    const char* savedSource = source;
    const char* savedCursor = cursor;
    const int savedNewlineRun = newlineRun;
    // The scanner now reads from a local string, so source and cursor must be put back before this
    // method returns.
    source = inserted.c_str();
    cursor = source;
    newlineRun = 1;
    insideInsertedText = true;
    Parse();
    insideInsertedText = false;
    source = savedSource;
    cursor = savedCursor;
    newlineRun = savedNewlineRun;
}

void CTalivenParser::ParseText()
{
    // An inserted text run of its own (through OnLineHead) must not move this run's start.
    const char* outerStart = textStart;
    // OnText needs the raw start of the run, since the text handed to it no longer shows which
    // spaces were escaped.
    textStart = cursor;
    CScriptParser::ParseText();
    textStart = outerStart;
}

void CTalivenParser::OnSpecialChar(char c)
{
    blocks.push_back(std::make_unique<CScriptBlock>(std::string(1, c), lineNumber));
}

void CTalivenParser::OnText(const std::string& text)
{
    size_t k = 0;
    while (k < text.size() && text[k] == ' ')
        ++k;
    if (k > 0 && textStart) {
        // A backslash and a space keep that space: the spaces before it are dropped.
        const char* raw = textStart;
        size_t rawSpaces = 0;
        while (*raw == ' ') {
            ++raw;
            ++rawSpaces;
        }
        // Two spaces, a backslash, a space and "abc" arrive as three spaces and "abc": k is 3,
        // rawSpaces is 2, so k becomes 2 and " abc" is printed.
        if (raw[0] == escapeChar && raw[1] == ' ')
            k = rawSpaces;
    }
    // A run of nothing but plain spaces makes no block. A lone escaped space passes, because k was
    // set back to 0 above.
    if (k > 0 && k == text.size())
        return;
    auto block = std::make_unique<CScriptBlock>("print", lineNumber);
    block->attributes.emplace("data", text.substr(k));
    blocks.push_back(std::move(block));
}

void CTalivenParser::OnLineHead()
{
    if (!lineHeadCommand.empty())
        ParseString(lineHeadCommand);
}

void CTalivenParser::OnBlankLine()
{
    if (!blankLineCommand.empty())
        ParseString(blankLineCommand);
}

void CTalivenParser::OnLineEnd(const std::string& lastChar)
{
    auto it = lineEndCommands.find(lastChar);
    if (it == lineEndCommands.end())
        it = lineEndCommands.find("");
    // The iterator must not be used after this call: a directive in the inserted text may clear
    // the map. The &autoinsert command below comes in addition to this one, not instead of it.
    if (it != lineEndCommands.end())
        ParseString(it->second);
    if (!lineEndCommand.empty())
        ParseString(lineEndCommand);
}

void CTalivenParser::OnLineCommand(char prefix, const std::string& name, const std::vector<std::string>& parameters)
{
    if (prefix == '*') {
        // The label stands for the next block to be added, or for the end of the list when none
        // follows. A repeated name keeps the last position.
        labels[name] = static_cast<int>(blocks.size());
        return;
    }
    std::map<std::string, std::string> attributes;
    if (!parameters.empty()) {
        if (!tagIni) {
            AddMessage(Localize("スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。"));
            return;
        }
        for (size_t i = 0; i < parameters.size(); ++i) {
            // Parameters have no names of their own, so each is looked up by position under the
            // tag's name: the first as "0", the second as "1". One missing entry drops the whole
            // tag.
            const std::string key = tagIni->GetValue(name, IntToString(static_cast<int32_t>(i)));
            if (key.empty()) {
                AddMessage(Localize("スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
                                    "不足しているため、無視されます。"));
                return;
            }
            attributes[key] = parameters[i];
        }
    }
    // Handing over to OnTag lets a line tag named if, loop or lua be compiled just like a
    // bracketed one.
    OnTag('[', ']', name, std::move(attributes));
}

// The block must already be in the list; an index outside it is ignored. A later call replaces an
// earlier target.
void CTalivenParser::SetTarget(int block, int target)
{
    if (block >= 0 && block < static_cast<int>(blocks.size()))
        blocks[block]->attributes[kIndexName] = IntToString(target);
}

void CTalivenParser::OnTag(char, char, const std::string& name, std::map<std::string, std::string> attributes)
{
    // The index the next block will get. Example: if at 0, a print at 1, elseif adds a goto at 2
    // and itself at 3, a print at 4, else adds a goto at 5, a print at 6, then /if finds n at 7.
    // The if gets target 3, the elseif 6, and both gotos 7.
    const int n = static_cast<int>(blocks.size());
    if (!name.empty() && name[0] == '&') {
        Preprocess(name, attributes);
        return;
    }
    if (name == "if") {
        branchStack.push_back(n);
        gotoLists.emplace_back();
        branchLines.push_back(lineNumber);
    } else if (name == "elseif") {
        if (branchStack.empty()) {
            AddMessage(Localize("elseif に対応する if が見つかりません。"));
            return;
        }
        if (branchStack.back() == -1) {
            AddMessage(Localize("else の次に elseif がきています。"));
            return;
        }
        // The goto closes the branch before it, so that a branch that has run skips the others;
        // its target stays open until /if.
        gotoLists.back().push_back(n);
        blocks.push_back(std::make_unique<CScriptBlock>(kGotoName, 0));
        SetTarget(branchStack.back(), n + 1);
        // The elseif's own block is added at the end of this method, right behind the goto, hence
        // n + 1.
        branchStack.back() = n + 1;
    } else if (name == "else") {
        if (branchStack.empty()) {
            AddMessage(Localize("else に対応する if が見つかりません。"));
        } else if (branchStack.back() == -1) {
            AddMessage(Localize("else の次に else がきています。"));
        } else {
            gotoLists.back().push_back(n);
            blocks.push_back(std::make_unique<CScriptBlock>(kGotoName, 0));
            SetTarget(branchStack.back(), n + 1);
            // else adds no block of its own; -1 marks that no condition is waiting and makes a
            // further else or elseif an error.
            branchStack.back() = -1;
        }
        return;
    } else if (name == "/if") {
        if (branchStack.empty()) {
            AddMessage(Localize("/if に対応する if が見つかりません。"));
            return;
        }
        if (branchStack.back() != -1)
            SetTarget(branchStack.back(), n);
        for (int jump : gotoLists.back())
            SetTarget(jump, n);
        branchStack.pop_back();
        gotoLists.pop_back();
        branchLines.pop_back();
        return;
    } else if (name == "loop") {
        loopStack.push_back(n);
        loopLines.push_back(lineNumber);
    } else if (name == "/loop") {
        if (loopStack.empty()) {
            AddMessage(Localize("/loop に対応する loop が見つかりません。"));
            return;
        }
        // With loop at 4 and its body at 5 and 6, this goto lands at 7 and leads back to 4, while
        // the loop block gets target 8, just behind the goto.
        blocks.push_back(std::make_unique<CScriptBlock>(kGotoName, kIndexName, IntToString(loopStack.back()), 0));
        SetTarget(loopStack.back(), n + 1);
        loopStack.pop_back();
        loopLines.pop_back();
        return;
    } else if (name == "lua") {
        // The Lua text is taken raw up to "[/lua]"; the marker itself moves no line state.
        const int openLine = lineNumber;
        const char* start = cursor;
        // Without the end marker this uses up the rest of the text, and the lua block is still
        // added below.
        while (*cursor != '\0' && std::strncmp(cursor, "[/lua]", 6) != 0)
            PassChar();
        if (*cursor != '\0') {
            attributes["script"] = std::string(start, cursor);
            cursor += 6;
        } else {
            messages.push_back("(" + IntToString(openLine) + "): " +
                               Localize("[lua] に対応する [/lua] が見つかりません。"));
        }
    }
    blocks.push_back(std::make_unique<CScriptBlock>(name, lineNumber));
    // Replaces the attributes whole, so a jump target may be set only after this; the tags that
    // set one come later in the text.
    blocks.back()->attributes = std::move(attributes);
}

void CTalivenParser::Preprocess(const std::string& name, const std::map<std::string, std::string>& attributes)
{
    if (name == "&linetag") {
        const std::string* allow = FindAttribute(attributes, "allow");
        const std::string* prefix = FindAttribute(attributes, "prefix");
        if ((allow ? CIni::ToInt(*allow) : 0) == 0) {
            ClearLineCommandChars();
            AddLineCommandChar('*');
            bareLineTags = false;
        } else if (prefix && !prefix->empty()) {
            // Only the first byte counts. Prefixes add up over several directives until one
            // without a prefix, or with allow at 0, clears them.
            AddLineCommandChar((*prefix)[0]);
            bareLineTags = false;
        } else {
            ClearLineCommandChars();
            AddLineCommandChar('*');
            bareLineTags = true;
        }
    } else if (name == "&scpsupport") {
        const std::string* mode = FindAttribute(attributes, "mode");
        if (attributes.empty()) {
            lineEndCommands.clear();
        } else if (!mode) {
            AddMessage(Localize("&scpsupport modeパラメータが不正です。"));
        } else if (*mode == "init") {
            lineEndCommands.clear();
        } else if (*mode == "add" || *mode == "addsp") {
            const std::string* command = FindAttribute(attributes, "command");
            std::string text;
            if (command && !command->empty() && (*command)[0] == '@')
                text = "@";
            else
                text = "[" + (command ? *command : std::string()) + "]";
            const std::string* c = FindAttribute(attributes, "char");
            // Commands for the same character are joined in order: "wait" followed by "@" gives
            // "[wait]@".
            lineEndCommands[c ? *c : std::string()] += text;
        } else {
            AddMessage(Localize("&scpsupport modeパラメータが不正です。"));
        }
    } else if (name == "&autoinsert") {
        const std::string* target = FindAttribute(attributes, "target");
        const std::string* command = FindAttribute(attributes, "command");
        // A directive without a command stores an empty text, which switches that insertion off.
        const std::string text = command ? *command : std::string();
        if (!target)
            return;
        if (*target == "blankline")
            blankLineCommand = text;
        else if (*target == "linehead")
            lineHeadCommand = text;
        else if (*target == "lineend")
            lineEndCommand = text;
    } else {
        AddMessage(Localize("未知のプリプロセッサ ") + name + Localize(" が見つかりました。無視されます。"));
    }
}

} // namespace taliven
