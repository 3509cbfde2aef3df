#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "GRAPHICS/IGraphicLoader.h"

namespace taliven {

// JPEG decoder. A colour JPEG becomes PIXEL_BITS_24 (B, G, R, 255), a grey one PIXEL_BITS_8; a
// colour JPEG given a grey JPEG of the same size as its alpha becomes PIXEL_BITS_32. Decoding
// uses the fast integer DCT without fancy upsampling. Library errors fail the decode and free
// everything it took; library warnings (data ending early) neither stop it nor reach stderr.
class CJpg : public IGraphicLoader {
public:
    // Pictures with more pixels than this are refused before any pixel memory is taken.
    static constexpr long long kMaxPixels = 1LL << 28;

    CJpg();
    ~CJpg() override;
    CJpg(const CJpg&) = delete;
    CJpg& operator=(const CJpg&) = delete;

    void GetExtensions(std::vector<std::string>& extensions) override;
    // Reads the rest of the file from its current position and decodes it without alpha.
    bool Load(ISurface* target, CFile& file) override;
    // False on success. The alpha JPEG (null for none) must be one grey component of exactly the
    // colour JPEG's size. A failure after the target's Init leaves it initialised.
    virtual bool Decode(ISurface* target, const unsigned char* data, int size, const unsigned char* alpha,
                        int alphaSize);

private:
    // The decoded alpha JPEG; kept between calls and replaced only by a larger one.
    std::unique_ptr<unsigned char[]> mask;
    size_t maskCapacity = 0;
};

} // namespace taliven
