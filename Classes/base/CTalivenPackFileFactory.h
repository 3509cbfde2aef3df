#pragma once
#include "base/CFileFactory.h"

namespace taliven {

// Makes pack-aware readers (CTalivenPackFile).
class CTalivenPackFileFactory : public CFileFactory {
public:
    std::unique_ptr<CFile> Create() override;
};

} // namespace taliven
