/*
 * Clones a pack reader as its own type; without copyState the clone stays default-constructed.
 */
#include "base/CTalivenPackFile.h"

namespace taliven {

std::unique_ptr<CFile> CTalivenPackFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CTalivenPackFile>();
    if (copyState)
        copy->ShareStateOf(*this);
    return copy;
}

} // namespace taliven
