#include "GRAPHICS/CNullRenderer.h"

namespace taliven {

bool CNullRenderer::Init(WindowHandle)
{
    return false;
}

void CNullRenderer::Clear()
{
    if (renderTarget)
        renderTarget->Clear();
}

} // namespace taliven
