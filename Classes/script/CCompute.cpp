/*
 * Evaluates script expressions over the variable table and returns the result as text. Compute
 * passes a cursor to EvaluateLevel, which splits one parenthesis level into value and operator
 * entries, recursing for "(" and for computed parts of names, and then lets Reduce collapse them
 * by precedence. Values point either into the variable table or into temporaries, a list shared by
 * the levels, which Compute empties once the result is copied. A failing level returns null, which
 * Compute turns into the empty string.
 */
#include "script/CCompute.h"

#include "base/MbCharLength.h"

#include <cstring>

namespace taliven {

namespace {

// Each code is a bit of its own, so one mask can stand for a whole precedence pass.
enum : int {
    OP_MUL = 4, OP_DIV = 8, OP_MOD = 16, OP_ADD = 32, OP_SUB = 64,
    OP_LT = 512, OP_GT = 1024, OP_LE = 2048, OP_GE = 4096, OP_EQ = 8192, OP_NE = 16384,
    OP_AND = 262144, OP_OR = 524288,
};

// Operators of each precedence pass, applied in this order.
constexpr int kPasses[] = {
    OP_MUL | OP_DIV | OP_MOD,
    OP_ADD | OP_SUB,
    OP_LT | OP_GT | OP_LE | OP_GE,
    OP_EQ | OP_NE,
    OP_AND,
    OP_OR,
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int OperatorLength(int code)
{
    return (code & (OP_LE | OP_GE | OP_EQ | OP_NE | OP_AND | OP_OR)) ? 2 : 1;
}

// True where a value may come next. The branches that add a value ask this or test the same thing,
// so two values never stand side by side: "2 3" fails.
bool EmptyOrEndsWithOperator(const std::vector<CCompute::CEntry>& entries)
{
    return entries.empty() || entries.back().kind == CCompute::ENTRY_OPERATOR;
}

// Keeps the low 32 bits: 2147483647 + 1 comes in as 2147483648 and leaves as -2147483648.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

} // namespace

int CCompute::OperatorCode(const char* p)
{
    const char first = p[0];
    if (first == '\0')
        return 0;
    const char second = p[1];
    // The second character decides first, so "<=" is not read as "<", and a pair such as "+=" is
    // no operator.
    if (second == '=') {
        switch (first) {
        case '!': return OP_NE;
        case '<': return OP_LE;
        case '=': return OP_EQ;
        case '>': return OP_GE;
        default: return 0;
        }
    }
    if (second == '&')
        return first == '&' ? OP_AND : 0;
    if (second == '|')
        return first == '|' ? OP_OR : 0;
    switch (first) {
    case '%': return OP_MOD;
    case '*': return OP_MUL;
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case '/': return OP_DIV;
    case '<': return OP_LT;
    case '>': return OP_GT;
    default: return 0;
    }
}

void CCompute::AddQuoteChar(char c)
{
    quoteChars.insert(c);
    // The lookup has to mirror quoteChars; the unsigned index keeps bytes from 0x80 up from
    // turning negative.
    quoteLookup.set(static_cast<unsigned char>(c));
}

void CCompute::SetQuoteChars(const std::set<char>& chars)
{
    // The argument must not be this object's own set, which is emptied here before chars is read.
    quoteChars.clear();
    quoteLookup.reset();
    for (char c : chars)
        AddQuoteChar(c);
}

CVariant* CCompute::MakeInt(int32_t value)
{
    temporaries.push_back(std::make_unique<CVariant>());
    temporaries.back()->SetInt(value);
    return temporaries.back().get();
}

CVariant* CCompute::MakeString(const std::string& value)
{
    temporaries.push_back(std::make_unique<CVariant>());
    temporaries.back()->SetString(value);
    return temporaries.back().get();
}

CVariant* CCompute::MakeNumber(const char* begin, const char* end, int base)
{
    if (base == 0)
        return MakeString(std::string(begin, end));
    // strtol of the original 32-bit platform: literals saturate at 2147483647.
    const char* p = begin;
    if (base == 16 && p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    int64_t value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int d;
        if (IsDigit(c))
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        value = value * base + d;
        // Tested after each digit, so value cannot outgrow 64 bits: 4294967295 passes the limit on
        // its last digit and becomes 2147483647.
        if (value > INT32_MAX) {
            value = INT32_MAX;
            break;
        }
    }
    return MakeInt(static_cast<int32_t>(value));
}

CVariant* CCompute::GetOrCreate(const std::string& name)
{
    if (CVariant* v = Find(name))
        return v;
    SetInt(name, 0);
    return Find(name);
}

std::string CCompute::Compute(const std::string& expression)
{
    const char* cursor = expression.c_str();
    std::string result;
    // The text is copied before the temporaries go, since value may point at one of them.
    if (const CVariant* value = Evaluate(cursor))
        result = value->GetString();
    temporaries.clear();
    return result;
}

CVariant* CCompute::Evaluate(const char*& cursor)
{
    return EvaluateLevel(cursor, 0);
}

CVariant* CCompute::EvaluateLevel(const char*& p, int depth)
{
    // The top level is depth 0, so 256 nested parentheses still work and the 257th fails.
    if (depth > kMaxDepth)
        return nullptr;
    std::vector<CEntry> entries;
    bool readingName = false;
    // The name collected so far; partStart marks where its unread tail begins. For "a(1+1)b" the
    // prefix grows from "a" to "a2" when the nested level returns, and pushName adds "b" to look
    // up "a2b".
    std::string prefix;
    const char* partStart = nullptr;

    auto pushName = [&]() -> bool {
        readingName = false;
        if (!EmptyOrEndsWithOperator(entries))
            return false;
        prefix.append(partStart, p);
        entries.push_back({ENTRY_VALUE, GetOrCreate(prefix), 0});
        return true;
    };

    bool closed = false;
    while (*p != '\0' && !closed) {
        const char c = *p;
        if (readingName) {
            if (IsBlank(c)) {
                if (!pushName())
                    return nullptr;
                ++p;
            } else if (IsQuote(static_cast<unsigned char>(c))) {
                return nullptr;
            } else if (c == '(') {
                prefix.append(partStart, p);
                ++p;
                const CVariant* nested = EvaluateLevel(p, depth + 1);
                if (!nested)
                    return nullptr;
                prefix += nested->GetString();
                partStart = p;
            } else if (c == ')') {
                if (!pushName())
                    return nullptr;
                ++p;
                closed = true;
            } else if (OperatorCode(p) != 0) {
                // p stays on the operator, which the next turn of the loop reads as an entry.
                if (!pushName())
                    return nullptr;
            } else {
                ++p;
            }
            continue;
        }

        if (IsBlank(c)) {
            ++p;
        } else if (IsDigit(c)) {
            const char* begin = p;
            int base = 10;
            if (c == '0' && (p[1] == 'x' || p[1] == 'X')) {
                base = 16;
                p += 2;
                while (IsHexDigit(*p))
                    ++p;
            } else {
                while (IsDigit(*p))
                    ++p;
            }
            bool negate = false;
            if (!entries.empty()) {
                if (entries.back().kind != ENTRY_OPERATOR)
                    return nullptr;
                // An operator at the start or right after another one is a sign and is merged into
                // the number: "3*-2" holds 3, *, - here and becomes 3, *, -2. In "3-2" a value
                // precedes the minus, so it remains a subtraction. A sign position holding
                // anything but + or - fails.
                if (entries.size() == 1 || entries[entries.size() - 2].kind == ENTRY_OPERATOR) {
                    const int sign = entries.back().opcode;
                    if (sign != OP_SUB && sign != OP_ADD)
                        return nullptr;
                    negate = sign == OP_SUB;
                    entries.pop_back();
                }
            }
            CVariant* number = MakeNumber(begin, p, base);
            // MakeNumber returns 0 to 2147483647, so the negation cannot overflow; it changes a
            // fresh temporary, not a variable.
            if (negate)
                number->SetInt(-number->GetInt());
            entries.push_back({ENTRY_VALUE, number, 0});
        } else if (IsQuote(static_cast<unsigned char>(c))) {
            ++p;
            std::string text;
            bool terminated = false;
            const char* const literalEnd = p + std::strlen(p);
            while (*p != '\0') {
                const unsigned char b = static_cast<unsigned char>(*p);
                // Any quote character closes the literal, not just the one that opened it.
                if (IsQuote(b)) {
                    ++p;
                    terminated = true;
                    break;
                }
                if (b == '\\') {
                    ++p;
                    if (*p == '\0')
                        break;
                    // The byte after a backslash is taken as it is, so an escaped quote does not
                    // end the literal.
                    text += *p++;
                    continue;
                }
                // A bad lead byte never takes the closing quote with it.
                const size_t length = MbCharLength(p, static_cast<size_t>(literalEnd - p), charsetKind);
                // Whole characters are copied, because the second byte of a Shift_JIS character
                // can be 0x5C and would otherwise be read as a backslash.
                text.append(p, length);
                p += length;
            }
            if (terminated) {
                if (!EmptyOrEndsWithOperator(entries))
                    return nullptr;
                entries.push_back({ENTRY_VALUE, MakeString(text), 0});
            }
        } else if (const int code = OperatorCode(p)) {
            entries.push_back({ENTRY_OPERATOR, nullptr, code});
            p += OperatorLength(code);
        } else if (c == '(') {
            if (!EmptyOrEndsWithOperator(entries))
                return nullptr;
            ++p;
            // A failed nested level is stored as a null value; parsing goes on, but the check
            // after the loop then fails this level too.
            entries.push_back({ENTRY_VALUE, EvaluateLevel(p, depth + 1), 0});
        } else if (c == ')') {
            ++p;
            // This also ends the top level, leaving the rest unread: "1)+2" gives 1.
            closed = true;
        } else {
            readingName = true;
            prefix.clear();
            partStart = p;
            ++p;
        }
    }
    if (readingName && !pushName())
        return nullptr;
    if (entries.empty())
        return nullptr;
    for (const CEntry& e : entries)
        if (e.kind == ENTRY_VALUE && !e.value)
            return nullptr;
    if (!Reduce(entries))
        return nullptr;
    // Values never adjoin and each operator belongs to some pass, so a successful Reduce leaves
    // exactly one entry.
    return entries.front().kind == ENTRY_VALUE ? entries.front().value : nullptr;
}

// Compacts the entries in place, with out as the write position. The left operand is the last
// entry written, which makes operators group to the left: 10-2-3 turns into 8-3 and then 5. With
// 1+2*3 the first pass leaves 1+6 and the second gives 7. Results go into new temporaries because
// an operand may be a variable of the table.
bool CCompute::Reduce(std::vector<CEntry>& entries)
{
    for (const int pass : kPasses) {
        size_t out = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const CEntry& e = entries[i];
            if (e.kind != ENTRY_OPERATOR || !(e.opcode & pass)) {
                entries[out++] = e;
                continue;
            }
            if (out == 0 || entries[out - 1].kind != ENTRY_VALUE || i + 1 >= entries.size()
                || entries[i + 1].kind != ENTRY_VALUE)
                return false;
            const CVariant* left = entries[out - 1].value;
            const CVariant* right = entries[i + 1].value;
            CVariant* result = nullptr;
            // Held in 64 bits so that sums and products of two 32-bit values are exact before Wrap
            // cuts them.
            const int64_t a = left->GetInt();
            switch (e.opcode) {
            case OP_MUL: result = MakeInt(Wrap(a * right->GetInt())); break;
            case OP_DIV:
            case OP_MOD: {
                const int64_t b = right->GetInt();
                if (b == 0)
                    return false;
                // INT32_MIN / -1 has no 32-bit result: it wraps, with remainder 0.
                result = MakeInt(Wrap(e.opcode == OP_DIV ? a / b : a % b));
                break;
            }
            case OP_ADD:
                // One operand that is not numeric turns the addition into joining text.
                if (left->IsNumeric() && right->IsNumeric())
                    result = MakeInt(Wrap(a + right->GetInt()));
                else
                    result = MakeString(left->GetString() + right->GetString());
                break;
            case OP_SUB: result = MakeInt(Wrap(a - right->GetInt())); break;
            case OP_LT: result = MakeInt(a < right->GetInt()); break;
            case OP_GT: result = MakeInt(a > right->GetInt()); break;
            case OP_LE: result = MakeInt(a <= right->GetInt()); break;
            case OP_GE: result = MakeInt(a >= right->GetInt()); break;
            case OP_EQ:
            case OP_NE: {
                bool equal;
                // One string operand is enough to compare both sides as text.
                if (!left->IsString() && !right->IsString())
                    equal = left->GetInt() == right->GetInt();
                else
                    equal = left->GetString() == right->GetString();
                result = MakeInt((e.opcode == OP_EQ) == equal);
                break;
            }
            // There is no short circuit: both sides are already evaluated, so "0 && 1/0" fails on
            // the division and names on the right are created.
            case OP_AND: result = MakeInt(left->GetInt() != 0 && right->GetInt() != 0); break;
            case OP_OR: result = MakeInt(left->GetInt() != 0 || right->GetInt() != 0); break;
            default: return false;
            }
            entries[out - 1].value = result;
            ++i;  // the right operand is consumed
        }
        entries.resize(out);
    }
    return true;
}

} // namespace taliven
