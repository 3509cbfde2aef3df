/*
 * Runs one script block from its attribute values to its effect. The values are expanded, a Lua
 * filter may swallow the block, and the rest goes to the member function registered under the
 * block's name or, when there is none, to a macro of that name. A depth counter shared by nested
 * runs bounds how far blocks may start one another. The macro path relies on the call having
 * opened a new variable scope, which then receives the attributes.
 */
#include "script/CTaliven.h"

namespace taliven {

namespace {

// Leading dollar signs each evaluate the rest once more.
void Expand(std::string& value, CTalivenVariables& variables)
{
    size_t count = 0;
    while (count < value.size() && value[count] == '$') {
        ++count;
    }
    if (count == 0) {
        return;
    }
    value.erase(0, count);
    // For "$$a" the count is 2: "a" is computed first, then its result is computed again as an
    // expression.
    for (size_t i = 0; i < count; ++i) {
        value = variables.Compute(value);
    }
}

bool IsInternal(const std::string& name) { return !name.empty() && name[0] == '\x0B'; }

} // namespace

void CTaliven::Dispatch(CScriptBlock block, bool restoring)
{
    if (block.name.empty()) {
        return;
    }
    if (dispatchDepth >= kMaxDispatchDepth) {
        Log(1, Localize("%s(%d): [%s] タグの入れ子が深すぎるため実行できません（%d段まで）。").c_str(), caret.file.c_str(),
            block.line, block.name.c_str(), kMaxDispatchDepth);
        return;
    }
    // The guard below lowers the counter on every way out, including the early return when the
    // filter swallows the block.
    ++dispatchDepth;
    struct CLeave {
        int& depth;
        ~CLeave() { --depth; }
    } leave{dispatchDepth};
    if (debugMode != 0 && debugLevel >= 3 && !restoring && !IsInternal(block.name)) {
        std::string echo;
        // The password of a save exchange and the values of request headers (credentials,
        // cookies) stay out of the log.
        const bool hidePass = block.name == "unison";
        const bool hideHeaders = block.name == "httpget" || block.name == "httppost";
        for (auto& [key, value] : block.attributes) {
            if (IsInternal(key)) {
                continue;
            }
            const bool shown = !(hidePass && key == "pass") && !(hideHeaders && key.rfind("header_value", 0) == 0);
            if (shown) {
                echo += ' ';
                echo += key;
                echo += "=\"";
                echo += value;
                echo += '"';
            }
            // Noted before Expand, which strips the dollar signs and overwrites the value.
            const bool expanded = !value.empty() && value[0] == '$';
            Expand(value, *variables);
            if (expanded && shown) {
                echo += '(';
                echo += value;
                echo += ')';
            }
        }
        if (block.line >= 1) {
            Log(3, "%s(%d): %s%s", caret.file.c_str(), block.line, block.name.c_str(), echo.c_str());
        } else {
            Log(3, "%s%s", block.name.c_str(), echo.c_str());
        }
    } else {
        for (auto& entry : block.attributes) {
            Expand(entry.second, *variables);
        }
    }
    // The filter sees expanded values. If it fails, the error is logged and the block still runs;
    // a nonzero result ends the block here.
    if (!restoring && block.line != -1) {
        int result = 0;
        if (luaBinding->FilterTag(block, result)) {
            Log(1, "[Lua] TagFilter %s: %s", block.name.c_str(), luaBinding->lastError.c_str());
        } else if (result != 0) {
            return;
        }
    }
    auto found = tagHandlers.find(block.name);
    if (found != tagHandlers.end()) {
        (this->*(found->second))(block, restoring);
    } else {
        CallMacro(block, restoring);
    }
}

void CTaliven::CallMacro(CScriptBlock& block, bool)
{
    // Tested first because Call also fails on a full stack, which would otherwise be reported as
    // an unknown macro.
    if (IsCallStackFull(block)) {
        return;
    }
    const std::vector<std::string> files = macroFiles;
    for (const std::string& file : files) {
        // Call returns true on failure, so the first file in the list that has the label wins.
        if (Call(file, block.name)) {
            continue;
        }
        // Call has just pushed this scope, so the attributes become the macro's own variables and
        // go away when it returns.
        if (CTalivenVariables* scope = variables->TopScope()) {
            for (const auto& [key, value] : block.attributes) {
                scope->SetString(key, value);
            }
        }
        return;
    }
    Log(1, Localize("%s(%d): [%s] 未知のタグ、または未定義のマクロです。").c_str(), caret.file.c_str(), block.line,
        block.name.c_str());
}

} // namespace taliven
