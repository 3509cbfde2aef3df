#pragma once

#include <memory>
#include <vector>

#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayerFactory.h"
#include "GRAPHICS/ISurfaceFactory.h"

namespace taliven {

// Holds the registered renderers, each with its layer and surface factory; Init makes the first
// renderer that initialises current, and every renderer call goes to it (a no-op, 0 or null while
// there is none). The current renderer never changes after a successful Init.
class CGraphicRenderer : public IGraphicRenderer {
public:
    CGraphicRenderer() = default;
    ~CGraphicRenderer() override;
    CGraphicRenderer(const CGraphicRenderer&) = delete;
    CGraphicRenderer& operator=(const CGraphicRenderer&) = delete;

    // Tries the renderers in the order added; true when none initialises.
    bool Init(WindowHandle window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void Clear() override;
    int GetWidth() const override;
    int GetHeight() const override;
    ISurface* GetRenderTarget() override;
    void SetRenderTarget(ISurface* surface) override;
    void CaptureScreen(ISurface* surface) override;

    // Takes ownership of both factories whatever the result. True (refused) when a part is
    // missing; a renderer already held is not added again (false).
    virtual bool AddRenderer(std::shared_ptr<IGraphicRenderer> renderer, ILayerFactory* layerFactory,
                             ISurfaceFactory* surfaceFactory);
    // -1 when none.
    virtual int GetCurrentIndex() const { return current; }
    virtual std::shared_ptr<IGraphicRenderer> GetCurrentRenderer() const;
    virtual ILayerFactory* GetLayerFactory() const;
    virtual ISurfaceFactory* GetSurfaceFactory() const;

private:
    IGraphicRenderer* Current() const;

    std::vector<std::shared_ptr<IGraphicRenderer>> renderers;
    std::vector<std::unique_ptr<ILayerFactory>> layerFactories;
    std::vector<std::unique_ptr<ISurfaceFactory>> surfaceFactories;
    int current = -1;
};

} // namespace taliven
