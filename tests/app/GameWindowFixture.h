#pragma once
// A 640 x 480 game window on the fake window and IME drivers, with the manual clock, for the
// engine-drawn dialog box and text field.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/CGameWindow.h"
#include "platform/ime/FakeImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {

class GameWindowTest : public ::testing::Test {
protected:
    // The manual clock starts at `clockStart` milliseconds.
    explicit GameWindowTest(std::uint32_t clockStart) : clockStart(clockStart) {}
    void SetUp() override
    {
        fake = &InstallFakeWindowDriver();
        ime = &InstallFakeImeDriver();
        os::SetManualClock(true, clockStart);
        ASSERT_FALSE(game.Create(0, 0, 640, 480, 0, "Game", "", WS_POPUP, SW_SHOW, nullptr));
    }
    void TearDown() override
    {
        game.Destroy();
        os::SetManualClock(false);
        ShutdownImeSystem();
        ShutdownWindowSystem();
    }

    FakeWindowDriver* fake = nullptr;
    FakeImeDriver* ime = nullptr;
    CGameWindow game;

private:
    std::uint32_t clockStart;
};

} // namespace taliven
