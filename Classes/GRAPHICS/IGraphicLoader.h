#pragma once

#include <string>
#include <vector>

#include "GRAPHICS/ISurface.h"
#include "base/CFile.h"

namespace taliven {

// An image decoder for a list of file extensions.
class IGraphicLoader {
public:
    virtual ~IGraphicLoader() = default;
    // Clears the list and fills it with the extensions (without the dot) this loader claims.
    virtual void GetExtensions(std::vector<std::string>& extensions) = 0;
    // Decodes from the file's current position into the target, which it Inits itself; rows are
    // written between Lock and Unlock and OnPixelsWritten follows the last. False on success.
    virtual bool Load(ISurface* target, CFile& file) = 0;
};

} // namespace taliven
