#include "GRAPHICS/CStage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GRAPHICS/Blit.h"
#include "GRAPHICS/CJpg.h"
#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CMemoryBuffer.h"
#include "GRAPHICS/CNullRenderer.h"
#include "GRAPHICS/CPng.h"
#include "GRAPHICS/CPsdLoader.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceFactory.h"
#include "GRAPHICS/TweenRegistry.h"
#include "GRAPHICS/Win32/CDxLayerFactory.h"
#include "GRAPHICS/Win32/CDxRenderer.h"
#include "GRAPHICS/Win32/CDxSurfaceFactory.h"
#include "GRAPHICS/Win32/CGdiRenderer.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "app/OsHelpers.h"
#include "base/CDynamicVariables.h"
#include "base/CFileName.h"
#include "platform/gl/Gl.h"
#include "text/CFontRenderer.h"

namespace taliven {

namespace {

std::shared_ptr<CDxRenderer> DeviceRendererOf(const CGraphicRenderer& holder)
{
    return std::dynamic_pointer_cast<CDxRenderer>(holder.GetCurrentRenderer());
}

} // namespace

bool CStage::IsSoftwareForced()
{
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    CDynamicVariables::StringMap arguments;
    settings.TryGetStringMap("ApplicationArguments", arguments);
    bool forced = false;
    settings.TryGetBool("ini.ForceSoftwareRender", forced);
    return arguments.count("fsr") != 0 || forced;
}

void CStage::PrepareWindows()
{
    if (!IsSoftwareForced()) {
        gl::RequestWindows(true);
    }
}

CStage::CStage(CGameWindow& gameWindow)
    : ruleSurface(std::make_shared<CSurface>()), window(&gameWindow),
      renderer(std::make_shared<CGraphicRenderer>()), captureSurface(std::make_shared<CSurface>())
{
    const char* everyFrame = std::getenv("TALIVEN_DRAW_EVERY_FRAME");
    drawEveryFrame = everyFrame && std::strcmp(everyFrame, "1") == 0;
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    softwareRendering = IsSoftwareForced();

    // The device renderer first unless software is forced, then the software one, then the
    // windowless one, so the engine still runs where no window buffer can be made.
    std::shared_ptr<CDxRenderer> device;
    if (!softwareRendering) {
        device = std::make_shared<CDxRenderer>();
        renderer->AddRenderer(device, new CDxLayerFactory(device), new CDxSurfaceFactory(device));
    }
    auto gdi = std::make_shared<CGdiRenderer>();
    renderer->AddRenderer(gdi, new CLayerFactory(gdi), new CSurfaceFactory());
    auto null = std::make_shared<CNullRenderer>();
    renderer->AddRenderer(null, new CLayerFactory(null), new CSurfaceFactory());
    renderer->Init(window->GetHandle());
    softwareRendering = !device || renderer->GetCurrentRenderer() != device;

    width = settings.GetInt("ini.Width");
    height = settings.GetInt("ini.Height");
    settings.TryGetBool("ini.SideCut", sideCut);
    if (width <= 0) {
        width = renderer->GetWidth();
    }
    if (height <= 0) {
        height = renderer->GetHeight();
    }
    if (renderer->GetCurrentRenderer() == null) {
        // Without a window the frame goes into a buffer of the virtual screen.
        null->Init(width, height, ISurface::PIXEL_BITS_32, 0);
        null->SetRenderTarget(null.get());
    }

    layerFactory = renderer->GetLayerFactory();
    surfaceFactory = renderer->GetSurfaceFactory();

    fileFactory = std::make_unique<CTalivenPackFileFactory>();
    loaders = std::make_unique<CGraphicLoaders>(fileFactory.get());
    loaders->AddLoader(new CPng());
    loaders->AddLoader(new CJpg());
    loaders->AddLoader(new CPsdLoader());
    surfaceManager = std::make_shared<CSurfaceManager>(surfaceFactory, loaders.get(), settings.GetInt("ini.SurfaceCacheSize"));
    rootLayer = std::make_shared<CTalivenLayer>(surfaceManager);
    messages = std::make_unique<CMessageLayers>(layerFactory, surfaceFactory, fileFactory.get(), surfaceManager,
                                                rootLayer.get(), loaders.get());

    screenLayer = layerFactory->Create();
    transitionMask = surfaceFactory->Create();
    std::shared_ptr<ISurface> snapshot = surfaceFactory->Create();
    screenLayer->SetSurface(snapshot);
    snapshot->Init(width, height, ISurface::PIXEL_BITS_24, 1);
    if (transitionMask->Init(width, height, ISurface::PIXEL_BITS_8, 0) &&
        transitionMask->Init(width, height, ISurface::PIXEL_BITS_32, 0)) {
        transitionMask.reset();
    }
    ruleSurface->Init(width, height, ISurface::PIXEL_BITS_8, 0);

    leadingBar = layerFactory->Create();
    trailingBar = layerFactory->Create();
    barSurface = surfaceFactory->Create();
    leadingBar->SetSurface(barSurface);
    trailingBar->SetSurface(barSurface);

    std::string side;
    settings.TryGetString("ini.SidePicture", side);
    if (!side.empty()) {
        sidePicture = std::make_shared<CSurface>();
        if (loaders->LoadFile(sidePicture.get(), side)) {
            sidePicture.reset();
        }
    }
    UpdateScreenFit();
    video = std::make_unique<CDsVideo>(window->GetHandle(), *renderer);
}

CStage::~CStage()
{
    // No tween may reach a message layer, or the end action of its tag, after the stage.
    StopAllMessageLayerTweens();
    video.reset();
    // The scene hands its surfaces back to the cache before the cache and loaders go.
    widgets.clear();
    messages.reset();
    rootLayer.reset();
    screenLayer.reset();
    leadingBar.reset();
    trailingBar.reset();
    // Glyphs are shared by every text renderer of the process, in surfaces of this stage's kind.
    CFontRenderer::ReleaseSharedSurfaces();
    // The device lives on the window, which goes soon after the stage.
    if (std::shared_ptr<CDxRenderer> device = DeviceRendererOf(*renderer)) {
        device->ReleaseDevice();
    }
}

void CStage::UpdateScreenFit()
{
    const int rw = renderer->GetWidth();
    const int rh = renderer->GetHeight();
    const float sx = width > 0 ? static_cast<float>(rw) / static_cast<float>(width) : 1.0f;
    const float sy = height > 0 ? static_cast<float>(rh) / static_cast<float>(height) : 1.0f;
    CInput* input = GetInput();

    Invalidate();
    screenMatrix.SetIdentity();
    scale = 1.0f;
    offsetX = 0.0f;
    offsetY = 0.0f;
    if (sx == 1.0f && sy == 1.0f) {
        leadingBar->SetVisible(false);
        trailingBar->SetVisible(false);
        if (input) {
            input->SetScale(1.0f);
            input->SetOffset(0.0f, 0.0f);
        }
        return;
    }

    float inputScale = 1.0f;
    auto makeBar = [this](int barWidth, int barHeight) {
        barSurface->Init(barWidth, barHeight, ISurface::PIXEL_BITS_24, 0);
        barSurface->Lock();
        barSurface->Clear();
        barSurface->Unlock();
        // A new size is new content: the bars place their picture again.
        leadingBar->SetSurface(barSurface);
        trailingBar->SetSurface(barSurface);
    };
    if ((!sideCut && sx < sy) || (sideCut && sx > sy)) {
        offsetY = (static_cast<float>(rh) - static_cast<float>(height) * sx) / 2.0f;
        screenMatrix.Translate(0.0f, offsetY);
        if (!sideCut) {
            makeBar(rw, static_cast<int>(std::floor(offsetY + 0.5f)));
            trailingBar->SetLeft(0);
            trailingBar->SetTop(rh - barSurface->GetHeight());
        }
        inputScale = static_cast<float>(width) / static_cast<float>(rw);
        scale = sx;
    } else if ((!sideCut && sy < sx) || (sideCut && sx < sy)) {
        offsetX = (static_cast<float>(rw) - static_cast<float>(width) * sy) / 2.0f;
        screenMatrix.Translate(offsetX, 0.0f);
        if (!sideCut) {
            makeBar(static_cast<int>(std::floor(offsetX + 0.5f)), rh);
            trailingBar->SetLeft(rw - barSurface->GetWidth());
            trailingBar->SetTop(0);
        }
        inputScale = static_cast<float>(height) / static_cast<float>(rh);
        scale = sy;
    } else {
        inputScale = static_cast<float>(height) / static_cast<float>(rh);
        scale = sy;
    }
    screenMatrix.Scale(scale, scale);

    const bool bars = !sideCut && sx != sy;
    leadingBar->SetVisible(bars);
    trailingBar->SetVisible(bars);
    if (bars && sidePicture) {
        TileSurface(*barSurface, *sidePicture);
    }
    if (input) {
        input->SetScale(inputScale);
        input->SetOffset(offsetX, offsetY);
    }
}

void CStage::OnResize()
{
    ++resizeCount;
    if (std::shared_ptr<CDxRenderer> device = DeviceRendererOf(*renderer)) {
        const int oldWidth = device->GetWidth(), oldHeight = device->GetHeight();
        device->ResetDisplay(window->GetHandle());
        if (transitionMode != TRANSITION_NONE) {
            screenDirty = true;
        }
        // A window system may give the device's window buffer its new size only at the swap after
        // the resize (Mesa's on X does): the frame after that one is the first shown whole.
        if (device->GetWidth() != oldWidth || device->GetHeight() != oldHeight) {
            clearFrames = std::max(clearFrames, 2);
        }
    }
    UpdateScreenFit();
    video->Layout();
}

void CStage::Update()
{
    ++updateCount;
    if (video->IsOpen()) {
        video->PollEnd();
    }
    if (transitionMode != TRANSITION_NONE) {
        return;
    }
    rootLayer->Update(screenMatrix, 255.0f);
    for (auto& [id, widget] : widgets) {
        widget->Update(screenMatrix, 255.0f);
    }
    messages->Update(screenMatrix);
}

bool CStage::TakeFrameChanged()
{
    // Everything is asked, so no change already drawn is left to cause another frame.
    bool changed = frameChanged || clearFrames > 0 || transitionMode != TRANSITION_NONE;
    frameChanged = false;
    // A lost device is asked again at each frame start until it is back, and then drawn whole.
    if (std::shared_ptr<CDxRenderer> device = DeviceRendererOf(*renderer); device && device->IsDeviceLost()) {
        changed = true;
    }
    // Lost window pixels, or a dialog or text field (child windows over the frame) that changed.
    changed = WindowSystem().TakeRepaint(window->GetHandle()) || changed;
    changed = rootLayer->TakeChanged() || changed;
    for (auto& [id, widget] : widgets) {
        changed = widget->TakeChanged() || changed;
    }
    changed = messages->TakeChanged() || changed;
    changed = leadingBar->TakeChanged() || changed;
    changed = trailingBar->TakeChanged() || changed;
    return changed;
}

void CStage::Render()
{
    if (video->IsOpen()) {
        video->Render();
        // The scene drawn after the movie starts from black, not from its last picture.
        clearFrames = std::max(clearFrames, 1);
        return;
    }
    if (!TakeFrameChanged() && !drawEveryFrame) {
        ++unchangedCount;
        return;
    }
    ++renderCount;
    renderer->RenderStart();
    // A frame shows the scene alone: where it draws over nothing, or blends over what is there,
    // the frame before must not show through.
    if (clearFrames > 0 || !SceneCoversScreen()) {
        renderer->Clear();
    }
    clearFrames = std::max(clearFrames - 1, 0);
    rootLayer->Draw(screenMatrix, 255.0f);
    if (transitionMode != TRANSITION_NONE) {
        DrawTransition();
    }
    for (auto& [id, widget] : widgets) {
        widget->Draw(screenMatrix, 255.0f);
    }
    // Message layers outside the scene are drawn above it.
    messages->Draw(screenMatrix);
    leadingBar->Draw(identityMatrix, 255.0f);
    trailingBar->Draw(identityMatrix, 255.0f);
    renderer->RenderEnd();
}

bool CStage::SceneCoversScreen() const
{
    // The first picture drawn hides every pixel when it is opaque, shown as it is over the whole
    // screen: the window pixels outside the screen are the bars' (or, with side cut, none).
    auto asItIs = [](const IDisplayObject& object) {
        return object.GetVisible() && object.GetAlpha() >= 255 && object.GetXScale() == 0x10000 &&
               object.GetYScale() == 0x10000 && object.GetRotate() == 0 && !object.GetReverseX() &&
               !object.GetReverseY() && object.GetLayerMode() == IDisplayObject::LAYERMODE_NORMAL;
    };
    if (!asItIs(*rootLayer) || rootLayer->GetLeft() != 0 || rootLayer->GetTop() != 0) {
        return false;
    }
    const CTalivenLayer::ChildMap& children = rootLayer->GetShownChildren();
    if (children.empty()) {
        return false;
    }
    const auto* first = dynamic_cast<const CProgressiveLayerSet*>(children.begin()->second.get());
    const ILayer* layer = first ? first->GetShownLayer() : nullptr;
    if (!layer || !asItIs(*layer) || layer->GetMaskSurface()) {
        return false;
    }
    const CRect& clip = layer->GetClip();
    const std::shared_ptr<ISurface> image = layer->GetSurface();
    const bool clipped = clip.GetWidth() != 0 && clip.GetHeight() != 0;
    return image && image->GetPixelBits() == ISurface::PIXEL_BITS_24 && !clipped && layer->GetLeft() <= 0 &&
           layer->GetTop() <= 0 && layer->GetLeft() + image->GetWidth() >= width &&
           layer->GetTop() + image->GetHeight() >= height;
}

void CStage::DrawTransition()
{
    if (screenDirty || rootLayer->IsNextPageChanged()) {
        screenDirty = false;
        std::shared_ptr<ISurface> snapshot = screenLayer->GetSurface();
        snapshot->Lock();
        snapshot->Fill(static_cast<int>(0xFF000000u));
        snapshot->Unlock();
        renderer->SetRenderTarget(snapshot.get());
        rootLayer->DrawNextPage(identityMatrix, 255.0f);
        renderer->SetRenderTarget(nullptr);
        MakeOpaque(*snapshot);
        // New content: a screen layer that keeps a scaled copy of the snapshot makes it again.
        screenLayer->SetSurface(snapshot);
    }
    if (transitionMode == TRANSITION_RULE && transitionMask) {
        screenLayer->SetMaskSurface(transitionMask);
        ComputeRuleMask(*transitionMask, *ruleSurface, threshold, vague);
    }
    screenLayer->Draw(screenMatrix, 255.0f);
}

void CStage::MakeOpaque(ISurface& surface)
{
    // Layers copied into the snapshot bring their own fourth bytes, which a masked software
    // layer reads as alpha even for a 24-bit image; the snapshot is opaque throughout.
    if (surface.GetBytesPerPixel() != 4) {
        return;
    }
    surface.Lock();
    for (int y = 0; y < surface.GetHeight(); ++y) {
        unsigned char* row = surface.GetRow(y);
        if (!row) {
            break;
        }
        for (int x = 0; x < surface.GetWidth(); ++x) {
            row[x * 4 + 3] = 255;
        }
    }
    surface.Unlock();
}

void CStage::ComputeRuleMask(ISurface& mask, ISurface& rule, int threshold, int vague)
{
    // The mask value depends only on the rule value: one table per frame, then a lookup per pixel.
    const long long lo = static_cast<long long>(threshold) - vague;
    const long long hi = static_cast<long long>(threshold) + vague;
    const float k = vague != 0 ? 256.0f / (2.0f * static_cast<float>(vague)) : 0.0f;
    unsigned char table[256];
    for (int r = 0; r < 256; ++r) {
        if (r <= lo) {
            table[r] = 255;
        } else if (r < hi) {
            const float value = std::floor(static_cast<float>(hi - r) * k);
            table[r] = static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f));
        } else {
            table[r] = 0;
        }
    }
    const int w = std::min(mask.GetWidth(), rule.GetWidth());
    const int h = std::min(mask.GetHeight(), rule.GetHeight());
    const bool wide = mask.GetPixelBits() != ISurface::PIXEL_BITS_8;
    const int step = mask.GetBytesPerPixel();
    if (rule.GetPixelBits() != ISurface::PIXEL_BITS_8) {
        return;
    }
    mask.Lock();
    rule.Lock();
    for (int y = 0; y < h; ++y) {
        unsigned char* out = mask.GetRow(y);
        const unsigned char* in = rule.GetRow(y);
        if (!out || !in) {
            break;
        }
        if (wide) {
            for (int x = 0; x < w; ++x) {
                out[x * step + 3] = table[in[x]];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                out[x] = table[in[x]];
            }
        }
    }
    rule.Unlock();
    mask.Unlock();
}

