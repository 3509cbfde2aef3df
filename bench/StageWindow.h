#pragma once
// A game window on the window driver in use, its input, and a graphics system of the window's
// virtual size: what the stage benchmarks draw into.
#include <memory>

#include "GRAPHICS/CStage.h"
#include "app/CGameWindow.h"
#include "app/CInput.h"
#include "base/CDynamicVariables.h"
#include "platform/window/Window.h"

namespace taliven::bench {

struct StageWindow {
    StageWindow() = default;
    StageWindow(const StageWindow&) = delete;
    StageWindow& operator=(const StageWindow&) = delete;
    // Lets the stage, the input and the window go, and shuts the window system down.
    ~StageWindow()
    {
        stage.reset();
        DeleteInput();
        window.Destroy();
        CDynamicVariables::DestroyInstance();
        ShutdownWindowSystem();
    }
    // Once, after the window driver is chosen.
    void Open(int width, int height)
    {
        window.Create(0, 0, width, height, 0, "Taliven", "", WS_POPUP, SW_SHOW, nullptr);
        InitInput(window.GetHandle());
        CDynamicVariables::GetInstance()->SetInt("ini.Width", width);
        CDynamicVariables::GetInstance()->SetInt("ini.Height", height);
        stage = std::make_unique<CStage>(window);
    }
    void Frame()
    {
        stage->Update();
        stage->Render();
    }

    CGameWindow window;
    std::unique_ptr<CStage> stage;
};

} // namespace taliven::bench
