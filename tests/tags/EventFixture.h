#pragma once

#include "tests/script/TalivenFixture.h"

#include "GRAPHICS/TweenRegistry.h"
#include "text/CLinkableTextRenderer.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace taliven::testing {

constexpr int kEnterKey = 13;

// A booted interpreter playing a scenario (UTF-8) whose frames advance the tween registry first,
// as the main window's frame does, with the pointer and its left button driven over the fake
// window driver (the window's client area starts at the screen's origin).
class EventTest : public TalivenTest {
protected:
    void Play(const std::string& script)
    {
        settings.SetString("ini.Charset", "utf-8");
        files["main.iet"] = script;
        ASSERT_FALSE(Boot());
        Quiet(2);
        Step();
    }
    // One frame `ms` later than the last, with the pointer where it is and the keys held.
    void Step(std::uint32_t ms = 16, std::initializer_list<int> held = {})
    {
        now += ms;
        UpdateAllTweens(now);
        Frame(now, held);
    }
    void Point(int x, int y)
    {
        fake->cursorX = x;
        fake->cursorY = y;
    }
    // Press and release of the left button at the point.
    void Click(int x, int y)
    {
        Point(x, y);
        Step(16, {VK_LBUTTON});
        Step();
    }
    void Press(int key)
    {
        Step(16, {key});
        Step();
    }
    void Run(const std::string& name, std::map<std::string, std::string> attributes = {}, bool restoring = false)
    {
        RunTag(name, std::move(attributes), 7, restoring);
    }
    std::shared_ptr<CTalivenLayer> Layer(const std::string& id)
    {
        std::shared_ptr<CTalivenLayer> layer;
        T().stage->rootLayer->GetLayer(id, layer);
        return layer;
    }
    std::vector<std::string> RecordNames(const std::string& id)
    {
        std::vector<std::string> names;
        for (const CScriptBlock& block : T().saveData->layerRecords[id]) {
            names.push_back(block.name);
        }
        return names;
    }
    // What the log writes while `run` plays, taken from the console as debug mode 1 writes it: the
    // fixture's debugger log is emptied by every update after the stage has fired its events.
    std::string Logged(const std::function<void()>& run)
    {
        T().debugMode = 1;
        ::testing::internal::CaptureStdout();
        run();
        T().debugMode = 2;
        return ::testing::internal::GetCapturedStdout();
    }
    // Saves the game and loads it back at once.
    void SaveAndLoad(const std::string& name = "game.dat")
    {
        T().saveData->Save(name, false);
        ASSERT_EQ(T().saveData->Load(name), 0);
        Quiet(2);
    }

    std::uint32_t now = 1000;
};

} // namespace taliven::testing