void CStage::EndTransition()
{
    if (transitionMode == TRANSITION_RULE) {
        screenLayer->SetMaskSurface(nullptr);
    }
    transitionMode = TRANSITION_NONE;
    screenDirty = true;
    // The last transition frame showed the blend, not the scene.
    Invalidate();
    rootLayer->Flip();
}

void CStage::CaptureFrame()
{
    renderer->CaptureScreen(captureSurface.get());
    // The crop of a later screenshot must match the fit this frame was drawn with.
    captureOffsetX = offsetX;
    captureOffsetY = offsetY;
}

bool CStage::SaveScreenshot(const std::string& name, int shotWidth, int shotHeight)
{
    if (captureSurface->GetWidth() < 1 || captureSurface->GetHeight() < 1) {
        return true;
    }
    // A screenshot name must stay inside the save folder; the empty name is the file ".png".
    if (!name.empty() && !CFileName::IsContained(name)) {
        return true;
    }
    CSurface shot;
    if (shot.Init(shotWidth, shotHeight, ISurface::PIXEL_BITS_24, 0)) {
        return true;
    }
    const float sourceWidth = static_cast<float>(captureSurface->GetWidth()) - 2.0f * captureOffsetX;
    const float sourceHeight = static_cast<float>(captureSurface->GetHeight()) - 2.0f * captureOffsetY;
    ScaleBilinear(captureOffsetX, captureOffsetY, sourceWidth, sourceHeight, 0.0f, 0.0f, shotWidth, shotHeight,
                  *captureSurface, shot);
    CMemoryBuffer buffer(102400);
    CPng png;
    if (png.EncodeNoText(shot, buffer, -1)) {
        return true;
    }

    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '\\');
    if (CFileName(file).GetExtension().empty()) {
        file += ".png";
    }
    std::string folder;
    CDynamicVariables::GetInstance()->TryGetString("SaveDataPath", folder);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    // Joined rather than entering the folder, so the process's working folder never moves.
    std::FILE* out = nullptr;
    if (CreateFileForWriting(CFileName(folder).Join(file), &out)) {
        return true;
    }
    const bool failed = std::fwrite(buffer.data, 1, static_cast<size_t>(buffer.size), out) !=
                        static_cast<size_t>(buffer.size);
    return std::fclose(out) != 0 || failed;
}

