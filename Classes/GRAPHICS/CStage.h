#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CGraphicRenderer.h"
#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTalivenLayer.h"
#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/Win32/CDsVideo.h"
#include "base/CTalivenPackFileFactory.h"
#include "text/CLinkableTextRenderer.h"
#include "text/CMessageLayers.h"

namespace taliven {

class CGameWindow;

// The graphics system: owns the renderers, loaders, surface cache and scene, fits the virtual
// screen (ini.Width x ini.Height) into the window, runs transitions and keeps the last screen
// capture. Tags stage changes on the root's next page; EndTransition shows them.
class CStage {
public:
    enum TRANSITION_MODE { TRANSITION_NONE = 0, TRANSITION_CROSSFADE = 1, TRANSITION_RULE = 2 };

    explicit CStage(CGameWindow& window);
    // The "fsr" switch or ini.ForceSoftwareRender.
    static bool IsSoftwareForced();
    // Before the game window is made: unless software is forced, the window can hold the device
    // renderer's context.
    static void PrepareWindows();
    ~CStage();
    CStage(const CStage&) = delete;
    CStage& operator=(const CStage&) = delete;

    // Per-frame passes; no display object is updated while a transition runs. Render neither draws
    // nor presents a frame in which nothing visible changed: the window keeps the last one.
    void Update();
    void Render();
    // The next frame is drawn and presented: for a change the display objects cannot tell, such as
    // window pixels lost (expose, resize, full screen) or a picture drawn outside the scene.
    void Invalidate() { frameChanged = true; }
    void UpdateScreenFit();
    void OnResize();
    // Takes the layer at name (every layer for an empty name) and its subtree off the next page;
    // removed, when given, receives their full dotted names.
    void DeleteLayers(const std::string& name, std::vector<std::string>* removed);
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

    // Ends any transition and flips the root's pages, so staged changes show.
    void EndTransition();
    void SetThreshold(int value) { threshold = value; }
    // Copies the back buffer (the frame last drawn) into the capture.
    void CaptureFrame();
    // Writes the capture's virtual-screen part scaled to width x height as a PNG in the save
    // folder (".png" added to a name without extension). Nothing without a capture, or for a
    // name that is absolute or climbs out of the save folder. True when nothing was written.
    bool SaveScreenshot(const std::string& name, int width, int height);
    // One pass of the rule transition: mask byte (or the fourth byte of four-byte pixels) from
    // the rule value at the same place, for the threshold and soft-edge width.
    static void ComputeRuleMask(ISurface& mask, ISurface& rule, int threshold, int vague);

    bool IsSoftware() const { return softwareRendering; }
    bool HasLayer(const std::string& id);
    void SetScreenAlpha(int alpha) { screenLayer->SetAlpha(alpha); }
    CGameWindow& GetWindow() { return *window; }
    CTalivenPackFileFactory& GetPackFileFactory() { return *fileFactory; }

    // Drops every layer, message layer and widget. The names of the message layers are kept in the
    // order they were first selected.
    void ResetLayers();
    // The widgets (sliders) by id, updated and drawn above the scene; neither layers nor saved. A
    // widget taken out needs Invalidate: the next frame must be drawn without it.
    std::map<std::string, std::unique_ptr<IDisplayObject>> widgets;
    void SelectMessageLayer(const std::string& name, int mode);
    std::vector<std::string> messageLayers;
    std::string currentMessageLayer;
    // The message layers by id; the text tags write to the current one ("" until one is chosen).
    CMessageLayers& GetMessageLayers() { return *messages; }
    CLinkableTextRenderer& GetMessageRenderer();
    std::unique_ptr<CMessageLayers> messages;
    // The tweens lytween runs on message layers, by name. They are stopped when the layer is
    // selected into or out of the scene (which can replace its renderer) and when the layers
    // are reset.
    void AddMessageLayerTween(const std::string& name, unsigned id);
    // Finishes the named layer's tweens and forgets them; false when it has none recorded.
    bool FinishMessageLayerTweens(const std::string& name);
    void StopMessageLayerTweens(const std::string& name);
    std::map<std::string, std::set<unsigned>> messageLayerTweens;

    ILayerFactory* layerFactory = nullptr;
    ISurfaceFactory* surfaceFactory = nullptr;
    std::unique_ptr<CTalivenPackFileFactory> fileFactory;
    std::unique_ptr<CGraphicLoaders> loaders;
    std::shared_ptr<CSurfaceManager> surfaceManager;
    std::shared_ptr<CTalivenLayer> rootLayer;
    std::shared_ptr<ILayer> screenLayer;
    std::shared_ptr<ISurface> transitionMask;
    std::shared_ptr<ISurface> ruleSurface;
    int transitionMode = TRANSITION_NONE;
    int threshold = 0;
    int vague = 32;
    bool screenDirty = true;
    int charset = 0;
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    CGameWindow* window = nullptr;
    bool softwareRendering = false;
    // While a movie is open it covers the window: no scene is drawn.
    std::unique_ptr<CDsVideo> video;
    std::shared_ptr<CGraphicRenderer> renderer;
    CMatrix2D identityMatrix;
    CMatrix2D screenMatrix;
    bool sideCut = false;
    std::shared_ptr<ILayer> leadingBar;
    std::shared_ptr<ILayer> trailingBar;
    std::shared_ptr<ISurface> barSurface;
    std::shared_ptr<ISurface> sidePicture;
    std::shared_ptr<ISurface> captureSurface;
    int width = 0;
    int height = 0;
    int clearFrames = 2;
    // Frames updated, drawn and left undrawn as unchanged, and resizes seen, since construction.
    int updateCount = 0;
    int renderCount = 0;
    int unchangedCount = 0;
    int resizeCount = 0;

private:
    // Whether this frame must be drawn; forgets the changes it saw.
    bool TakeFrameChanged();
    // Whether the scene's first picture hides the whole screen, so that a frame needs no clear.
    bool SceneCoversScreen() const;
    void StopAllMessageLayerTweens();
    // Ends the named layer's tweens with `end` (FinishTween or StopTween); false when it has none.
    bool EndMessageLayerTweens(const std::string& name, void (*end)(unsigned));
    void DrawTransition();
    static void MakeOpaque(ISurface& surface);

    float captureOffsetX = 0.0f;
    float captureOffsetY = 0.0f;
    bool frameChanged = true;
    // TALIVEN_DRAW_EVERY_FRAME=1 draws unchanged frames too, so a test can compare both ways.
    bool drawEveryFrame = false;
};

} // namespace taliven
