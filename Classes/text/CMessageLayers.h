#pragma once

#include <map>
#include <memory>
#include <string>

#include "GRAPHICS/CMatrix2D.h"

namespace taliven {

class CFileFactory;
class IGraphicLoader;
class CLinkableTextRenderer;
class CProgressiveDisplayObjectSet;
class CSurfaceManager;
class ILayerFactory;
class ISurfaceFactory;

// The message layers of the graphics system, by id: each a linkable text renderer with its own
// font chain, drawn either as a scene layer under the same id (layered) or by the graphics system
// above the scene. One is current; every text tag writes to it.
class CMessageLayers {
public:
    struct CEntry {
        std::shared_ptr<CLinkableTextRenderer> renderer;
        bool layered = false;
    };

    // None of the pointers is owned; root (may be null) receives the layered message layers. The
    // font chain of each layer is FreeType (font files), pre-rendered fonts (through loaders) and
    // the system's fonts; a null factory or loaders leave out the back ends that need them.
    CMessageLayers(ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory, CFileFactory* fileFactory,
                   std::shared_ptr<CSurfaceManager> surfaceManager, CProgressiveDisplayObjectSet* root,
                   IGraphicLoader* loaders = nullptr);

    // Makes the id's message layer on first use; layered > 0 puts it into the scene (again), < 0
    // takes it out, 0 leaves the scene alone. Afterwards the id's renderer is current.
    void SelectMessageLayer(const std::string& id, int layered);
    // Drops every message layer; there is no current one until the next selection.
    void Clear();
    // The current renderer, or null before the first selection.
    CLinkableTextRenderer* GetCurrent() const { return currentMessageRenderer; }
    // The id's renderer, or null.
    CLinkableTextRenderer* Find(const std::string& id) const;
    const std::map<std::string, CEntry>& GetEntries() const { return messageLayers; }
    void SetRoot(CProgressiveDisplayObjectSet* value) { rootLayer = value; }
    // The passes of the message layers outside the scene, in id order.
    void Update(const CMatrix2D& screen);
    void Draw(const CMatrix2D& screen);

    // Character code given to new renderers: 0 Shift_JIS, 2 UTF-8.
    int charset = 0;

private:
    void PutIntoScene(const std::string& id, const std::shared_ptr<CLinkableTextRenderer>& renderer);

    ILayerFactory* layerFactory;
    ISurfaceFactory* surfaceFactory;
    CFileFactory* fileFactory;
    IGraphicLoader* loaders;
    std::shared_ptr<CSurfaceManager> surfaceManager;
    CProgressiveDisplayObjectSet* rootLayer;
    std::map<std::string, CEntry> messageLayers;
    CLinkableTextRenderer* currentMessageRenderer = nullptr;
};

} // namespace taliven
