#include "GRAPHICS/CNullRenderer.h"

namespace taliven {

bool CNullRenderer::Init(WindowHandle)
{
    return false;
}

void CNullRenderer::Clear()
{
    // Its own surface as the target (the frame of a stage without a window) is cleared as a
    // surface; asking it to clear itself as a renderer would never end.
    if (renderTarget == this)
        CSurface::Clear();
    else if (renderTarget)
        renderTarget->Clear();
}

} // namespace taliven
