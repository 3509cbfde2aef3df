#pragma once
#include "base/CPackFile.h"

namespace taliven {

// The pack-aware reader the engine makes; its clones are CTalivenPackFiles.
class CTalivenPackFile : public CPackFile {
public:
    std::unique_ptr<CFile> Clone(bool copyState) const override;
};

} // namespace taliven
