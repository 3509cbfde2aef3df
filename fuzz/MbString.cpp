// Walks arbitrary bytes with every string helper; the text lives in an exact-size heap copy so
// that any read past its terminator is caught.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/MbString.h"

using namespace taliven;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the settings: a charset kind of 0 to 3 and a delimiter length of 1
    // to 3.
    const CharsetKind kind = data[0] % 4;
    const size_t delimLength = 1 + data[1] % 3;
    data += 2;
    size -= 2;
    // The delimiter is copied from the start of the text, which is not advanced past it, so the
    // replace and split calls below tend to find a match at once. A two-byte input leaves it
    // empty.
    const std::string delimiter(reinterpret_cast<const char*>(data), std::min(delimLength, size));

    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    const char* t = text.get();
    const std::string s(t);

    for (int i = -1; i <= static_cast<int>(s.size()); ++i) {
        const int part = GetCharPart(t, i, kind);
        if (part < -1 || part > 8) std::abort();
    }
    std::string before;
    // The scan must stop inside the text or on its terminator, and before must be exactly as long
    // as the distance skipped.
    const char* found = ScanToChar(t, ',', kind, &before);
    if (found < t || found > t + s.size() || before.size() != static_cast<size_t>(found - t)) std::abort();
    if (SubstrChars(s, 0, -1, kind) != s) std::abort();
    if (SubstrChars(s, 1, 2, kind).size() > s.size()) std::abort();
    if (ToLowerMb(s).size() != s.size() || ToUpperMb(s).size() != s.size()) std::abort();
    if (ReplaceAll(s, delimiter, delimiter) != s) std::abort();
    ReplaceAll(s, delimiter, "\x82");

    std::vector<std::string> fields;
    Split(t, fields, delimiter);
    // Even an empty text must split into at least one field.
    if (fields.empty()) std::abort();
    fields.clear();
    SplitEscaped(t, fields, delimiter, "\\^");
    return 0;
}