void CStage::DeleteLayers(const std::string& name, std::vector<std::string>* removed)
{
    CTalivenLayer::LayerMap gathered;
    rootLayer->CollectLayers(name, gathered);
    if (removed) {
        for (const auto& entry : gathered) {
            removed->push_back(entry.first);
        }
    }
    if (name.empty()) {
        // Every layer goes, as its names were reported.
        std::vector<std::string> tops;
        for (const auto& entry : rootLayer->GetNextChildren()) {
            tops.push_back(entry.first);
        }
        for (const std::string& top : tops) {
            rootLayer->SetChild(top, nullptr);
        }
        return;
    }
    rootLayer->SetChild(name, nullptr);
}

bool CStage::HasLayer(const std::string& id)
{
    std::shared_ptr<CTalivenLayer> layer;
    return !rootLayer->GetLayer(id, layer);
}

void CStage::ResetLayers()
{
    StopAllMessageLayerTweens();
    // A widget of the old game must not go on writing its variable.
    widgets.clear();
    Invalidate();
    DeleteLayers("", nullptr);
    rootLayer->Flip();
    messageLayers.clear();
    currentMessageLayer.clear();
    messages->Clear();
}

CLinkableTextRenderer& CStage::GetMessageRenderer()
{
    if (!messages->GetCurrent()) {
        SelectMessageLayer("", 0);
    }
    return *messages->GetCurrent();
}

