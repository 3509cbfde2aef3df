// The expression evaluator over arbitrary bytes: the first byte picks the character set, the rest
// is the expression, evaluated over a store with a few variables and an open scope.
#include "script/CTalivenVariables.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    if (size == 0)
        return 0;
    CTalivenVariables vars;
    vars.AddQuoteChar('\'');
    if (data[0] & 8)
        vars.AddQuoteChar('"');
    const CharsetKind kinds[] = {CharsetKind_ShiftJis, CharsetKind_EucJp, CharsetKind_Utf8, 7};
    vars.SetCharsetKind(kinds[data[0] % 4]);
    vars.SetInt("a", 5);
    vars.SetString("s", "0xFFFFFFFF");
    vars.SetInt("min", INT32_MIN);
    vars.SetString("t.n", "2");
    vars.PushScope()->SetString("local", "-1");
    const std::string expression(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string result = vars.Compute(expression);
    // The result is a plain value: evaluating it again must not crash either.
    vars.Compute(result);
    return 0;
}
