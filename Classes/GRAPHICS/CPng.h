#pragma once

#include <map>
#include <string>
#include <vector>

#include "GRAPHICS/CMemoryBuffer.h"
#include "GRAPHICS/IGraphicLoader.h"

namespace taliven {

// PNG decoder (grey to one byte per pixel, everything else to B, G, R, A) and the engine's PNG
// encoder. A truncated or corrupt file fails the load; it never stops the process.
class CPng : public IGraphicLoader {
public:
    void GetExtensions(std::vector<std::string>& extensions) override;
    // A null target reads only the header and text chunks (into text) and succeeds.
    bool Load(ISurface* target, CFile& file) override;
    // Writes a whole PNG file (filter None, one uncompressed tEXt chunk per entry) into the buffer
    // from its start. False on success.
    virtual bool Encode(ISurface& source, CMemoryBuffer& buffer, int level,
                        const std::map<std::string, std::string>& text);
    virtual bool EncodeNoText(ISurface& source, CMemoryBuffer& buffer, int level);

    // The text chunks of the last file decoded; a later duplicate key wins.
    std::map<std::string, std::string> text;
};

} // namespace taliven