void CStage::SelectMessageLayer(const std::string& name, int layered)
{
    if (layered != 0 && messages->Find(name)) {
        StopMessageLayerTweens(name);
    }
    messages->charset = charset;
    messages->SelectMessageLayer(name, layered);
    if (std::find(messageLayers.begin(), messageLayers.end(), name) == messageLayers.end()) {
        messageLayers.push_back(name);
    }
    currentMessageLayer = name;
}

void CStage::AddMessageLayerTween(const std::string& name, unsigned id)
{
    std::set<unsigned>& ids = messageLayerTweens[name];
    std::erase_if(ids, [](unsigned held) { return !IsTweenRegistered(held); });
    ids.insert(id);
}

bool CStage::FinishMessageLayerTweens(const std::string& name) { return EndMessageLayerTweens(name, FinishTween); }

void CStage::StopMessageLayerTweens(const std::string& name) { EndMessageLayerTweens(name, StopTween); }

void CStage::StopAllMessageLayerTweens()
{
    while (!messageLayerTweens.empty()) {
        StopMessageLayerTweens(messageLayerTweens.begin()->first);
    }
}

bool CStage::EndMessageLayerTweens(const std::string& name, void (*end)(unsigned))
{
    auto found = messageLayerTweens.find(name);
    if (found == messageLayerTweens.end()) {
        return false;
    }
    // An end action may start new tweens on the layer: they stay recorded.
    const std::set<unsigned> ids = std::move(found->second);
    messageLayerTweens.erase(found);
    for (unsigned id : ids) {
        end(id);
    }
    return true;
}

} // namespace taliven
