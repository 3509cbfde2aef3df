#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "GRAPHICS/CStage.h"
#include "GRAPHICS/TweenRegistry.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "base/CPoint.h"
#include "GRAPHICS/CLayerFactory.h"
#include "GRAPHICS/CSurface.h"
#include "platform/window/FakeWindowDriver.h"
#include "platform/window/Window.h"

namespace taliven::testing {

// A graphics system on a fake window of the given client size, for a virtual screen set by the
// test before Make.
class StageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        stage.reset();
        DeleteAllTweens();
        DeleteInput();
        window.Destroy();
        CDynamicVariables::DestroyInstance();
        ShutdownWindowSystem();
    }
    void Make(int windowWidth, int windowHeight, int virtualWidth, int virtualHeight, bool sideCut = false)
    {
        FakeWindowDriver& fake = InstallFakeWindowDriver();
        fake.screenWidth = 4096;
        fake.screenHeight = 4096;
        ASSERT_FALSE(window.Create(0, 0, windowWidth, windowHeight, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr));
        InitInput(window.GetHandle());
        settings.SetInt("ini.Width", virtualWidth);
        settings.SetInt("ini.Height", virtualHeight);
        settings.SetBool("ini.SideCut", sideCut);
        stage = std::make_unique<CStage>(window);
    }
    // The back buffer the frames are drawn into (the render target between frames).
    ISurface& BackBuffer() { return *stage->renderer->GetRenderTarget(); }
    unsigned Pixel(ISurface& surface, int x, int y)
    {
        surface.Lock();
        const unsigned value = static_cast<unsigned>(surface.GetPixel(CPoint(x, y)));
        surface.Unlock();
        return value;
    }

    // A one-colour opaque layer of the given size set at id on the root's next page.
    std::shared_ptr<ILayer> PutLayer(const std::string& id, int width, int height, unsigned color, int left = 0, int top = 0)
    {
        auto surface = std::make_shared<CSurface>();
        surface->Init(width, height, ISurface::PIXEL_BITS_24, 0);
        surface->Lock();
        surface->Fill(static_cast<int>(color));
        surface->Unlock();
        std::shared_ptr<ILayer> layer = stage->layerFactory->Create();
        layer->SetSurface(surface);
        layer->SetLeft(left);
        layer->SetTop(top);
        stage->rootLayer->SetLayer(id, std::make_shared<CTalivenLayer>(stage->surfaceManager, layer));
        return layer;
    }
    void Frame()
    {
        stage->Update();
        stage->Render();
    }

    CGameWindow window;
    CDynamicVariables& settings = *CDynamicVariables::GetInstance();
    std::unique_ptr<CStage> stage;
};

} // namespace taliven::testing
