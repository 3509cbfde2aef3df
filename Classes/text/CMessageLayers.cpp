/*
 * Keeps one text renderer per id and decides who draws it. SelectMessageLayer creates the renderer
 * on first use, moves it into or out of the scene and makes it current. Renderers outside the
 * scene get their passes from Update, TakeChanged and Draw here, while layered ones are skipped
 * because the scene handles them. A change to the set itself is remembered in layersChanged until
 * TakeChanged collects it.
 */
#include "text/CMessageLayers.h"

#include <vector>

#include "GRAPHICS/CTalivenLayer.h"
#include "text/CFontRenderer.h"
#include "text/CFreeTypeFont.h"
#include "text/CLinkableTextRenderer.h"
#include "text/CRenderedFont.h"
#include "text/Win32/CSystemFont.h"

namespace taliven {

CMessageLayers::CMessageLayers(ILayerFactory* layerFactory, ISurfaceFactory* surfaceFactory,
                               CFileFactory* fileFactory, std::shared_ptr<CSurfaceManager> surfaceManager,
                               CProgressiveDisplayObjectSet* root, IGraphicLoader* loaders)
    : layerFactory(layerFactory), surfaceFactory(surfaceFactory), fileFactory(fileFactory), loaders(loaders),
      surfaceManager(std::move(surfaceManager)), rootLayer(root)
{
}

void CMessageLayers::Clear()
{
    messageLayers.clear();
    // This is a plain pointer into the map's renderers, so it must not survive them.
    currentMessageRenderer = nullptr;
    // With the map empty there is no renderer left to report that the picture has changed.
    layersChanged = true;
}

CLinkableTextRenderer* CMessageLayers::Find(const std::string& id) const
{
    auto it = messageLayers.find(id);
    return it == messageLayers.end() ? nullptr : it->second.renderer.get();
}

void CMessageLayers::PutIntoScene(const std::string& id, const std::shared_ptr<CLinkableTextRenderer>& renderer)
{
    if (rootLayer) {
        rootLayer->SetChild(id, std::make_shared<CTalivenLayer>(surfaceManager, renderer, true));
    }
}

void CMessageLayers::SelectMessageLayer(const std::string& id, int layered)
{
    auto it = messageLayers.find(id);
    // Selecting an existing id with 0 merely switches the current renderer and so changes nothing
    // on screen.
    if (it == messageLayers.end() || layered != 0) {
        layersChanged = true;
    }
    if (it == messageLayers.end()) {
        std::vector<std::shared_ptr<CFont>> chain;
        if (fileFactory) {
            chain.push_back(std::make_shared<CFreeTypeFont>(*fileFactory));
            if (loaders) {
                chain.push_back(std::make_shared<CRenderedFont>(loaders, fileFactory));
            }
        }
        // Added without any condition, so the chain has at least one back end even when there is
        // no file factory.
        chain.push_back(std::make_shared<CSystemFont>());
        auto fonts = std::make_shared<CFontRenderer>(std::move(chain), surfaceFactory);
        auto renderer = std::make_shared<CLinkableTextRenderer>(fonts, layerFactory, surfaceFactory);
        renderer->SetCharset(charset);
        // The style starts from defaults made for the same character code as the renderer.
        renderer->GetProperty() = CTextProperty(charset);
        if (layered > 0) {
            PutIntoScene(id, renderer);
        }
        it = messageLayers.emplace(id, CEntry{renderer, layered > 0}).first;
    } else if (layered != 0) {
        CEntry& entry = it->second;
        // Runs for a positive value too: a layer already in the scene is taken out, copied and put
        // back as a new child.
        if (entry.layered) {
            if (rootLayer) {
                rootLayer->SetChild(id, nullptr);
            }
            // The scene layer kept the old renderer; a copy carries text, style and state over.
            std::shared_ptr<CLinkableTextRenderer> copy(
                dynamic_cast<CLinkableTextRenderer*>(entry.renderer->Clone(true)));
            if (copy) {
                // The old renderer may be freed here, and currentMessageRenderer may still point
                // to it until the last line of this method sets it anew.
                entry.renderer = copy;
            }
        }
        entry.layered = layered > 0;
        if (entry.layered) {
            PutIntoScene(id, entry.renderer);
        }
    }
    currentMessageRenderer = it->second.renderer.get();
}

void CMessageLayers::Update(const CMatrix2D& screen)
{
    for (auto& [id, entry] : messageLayers) {
        if (!entry.layered) {
            entry.renderer->Update(screen, 255.0f);
        }
    }
}

bool CMessageLayers::TakeChanged()
{
    bool changed = layersChanged;
    layersChanged = false;
    for (auto& [id, entry] : messageLayers) {
        // The loop does not stop at the first change, so each renderer outside the scene has its
        // flag taken. The flag of a layered one is left for the scene.
        if (!entry.layered && entry.renderer->TakeChanged()) {
            changed = true;
        }
    }
    return changed;
}

void CMessageLayers::Draw(const CMatrix2D& screen)
{
    // The map runs in id order, so a later id is drawn over an earlier one.
    for (auto& [id, entry] : messageLayers) {
        if (!entry.layered) {
            entry.renderer->Draw(screen, 255.0f);
        }
    }
}

} // namespace taliven
