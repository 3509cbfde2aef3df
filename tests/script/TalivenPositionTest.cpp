/*
 * Moves the engine's caret through Jump, Call, Return, RunHandler and OnLayerEvent and checks the
 * position, the status, the call stack and the variable scopes after each step. The engine calls
 * return true on failure, so a plain ASSERT_FALSE marks a success. Most tests set caret fields by
 * hand and look at them straight after a call; a frame is run only where queued or scripted blocks
 * have to execute. The call stack and the scope stack are checked together, because a call grows
 * both and a return shrinks both.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class Position : public TalivenTest {
 protected:
  void SetUp() override {
    TalivenTest::SetUp();
    // A label takes no index of its own: the three stops are blocks 0, 1 and 2, and "second" names
    // block 1.
    files["main.iet"] = "[stop]\n*second\n[stop]\n[stop]\n";
    files["sub.iet"] = "*entry\n[stop]\n";
    ASSERT_FALSE(Boot());
  }
};

TEST_F(Position, JumpWithoutFileOrLabelRestartsTheFileAndDropsWaits) {
  // Index, wait time, queue and status all start with values that differ from the expected ones,
  // so a field the jump left alone would show.
  T().caret.index = 2;
  T().caret.waitUntil = 99;
  T().caret.queue.push_back(CScriptBlock("stop"));
  T().caret.SetStatus(CTaliven::STATUS_CLICK_WAIT);
  ASSERT_FALSE(T().Jump("", ""));
  EXPECT_EQ(T().caret.file, "main.iet");
  EXPECT_EQ(T().caret.index, 0);
  EXPECT_EQ(T().caret.waitUntil, 0u);
  EXPECT_TRUE(T().caret.queue.empty());
  EXPECT_EQ(Status(), CTaliven::STATUS_RUN);
  EXPECT_EQ(T().caret.previousStatus, CTaliven::STATUS_RUN);
}

TEST_F(Position, FailedJumpsAndCallsChangeNothing) {
  // Starting from 1 rather than 0 tells an untouched caret from one that was restarted.
  T().caret.index = 1;
  EXPECT_TRUE(T().Jump("", "nolabel"));
  EXPECT_TRUE(T().Jump("nofile", ""));
  // The file exists here and only the label is missing, so the call fails late; it must still
  // leave no stack entry and no scope behind.
  EXPECT_TRUE(T().Call("sub.iet", "nolabel"));
  EXPECT_EQ(T().caret.index, 1);
  EXPECT_TRUE(T().callStack.empty());
  EXPECT_EQ(T().variables->GetScopeCount(), 0u);
  EXPECT_TRUE(T().Return());  // an empty stack
}

TEST_F(Position, CallPushesCaretAndScopeAndReturnPopsBoth) {
  T().caret.index = 1;
  T().caret.SetStatus(CTaliven::STATUS_STOP);
  // The name is given without its extension, and the caret afterwards holds the full name.
  ASSERT_FALSE(T().Call("sub", "entry"));
  EXPECT_EQ(T().caret.file, "sub.iet");
  EXPECT_EQ(T().caret.index, 0);
  EXPECT_EQ(T().callStack.size(), 1u);
  ASSERT_EQ(T().variables->GetScopeCount(), 1u);
  // The scope hides the variable of the same name in the store itself: while the call lasts "x"
  // reads "local", and once Return drops the scope the other value shows through.
  T().variables->TopScope()->SetString("x", "local");
  T().variables->SetString("x", "global");
  EXPECT_EQ(Var("x"), "local");
  ASSERT_FALSE(T().Return());
  EXPECT_EQ(T().caret.file, "main.iet");
  EXPECT_EQ(T().caret.index, 1);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);  // the saved status comes back
  EXPECT_EQ(T().variables->GetScopeCount(), 0u);
  EXPECT_EQ(Var("x"), "global");
}

TEST_F(Position, EndlessRecursionStopsAtTheDepthLimitAndUnwinds) {
  // A call tag and a macro that call themselves for ever: the call past the limit fails with a
  // message, and every level then returns as after a failed call.
  const std::string tooDeep = T().Localize("呼び出しが深すぎるため実行できません（65536段まで）。");
  for (const char* recursion : {"[call label=deep]", "[deep]"}) {
    files["main.iet"] = std::string(recursion) + "\n[var name=out data=back]\n[stop]\n*deep\n" + recursion + "\n[return]\n";
    files["macro.iet"] = "*deep\n[deep]\n[return]\n";
    ASSERT_FALSE(Boot());
    Quiet(1);
    Frame(100);
    EXPECT_EQ(Var("out"), "back") << recursion;
    EXPECT_TRUE(T().callStack.empty());
    const std::string log = TakeLog();
    const size_t at = log.find(tooDeep);
    ASSERT_NE(at, std::string::npos) << recursion;
    // Just the innermost call fails. The levels above it return normally, so a second message
    // would mean that the failure had spread.
    EXPECT_EQ(log.find(tooDeep, at + 1), std::string::npos);
    // The message names the call that failed, indented by the full stack.
    const std::string file = std::string(recursion) == "[deep]" ? "macro.iet(2): [deep] " : "main.iet(5): [call] ";
    // Each level indents by two spaces, so the message starts after 2 * kMaxCallDepth blanks.
    EXPECT_EQ(log.substr(0, 2 * CTaliven::kMaxCallDepth), std::string(2 * CTaliven::kMaxCallDepth, ' '));
    EXPECT_EQ(log.substr(2 * CTaliven::kMaxCallDepth, file.size()), file);
  }
}

TEST_F(Position, HandlerOnlyRunIsACallOfItsOwn) {
  T().caret.index = 1;
  T().caret.SetStatus(CTaliven::STATUS_STOP);
  CScriptBlock event("setonclick");
  // With a handler but neither file nor label there is nowhere to go, so RunHandler pushes a call
  // whose caret has no file and just one queued block. The handler attribute becomes that block's
  // name, and name and data go along as its attributes.
  event.attributes["handler"] = "var";
  event.attributes["name"] = "t.clicked";
  event.attributes["data"] = "yes";
  ASSERT_FALSE(T().RunHandler(event));
  EXPECT_EQ(T().caret.file, "");
  ASSERT_EQ(T().caret.queue.size(), 1u);
  EXPECT_EQ(T().caret.queue[0].name, "var");
  EXPECT_EQ(T().caret.queue[0].line, 0);
  EXPECT_EQ(T().variables->GetScopeCount(), 1u);
  Frame(100);  // the handler runs, the empty caret returns, the stop goes on waiting
  EXPECT_EQ(Var("t.clicked"), "yes");
  EXPECT_EQ(T().caret.file, "main.iet");
  EXPECT_EQ(T().caret.index, 1);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_EQ(T().variables->GetScopeCount(), 0u);
}

TEST_F(Position, HandlerBlocksJumpCallOrFail) {
  // An event without handler, file or label has nothing to run and counts as a failure.
  EXPECT_TRUE(T().RunHandler(CScriptBlock()));
  CScriptBlock jump("setonclick");
  // A label without call=1 is a plain jump, so the stack stays empty.
  jump.attributes["label"] = "second";
  ASSERT_FALSE(T().RunHandler(jump));
  EXPECT_EQ(T().caret.index, 1);
  EXPECT_TRUE(T().callStack.empty());
  CScriptBlock call("setonclick");
  call.attributes["file"] = "sub.iet";
  // With call=1 the target is entered as a call, and the handler block is queued at the new
  // position with the event's attributes.
  call.attributes["call"] = "1";
  call.attributes["handler"] = "stop";
  ASSERT_FALSE(T().RunHandler(call));
  EXPECT_EQ(T().caret.file, "sub.iet");
  EXPECT_EQ(T().callStack.size(), 1u);
  ASSERT_EQ(T().caret.queue.size(), 1u);
  EXPECT_EQ(T().caret.queue[0].attributes.at("file"), "sub.iet");
  CScriptBlock broken("setonclick");
  broken.attributes["label"] = "nowhere";
  broken.attributes["handler"] = "stop";
  EXPECT_TRUE(T().RunHandler(broken));
  // The one entry is still the block queued by the call above.
  EXPECT_EQ(T().caret.queue.size(), 1u);  // no handler queued for a failed jump
}

TEST_F(Position, LayerEventsAreLimitedPerFrameAndHeldInModalStatuses) {
  CScriptBlock event("setonclick");
  event.attributes["handler"] = "stop";
  T().caret.SetStatus(CTaliven::STATUS_STOP);
  // No Frame comes between the events, so both clicks fall into the same frame.
  T().OnLayerEvent(0, false, event);
  T().OnLayerEvent(0, false, event);  // a second click in the frame is dropped
  EXPECT_EQ(T().callStack.size(), 1u);
  T().OnLayerEvent(0, true, event);  // penetration passes
  EXPECT_EQ(T().callStack.size(), 2u);
  T().caret.SetStatus(CTaliven::STATUS_HIDE);
  T().OnLayerEvent(2, false, event);
  EXPECT_EQ(T().deferredEvents.size(), 1u);
  EXPECT_EQ(T().callStack.size(), 2u);
  // Leaving the hidden status delivers the held event at once, without waiting for a frame, and
  // that adds the third call.
  T().ResumeStatus();
  EXPECT_TRUE(T().deferredEvents.empty());
  EXPECT_EQ(T().callStack.size(), 3u);
}

TEST_F(Position, RightClickDepthCountsCallsAndTheLastReturnLeaves) {
  files["rclick.iet"] = "[stop]\n*deeper\n[stop]\n*leave\n[return]\n";
  ASSERT_FALSE(T().Call("rclick.iet", ""));
  // The flag is set by hand after the first call, so depth 0 stands for the right-click scenario
  // itself and "deeper" is one call inside it.
  T().inRclick = true;
  T().rclickCallDepth = 0;
  ASSERT_FALSE(T().Call("", "deeper"));
  EXPECT_EQ(T().rclickCallDepth, 1);
  const int saves = T().saveData->systemSaves;
  ASSERT_FALSE(T().Return());
  EXPECT_TRUE(T().inRclick);
  EXPECT_EQ(T().rclickCallDepth, 0);
  // A return at depth 0 leaves the scenario and saves the system data once; the return before it
  // only brought the depth from 1 to 0.
  ASSERT_FALSE(T().Return());
  EXPECT_FALSE(T().inRclick);
  EXPECT_EQ(T().saveData->systemSaves, saves + 1);
}

}  // namespace
}  // namespace taliven::testing
