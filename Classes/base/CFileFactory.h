#pragma once
#include <memory>

#include "base/CFile.h"

namespace taliven {

// Makes file readers; the kind of reader is the factory's.
class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    // A new, unopened reader owned by the caller.
    virtual std::unique_ptr<CFile> Create();
};

} // namespace taliven
