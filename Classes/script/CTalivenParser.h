#pragma once

#include "base/CIni.h"
#include "script/CScriptBlock.h"
#include "script/CScriptParser.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace taliven {

// Turns one scenario text into script blocks, labels and parser messages. Text runs become
// "print" blocks, "@" a click-wait block, "*name" lines labels, bare lines line tags named through
// "tag.ini", "&" tags directives for the rest of the text; if/elseif/else and loop are compiled
// into jump targets (attribute "\x0Bindex") and "\x0Bgoto" blocks, in one pass.
// Errors never stop the parse: each adds one message "(line): text" in the text's character set
// and the element concerned is dropped.
class CTalivenParser : public CScriptParser {
public:
    // Reads "tag.ini" through the pack files; no line tag with parameters is named when it is absent.
    CTalivenParser();
    // With the given line-tag settings (none: no "tag.ini").
    explicit CTalivenParser(std::shared_ptr<CIni> tagIni);

    // The line-tag settings read from a loose file or pack entry of that name; none when it cannot
    // be opened.
    static std::shared_ptr<CIni> LoadTagIni(const std::string& name);
    ~CTalivenParser() override = default;

    // Open if and loop blocks left at the end of the text are reported and jump past the last block.
    void Parse() override;

    // Results, valid after Parse; the caller may move them out.
    std::vector<std::unique_ptr<CScriptBlock>> blocks;
    std::unordered_map<std::string, int> labels;
    std::vector<std::string> messages;

    // The name of the parser's jump blocks and of their target attribute.
    static const std::string kGotoName;
    static const std::string kIndexName;

protected:
    void OnSpecialChar(char c) override;
    void OnLineCommand(char prefix, const std::string& name, const std::vector<std::string>& parameters) override;
    void OnTag(char open, char close, const std::string& name, std::map<std::string, std::string> attributes) override;
    void OnLineHead() override;
    void OnText(const std::string& text) override;
    void OnLineEnd(const std::string& lastChar) override;
    void OnBlankLine() override;
    void OnUnclosedTag(int line, const std::string& name, bool inQuote) override;
    void ParseText() override;

    // Appends "(" line "): " text; text is UTF-8 and converted to the text's character set.
    void AddMessage(const std::string& text);
    // Scans inserted script text as if it stood here; inserted text never inserts more.
    void ParseString(const std::string& text);
    void Preprocess(const std::string& name, const std::map<std::string, std::string>& attributes);

    std::string blankLineCommand;
    std::string lineHeadCommand;
    std::string lineEndCommand;
    std::map<std::string, std::string> lineEndCommands;
    std::shared_ptr<CIni> tagIni;
    const char* textStart = nullptr;
    std::vector<int> branchStack;
    std::vector<std::vector<int>> gotoLists;
    std::vector<int> loopStack;
    bool insideInsertedText = false;

private:
    void Configure();
    void SetTarget(int block, int target);
    std::string Localize(const std::string& utf8) const;
    void CloseOpenBlocks();

    // Lines of the open if and loop tags, for the end-of-text report.
    std::vector<int> branchLines;
    std::vector<int> loopLines;
};

} // namespace taliven
