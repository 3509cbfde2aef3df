#include "script/CLua.h"
#include "script/CTalivenLuaHost.h"
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

// CLua over the real interpreter through its host adapter.
class LuaHostTest : public TalivenTest {
protected:
    void SetUp() override
    {
        TalivenTest::SetUp();
        files["main.iet"] = "[stop]\n[wait time=5]\n";
        ASSERT_FALSE(Boot());
        TakeLog();
        host = std::make_unique<CTalivenLuaHost>(T());
        lua = std::make_unique<CLua>(*host);
        Run("function grab(l) L = l end");
        ASSERT_FALSE(lua->CallHandler("grab")) << lua->lastError;
    }
    void TearDown() override
    {
        lua.reset();
        host.reset();
        TalivenTest::TearDown();
    }
    void Run(const std::string& code) { ASSERT_FALSE(lua->DoString(code)) << code << ": " << lua->lastError; }

    std::unique_ptr<CTalivenLuaHost> host;
    std::unique_ptr<CLua> lua;
};

TEST_F(LuaHostTest, MethodsReachTheInterpreter)
{
    Run("L:tag({'var', name = 't.x', data = '7'}) L:debug('hi')");
    EXPECT_EQ(Var("t.x"), "7");
    EXPECT_NE(TakeLog().find("Lua: hi"), std::string::npos);

    Run("VALUE = L:var('t.x * 2')");
    Run("assert(VALUE == '14', VALUE)");

    Run("L:enqueueTag({'print', text = 'x'})");
    ASSERT_FALSE(T().caret.queue.empty());
    EXPECT_EQ(T().caret.queue.back().name, "print");
    EXPECT_EQ(T().caret.queue.back().line, -1);

    Run("L:setEventHandler({onEnterFrame = 'frame', onClickWait = 'cw', onSave = 's', onLoad = 'l',\n"
        "  onClickWaitOut = 'o'})");
    EXPECT_EQ(T().onEnterFrameHook, "frame");
    EXPECT_EQ(T().onClickWaitInHook, "cw");
    EXPECT_EQ(T().onClickWaitOutHook, "o");
    EXPECT_EQ(T().onSaveHook, "s");
    EXPECT_EQ(T().onLoadHook, "l");

    Run("B = L:getScriptBlock({file = 'main.iet', index = 1}) assert(B.command == 'wait' and B.parameter.time == '5')");
    Run("S = L:getScriptStack() assert(S[0].file == 'main.iet' and S[1] == nil)");
    Run("L:setScriptStack({index = 1})");
    EXPECT_EQ(T().caret.index, 1);

    Run("local r = L:random() assert(r >= 0 and r <= 65535 and r % 1 == 0)");
    Run("assert(L:isDown(1) == false and type(L:getMousePoint().x) == 'number')");
    Run("L:setScriptStatus(99)");
    EXPECT_EQ(static_cast<int>(Status()), 99);
}

TEST_F(LuaHostTest, ResetFromLuaWaitsForTheNextUpdate)
{
    const size_t before = T().pendingCalls.size();
    Run("L:tag('reset')");
    EXPECT_EQ(T().pendingCalls.size(), before + 1);
    lua->lastError.clear();
    Run("L:include('no-such-file.lua')");
    // In the game's character set, Shift_JIS by default.
    EXPECT_EQ(lua->lastError, T().Localize("includeで対象のファイルが見つかりません"));
}

} // namespace
} // namespace taliven::testing
