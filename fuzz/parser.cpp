// The scenario scanner and parser over arbitrary bytes: the first byte picks the character set,
// the rest is the scenario text.
#include "script/CTalivenParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace taliven;
    static const std::shared_ptr<CIni> tagIni = [] {
        auto ini = std::make_shared<CIni>();
        ini->Parse(std::string("[chara]\n0=name\n1=face\n[lua]\n0=x\n[&linetag]\n0=allow\n1=prefix\n"));
        return ini;
    }();
    if (size == 0)
        return 0;
    const CharsetKind kinds[] = {CharsetKind_ShiftJis, CharsetKind_EucJp, CharsetKind_Utf8, 7};
    const CharsetKind kind = kinds[data[0] % 4];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CTalivenParser parser(data[0] & 4 ? nullptr : tagIni);
    parser.SetSource(text.c_str(), kind);
    parser.Parse();
    // Parsed blocks always carry a source line, or 0 for the parser's own jump blocks.
    for (const auto& block : parser.blocks)
        if (block->line < 0)
            __builtin_trap();
    return 0;
}
