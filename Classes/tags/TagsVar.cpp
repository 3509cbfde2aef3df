/*
 * Runs the var tag. A block with data stores that text under name and is done; otherwise the word
 * in system picks a function whose result goes into the interpreter's variables. Variable, random
 * and string functions are handled in one if chain, and a word it does not match is offered to the
 * conversion, environment and scene families in turn until one accepts it. Arrays are plain
 * variables: name.size holds the count and name.0, name.1 and so on the items, a layout that
 * array, implode and explode share.
 */
#include "base/MbString.h"
#include "script/CTaliven.h"
#include "tags/TagAttributes.h"
#include "tags/VarFunctions.h"

namespace taliven {

using tags::Attribute;
using tags::Has;
using tags::Number;
using tags::SwitchOn;

namespace {

const char* const kSubstrTooLong =
    "%s(%d): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";

} // namespace

void CTaliven::TagVar(CScriptBlock& block, bool)
{
    const std::string& name = Attribute(block, "name");
    if (Has(block, "data")) {
        variables->SetString(name, Attribute(block, "data"));
        return;
    }
    const std::string& function = Attribute(block, "system");
    const std::string& source = Attribute(block, "source");
    if (function == "var_exist") {
        const std::string& target = Attribute(block, "target");
        // With local on, only the top scope is searched, and having no scope at all counts as not
        // found.
        if (SwitchOn(block, "local")) {
            CTalivenVariables* scope = variables->TopScope();
            variables->SetInt(name, scope && scope->Find(target) ? 1 : 0);
        } else {
            variables->SetInt(name, variables->Find(target) ? 1 : 0);
        }
    } else if (function == "delete") {
        variables->Erase(name);
    } else if (function == "array") {
        // Only the size is written; implode goes by that count, so it then joins nothing.
        variables->SetInt(name + ".size", 0);
    } else if (function == "random") {
        const int r = randomDistribution(randomEngine);
        if (!Has(block, "min") && !Has(block, "max")) {
            variables->SetInt(name, r);
        } else {
            const int64_t low = Number(block, "min");
            // Worked in 64 bits so that max - min + 1 cannot overflow. With min 1, max 6 and r 14
            // the range is 6 and the result 1 + 14 % 6 = 3.
            const int64_t range = static_cast<int64_t>(Number(block, "max")) - low + 1;
            // An empty or reversed range has no value to draw: it gives min rather than a division by 0.
            variables->SetInt(name, static_cast<int32_t>(range > 0 ? low + r % range : low));
        }
    } else if (function == "length") {
        variables->SetInt(name, static_cast<int32_t>(source.size()));
    } else if (function == "find") {
        // The search and its result count bytes from 0, as length and substr do.
        const size_t at = source.find(Attribute(block, "string"));
        variables->SetInt(name, at == std::string::npos ? -1 : static_cast<int32_t>(at));
    } else if (function == "substr") {
        const int64_t position = Number(block, "position");
        const int64_t length = Number(block, "length");
        // The 64-bit sum cannot wrap past the test. For a 5-byte source, position 3 with length 2
        // passes; length 3 is refused and name keeps its old value.
        if (position < 0 || length < 0 || position + length > static_cast<int64_t>(source.size())) {
            Log(1, Localize(kSubstrTooLong).c_str(), caret.file.c_str(), block.line);
            return;
        }
        variables->SetString(name, source.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
    } else if (function == "implode") {
        if (!Has(block, "source")) {
            return;
        }
        const std::string delimiter = Has(block, "delimiter") ? Attribute(block, "delimiter") : ",";
        const int count = variables->GetInt(source + ".size");
        std::string result;
        for (int i = 0; i < count; ++i) {
            if (i != 0) {
                result += delimiter;
            }
            result += variables->GetString(source + "." + IntToString(i));
        }
        variables->SetString(name, result);
    } else if (function == "explode") {
        if (!Has(block, "source")) {
            return;
        }
        const std::string delimiter = Has(block, "delimiter") ? Attribute(block, "delimiter") : ",";
        const std::string escape = Has(block, "escape") ? Attribute(block, "escape") : "\\";
        std::vector<std::string> items;
        SplitEscaped(source.c_str(), items, delimiter, escape, charset);
        // Items of a longer earlier array are not erased; the new size is what marks them as
        // outside it.
        variables->SetInt(name + ".size", static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            variables->SetString(name + "." + IntToString(static_cast<int32_t>(i)), items[i]);
        }
    } else {
        // Each family runs only its own functions; one that none knows sets nothing, says nothing.
        tags::RunVarConversion(*this, function, block) || tags::RunVarEnvironmentQuery(*this, function, block) ||
            tags::RunVarSceneQuery(*this, function, block);
    }
}

} // namespace taliven
