#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "base/CFile.h"

namespace taliven {

// The reader of the file that continues `current`: for a name whose stem ends in "_a", the same
// name with "_b" in its place, opened on a fresh reader of the same class. Null when the name has
// no continuation or the file does not open.
std::shared_ptr<CFile> OpenContinuationFile(const CFile& current);

// Ends a read that reached the end of `source`'s data: the continuation opens into a new source of
// the same kind and replaces `source` only when it opened (a bad "_b" file leaves `source` at its
// end), then the rest of the `asked` bytes come from it. Answers the bytes now in `buffer`.
template <class TSource>
int SwitchToContinuation(TSource& source, const CFile& current, uint8_t* buffer, int delivered, int asked)
{
    std::shared_ptr<CFile> nextFile = OpenContinuationFile(current);
    if (!nextFile)
        return delivered;
    TSource next;
    if (next.Open(std::move(nextFile)))
        return delivered;
    source = std::move(next);
    if (asked > delivered) {
        const int more = source.Read(buffer + delivered, asked - delivered);
        if (more > 0)
            delivered += more;
    }
    return delivered;
}

} // namespace taliven
