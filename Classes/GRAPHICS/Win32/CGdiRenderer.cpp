/*
 * Lets the inherited surface code draw straight into the present buffer's memory, so a frame needs
 * no copy before Present shows it.
 */
#include "GRAPHICS/Win32/CGdiRenderer.h"

#include "GRAPHICS/Blit.h"
#include "base/CRect.h"

namespace taliven {

CGdiRenderer::~CGdiRenderer()
{
    TearDown();
}

void CGdiRenderer::TearDown()
{
    // Detach first: the pixels belong to the buffer, which the next line frees.
    AttachPixels(nullptr, 0, 0);
    presentBuffer.reset();
}

bool CGdiRenderer::Init(WindowHandle newWindow)
{
    TearDown();
    window = newWindow;
    presentBuffer = PresentBuffer::Create(window);
    if (!presentBuffer)
        return true;
    AttachPixels(presentBuffer->GetPixels(), presentBuffer->GetWidth(), presentBuffer->GetHeight());
    return false;
}

void CGdiRenderer::RenderEnd()
{
    Present();
}

void CGdiRenderer::Present()
{
    if (presentBuffer)
        presentBuffer->Present();
}

void CGdiRenderer::Clear()
{
    CSurface::Clear();
}

void CGdiRenderer::CaptureScreen(ISurface* surface)
{
    // True from Init means failure, and the copy is then skipped.
    if (!surface || surface->Init(width, height, PIXEL_BITS_24, 0))
        return;
    const CRect all(0, 0, width, height, true);
    CopyRect(*surface, *this, CBlitRect(all, all));
}

} // namespace taliven
