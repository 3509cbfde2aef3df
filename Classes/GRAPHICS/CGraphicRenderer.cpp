/*
 * Chooses one working renderer out of several and forwards calls to it. AddRenderer fills three
 * vectors in step, so the one index current picks a renderer together with its layer and surface
 * factory. Init sets that index; until it has succeeded, current is -1 and the forwarding methods
 * do nothing or return 0 or null. A renderer must therefore be added before Init to be considered.
 */
#include "GRAPHICS/CGraphicRenderer.h"

#include <algorithm>

namespace taliven {

CGraphicRenderer::~CGraphicRenderer()
{
    // Factories go before the renderers they may refer to.
    layerFactories.clear();
    // Left alone, members are destroyed in reverse order of declaration, surface factories first;
    // the explicit calls put the layer factories ahead of them.
    surfaceFactories.clear();
    renderers.clear();
}

bool CGraphicRenderer::Init(WindowHandle window)
{
    for (size_t i = 0; i < renderers.size(); ++i) {
        // False means success: if the first of three renderers fails and the second works, current
        // becomes 1 and the third is not tried.
        if (!renderers[i]->Init(window)) {
            current = static_cast<int>(i);
            return false;
        }
    }
    return true;
}

IGraphicRenderer* CGraphicRenderer::Current() const
{
    return current < 0 ? nullptr : renderers[static_cast<size_t>(current)].get();
}

void CGraphicRenderer::RenderStart()
{
    if (IGraphicRenderer* r = Current())
        r->RenderStart();
}

void CGraphicRenderer::RenderEnd()
{
    if (IGraphicRenderer* r = Current())
        r->RenderEnd();
}

void CGraphicRenderer::Clear()
{
    if (IGraphicRenderer* r = Current())
        r->Clear();
}

int CGraphicRenderer::GetWidth() const
{
    const IGraphicRenderer* r = Current();
    return r ? r->GetWidth() : 0;
}

int CGraphicRenderer::GetHeight() const
{
    const IGraphicRenderer* r = Current();
    return r ? r->GetHeight() : 0;
}

ISurface* CGraphicRenderer::GetRenderTarget()
{
    IGraphicRenderer* r = Current();
    return r ? r->GetRenderTarget() : nullptr;
}

void CGraphicRenderer::SetRenderTarget(ISurface* surface)
{
    if (IGraphicRenderer* r = Current())
        r->SetRenderTarget(surface);
}

void CGraphicRenderer::CaptureScreen(ISurface* surface)
{
    if (IGraphicRenderer* r = Current())
        r->CaptureScreen(surface);
}

bool CGraphicRenderer::AddRenderer(std::shared_ptr<IGraphicRenderer> renderer, ILayerFactory* layerFactory,
                                   ISurfaceFactory* surfaceFactory)
{
    auto holds = [](const auto& owned, const auto* p) {
        return std::any_of(owned.begin(), owned.end(), [p](const auto& o) { return o.get() == p; });
    };
    // Factories that are not kept are freed here, unless they already belong to the holder.
    // (Declared in this order so that, as in the destructor, the layer factory goes first.)
    std::unique_ptr<ISurfaceFactory> surfaces(holds(surfaceFactories, surfaceFactory) ? nullptr : surfaceFactory);
    // From here both pointers are owned, so each return below frees what was not moved into the
    // vectors. A factory already held gives null here and is not freed twice.
    std::unique_ptr<ILayerFactory> layers(holds(layerFactories, layerFactory) ? nullptr : layerFactory);
    if (!renderer || !layerFactory || !surfaceFactory)
        return true;
    // Adding a held renderer again with its own factories frees nothing; new factories passed with
    // it are freed on return.
    if (std::find(renderers.begin(), renderers.end(), renderer) != renderers.end())
        return false;
    // A factory already serving another renderer cannot be owned twice.
    if (!layers || !surfaces)
        return true;
    renderers.push_back(std::move(renderer));
    layerFactories.push_back(std::move(layers));
    surfaceFactories.push_back(std::move(surfaces));
    return false;
}

std::shared_ptr<IGraphicRenderer> CGraphicRenderer::GetCurrentRenderer() const
{
    return current < 0 ? nullptr : renderers[static_cast<size_t>(current)];
}

ILayerFactory* CGraphicRenderer::GetLayerFactory() const
{
    return current < 0 ? nullptr : layerFactories[static_cast<size_t>(current)].get();
}

ISurfaceFactory* CGraphicRenderer::GetSurfaceFactory() const
{
    return current < 0 ? nullptr : surfaceFactories[static_cast<size_t>(current)].get();
}

} // namespace taliven
