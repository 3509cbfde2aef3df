#pragma once

#include "base/MbString.h"
#include "script/CVariables.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace taliven {

// The variable table with the expression evaluator: integer arithmetic, comparisons, && and ||,
// quoted string literals, parentheses and variable names built from parenthesised parts.
// Expressions only read variables, but a missing name is created with the value 0.
class CCompute : public CVariables {
public:
    enum EntryKind { ENTRY_VALUE = 1, ENTRY_OPERATOR = 2 };

    // One value or operator of a parenthesis level.
    struct CEntry {
        int kind = ENTRY_VALUE;
        CVariant* value = nullptr;  // null when a nested level failed
        int opcode = 0;
    };

    // Deepest parenthesis nesting evaluated; deeper expressions fail rather than exhaust the stack.
    static constexpr int kMaxDepth = 256;

    CCompute() = default;
    CCompute(const CCompute&) = delete;
    CCompute& operator=(const CCompute&) = delete;

    // The result of the expression as text, "" when it fails. Temporaries die before it returns.
    std::string Compute(const std::string& expression);
    // Evaluates one level from cursor up to and past its closing ")" or to the end of the text;
    // null on error. The result may be a temporary that lives until Compute returns.
    CVariant* Evaluate(const char*& cursor);
    // The variable as Find sees it; a missing name is first created with SetInt(name, 0).
    CVariant* GetOrCreate(const std::string& name);

    bool IsQuote(unsigned char c) const { return quoteLookup[c]; }
    void AddQuoteChar(char c);
    const std::set<char>& GetQuoteChars() const { return quoteChars; }
    CharsetKind GetCharsetKind() const { return charsetKind; }
    void SetCharsetKind(CharsetKind kind) { charsetKind = kind; }

    // The code of the operator that starts at p, 0 when none does.
    static int OperatorCode(const char* p);

protected:
    CVariant* MakeInt(int32_t value);
    CVariant* MakeString(const std::string& value);
    // Base 10 or 16: the saturating 32-bit strtol of the digits at begin; base 0: the text itself.
    CVariant* MakeNumber(const char* begin, const char* end, int base);

    void SetQuoteChars(const std::set<char>& chars);

    std::set<char> quoteChars;
    std::vector<std::unique_ptr<CVariant>> temporaries;
    CharsetKind charsetKind = CharsetKind_ShiftJis;

private:
    CVariant* EvaluateLevel(const char*& cursor, int depth);
    bool Reduce(std::vector<CEntry>& entries);

    std::bitset<256> quoteLookup;
};

} // namespace taliven
