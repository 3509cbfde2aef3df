#pragma once
#include <memory>

#include "base/CFile.h"

namespace taliven {

// The reader of the file that continues `current`: for a name whose stem ends in "_a", the same
// name with "_b" in its place, opened on a fresh reader of the same class. Null when the name has
// no continuation or the file does not open.
std::shared_ptr<CFile> OpenContinuationFile(const CFile& current);

} // namespace taliven
