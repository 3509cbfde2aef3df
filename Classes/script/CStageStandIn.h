#pragma once

#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "base/CTalivenPackFileFactory.h"
#include "script/CTextRendererStandIn.h"
#include "text/CLinkableTextRenderer.h"
#include "text/CMessageLayers.h"

#include <memory>

#include <string>
#include <vector>

namespace taliven {

class CGameWindow;

// STAND-IN for the graphics system CStage until the graphics subsystem lands: no layers and no
// drawing; it keeps the fields the interpreter sets and one message renderer for every message
// layer. The software flag follows the switch "fsr" and ini.ForceSoftwareRender.
class CStageStandIn {
public:
    explicit CStageStandIn(CGameWindow& window);

    bool IsSoftware() const { return software; }
    void Update() { ++updateCount; }
    void Render() { ++renderCount; }
    void OnResize() { ++resizeCount; }
    void EndTransition() { transitionMode = 0; }
    // Drops every message layer and the scene; Boot builds them again.
    void ResetLayers();
    void SelectMessageLayer(const std::string& name, int mode);
    CTextRendererStandIn& GetCurrentRenderer() { return renderer; }
    // The real message layers (software layers over a null renderer, drawn nowhere) and the
    // renderer of the current one, which the text tags write to.
    CMessageLayers& GetMessageLayers() { return messages; }
    CLinkableTextRenderer& GetMessageRenderer() { return *messages.GetCurrent(); }
    // No scene layers exist yet.
    bool HasLayer(const std::string&) const { return false; }
    bool IsVideoOpen() const { return videoOpen; }
    void CloseVideo() { videoOpen = false; }
    void SetScreenAlpha(int alpha) { screenAlpha = alpha; }
    CGameWindow& GetWindow() { return window; }
    // The reader factory of the game's files, for the loaders of images and sounds.
    CTalivenPackFileFactory& GetPackFileFactory() { return packFileFactory; }

    int charset = 0;
    int transitionMode = 0;
    int screenAlpha = 255;
    bool videoOpen = false;
    std::vector<std::string> messageLayers;  // in the order they were made
    std::string currentMessageLayer;
    int updateCount = 0;
    int renderCount = 0;
    int resizeCount = 0;

private:
    CGameWindow& window;
    bool software = false;
    CTextRendererStandIn renderer;
    CTalivenPackFileFactory packFileFactory;
    std::shared_ptr<CNullRenderer> nullRenderer = std::make_shared<CNullRenderer>();
    CLayerFactory layerFactory{nullRenderer};
    CSurfaceFactory surfaceFactory;
    CMessageLayers messages{&layerFactory, &surfaceFactory, &packFileFactory, nullptr, nullptr};
};

} // namespace taliven
