#pragma once
// A software surface that counts what a decoder asks of it and can refuse Init or a row.

#include "GRAPHICS/CSurface.h"

namespace taliven::testing {

class ProbeSurface : public CSurface {
public:
    bool Init(int width, int height, PIXEL_BITS bits, int flags) override
    {
        ++inits;
        return refuseInit || CSurface::Init(width, height, bits, flags);
    }
    unsigned char* GetRow(int y) override
    {
        ++rowsAsked;
        return y == missingRow ? nullptr : CSurface::GetRow(y);
    }
    void OnPixelsWritten() override { ++written; }

    bool refuseInit = false;
    int missingRow = -1;
    int inits = 0;
    int rowsAsked = 0;
    int written = 0;
};

} // namespace taliven::testing
