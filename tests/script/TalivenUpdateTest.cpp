/*
 * Drives the engine frame by frame: a test writes scripts, boots, passes times and held keys to
 * Frame, and then checks status, variables, log and saves. Within a frame, blocks run until one
 * waits, the script ends or a close request comes in; a later frame ends the wait by time, by a
 * key or by a skip or auto mode. A key acts when it goes down, so a second press needs a frame
 * without it in between. Some tests set engine fields or call ChangeStatus directly to reach a
 * state without a script.
 */
#include "tests/script/TalivenFixture.h"

#include "GRAPHICS/CStage.h"
#include "script/CBackLog.h"
#include "tests/support/Movies.h"

#include <sstream>

namespace taliven::testing {
namespace {

using Update = TalivenTest;

TEST_F(Update, ScriptWithoutWaitsRunsInOneFrameAndExitSavesForced) {
  files["main.iet"] = "[var name=a data=1]\n[var name=b data=2]\n";
  ASSERT_FALSE(Boot());
  // The file has no stop, so running past its last block ends the game within the same frame and
  // forces the system save.
  Frame(100);
  EXPECT_EQ(Status(), CTaliven::STATUS_EXIT);
  EXPECT_EQ(Var("b"), "2");
  EXPECT_EQ(T().saveData->forcedSystemSaves, 1);
  Frame(116);  // nothing more happens
  EXPECT_EQ(T().saveData->forcedSystemSaves, 1);
}

TEST_F(Update, ARunawayScenarioOrLuaLoopGivesWayToACloseRequest) {
  // Neither the jump loop nor the Lua loop ever waits; a queued close ends the frame.
  files["main.iet"] = "*top\n[jump label=top]\n";
  files["spin.iet"] =
      "[lua]function spin() while true do end end[/lua]\n"
      "[calllua function=spin]\n[var name=after data=1]\n[stop]\n";
  ASSERT_FALSE(Boot());
  // The close has to be queued before the frame starts, since nothing in the script itself would
  // ever end that frame.
  WindowSystem().Post(window.GetHandle(), WM_CLOSE, 0, 0);
  Frame(100);
  // The frame gave way, but the scenario did not end: it is still running and could go on in a
  // later frame.
  EXPECT_EQ(Status(), CTaliven::STATUS_RUN);
  EXPECT_EQ(T().caret.file, "main.iet");

  ASSERT_FALSE(T().Jump("spin.iet", ""));
  TakeLog();
  Frame(200);
  EXPECT_NE(TakeLog().find("closing: the Lua code was stopped"), std::string::npos);
  // Only the Lua code is cut off. The blocks after it still run in the same frame, up to the stop.
  EXPECT_EQ(Var("after"), "1");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  // The close stays queued for the main loop, which saves and ends.
  taliven::Message message;
  ASSERT_TRUE(WindowSystem().Peek(message));
  EXPECT_EQ(message.message, WM_CLOSE);
}

TEST_F(Update, MissingBootScriptFailsAndTheNextFrameEnds) {
  // No file was supplied at all, so the boot script cannot be found.
  EXPECT_TRUE(Boot());
  Frame(100);
  EXPECT_EQ(Status(), CTaliven::STATUS_EXIT);
}

TEST_F(Update, NegativeIndexCountsAsTheEndOfTheFile) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  // A negative index must not reach the block list; it ends the script just as running past the
  // last block does.
  T().caret.index = -5;
  Frame(100);
  EXPECT_EQ(Status(), CTaliven::STATUS_EXIT);
  EXPECT_EQ(T().scripts.size(), 1u);
}

TEST_F(Update, ClickWaitFirstCompletesTheTextThenGoesOn) {
  // The text fades in over a second; the registry is not advanced here, so only a click ends it.
  files["main.iet"] = "[scetween type=in mode=add param=alpha diff=-255 time=1000][print data=abc][@]\n"
                      "[var name=after data=1]\n[stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  ASSERT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  ASSERT_FALSE(T().stage->GetMessageRenderer().IsRevealDone());
  Frame(116, {VK_RETURN});
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  // The press that completes the text sets this variable, although the wait itself goes on.
  EXPECT_EQ(Var("s.clickskip"), "1");
  EXPECT_TRUE(T().stage->GetMessageRenderer().IsRevealDone());
  Frame(132, {VK_RETURN});  // still held: no new press
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  // The key is released here, so the next frame sees a new press, and this one ends the wait.
  Idle(148);
  Frame(164, {VK_RETURN});
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_EQ(Var("after"), "1");
}

TEST_F(Update, TimedWaitEndsStrictlyAfterItsTimeAcrossTheWrap) {
  files["main.iet"] = "[wait time=100]\n[var name=after data=1]\n[stop]\n";
  // The second start is 64 ms before the 32-bit clock wraps. The wait then ends at 36, while the
  // frame at start + 50 still has a value near the top of the range. Comparing the two numbers
  // directly would end the wait at that frame, so the check has to work on their difference.
  for (std::uint32_t start : {1000u, 0xFFFFFFC0u}) {
    ASSERT_FALSE(Boot());
    Frame(start);
    ASSERT_EQ(Status(), CTaliven::STATUS_WAIT);
    Frame(start + 50, {VK_RETURN});  // keys do not cut a plain wait
    Frame(start + 100);
    EXPECT_EQ(Status(), CTaliven::STATUS_WAIT) << start;
    // At start + 100 the wait still holds; one millisecond more ends it.
    Frame(start + 101);
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << start;
    EXPECT_EQ(Var("after"), "1");
  }
}

TEST_F(Update, AutoModeAdvancesByTimerAndTheStopKeyOnlyStopsIt) {
  files["main.iet"] = "[@]\n[@]\n[var name=after data=1]\n[stop]\n";
  ASSERT_FALSE(Boot());
  T().variables->SetInt("s.automodewait", 200);
  T().SetAutoMode(true, true);
  EXPECT_EQ(Var("s.status.automode"), "1");
  Frame(100);  // the click wait is entered; its checks start next frame
  Frame(116);
  // The timer starts in this frame, not in the one that entered the wait: 116 + 200 = 316. The
  // wait ends only after that time, so the next frame is at 317.
  EXPECT_EQ(T().caret.waitUntil, 316u);
  Frame(317);
  // The caret already points past the block it waits on: the second click wait is block 1, so the
  // index is 2.
  EXPECT_EQ(T().caret.index, 2);  // the second click wait
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  Frame(320, {VK_RETURN});
  EXPECT_FALSE(T().autoMode);
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);  // the press did not advance
  // Turning the mode off also clears its timer, or the wait would still end by itself later.
  EXPECT_EQ(T().caret.waitUntil, 0u);
  // The press that stopped auto mode is used up; after this release a new one advances the text as
  // usual.
  Idle(340);
  Frame(360, {VK_RETURN});
  EXPECT_EQ(Var("after"), "1");
}

TEST_F(Update, AutoModeWaitsForItsSyncSoundEffects) {
  files["main.iet"] = "[@]\n[var name=after data=1]\n[stop]\n";
  ASSERT_FALSE(Boot());
  UseFakeSoundDevice();
  T().variables->SetInt("s.automodewait", 10);
  T().syncSe = {"voice"};
  T().SetAutoMode(true, true);
  Frame(100);
  // Auto mode gets from the name in syncSe to the playing sound through seIds, so the handle has
  // to be stored under the same name.
  T().seIds["voice"] = static_cast<int>(T().seManager->Play(WriteSound("voice.wav"), true, false, 1000));
  ASSERT_EQ(T().seManager->IsPlaying(T().seIds["voice"]), 1);
  Frame(200);
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  device->Skip(8000);  // the voice has played out
  // With a wait of only 10 ms, nothing but the voice was left to hold the text, and this frame
  // goes on.
  Frame(216);
  EXPECT_EQ(Var("after"), "1");
}

TEST_F(Update, CommandSkipPassesReadBlocksAndStopsAtTheFirstUnreadOne) {
  files["main.iet"] = "[@]\n[@]\n[@]\n[stop]\n";
  ASSERT_FALSE(Boot());
  // Blocks 0 and 1 count as read and block 2 does not, so skipping passes two click waits and ends
  // at the third.
  T().readBlocks["main.iet"] = {0, 1};
  T().SetCommandSkip(true, false);
  const int saves = T().saveData->systemSaves;
  // Four frames leave room for more than the three waits, so a caret still standing at the third
  // was really held there.
  for (std::uint32_t now : {100u, 116u, 132u, 148u}) Frame(now);
  EXPECT_FALSE(T().commandSkip);
  EXPECT_EQ(Var("s.status.commandskip"), "0");
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_EQ(T().caret.index, 3);  // the third click wait holds: skipping ended before it
  EXPECT_EQ(Var("s.status.alreadyread"), "0");
  // Passing a wait while skipping saves nothing; otherwise the count would have grown by three.
  EXPECT_EQ(T().saveData->systemSaves, saves + 1);  // only the wait entered without skipping saved
  // The block that ended the skipping is marked as read in its turn, so a later pass can skip it.
  EXPECT_EQ(T().readBlocks["main.iet"].count(2), 1u);
}

TEST_F(Update, TheOutOfSkipEventRunsOnceAfterTheUnreadBlockThatStoppedSkipping) {
  // The unread block runs first, where skipping stopped; then the event's own blocks; then what
  // follows the block, unless the event jumped away.
  const std::pair<const char*, const char*> cases[] = {
      {"call=1 label=called", "A out1 out2 B"},
      {"label=jumped", "A out1 out2"},
      {"handler=debugprint data=H", "A H B"},
  };
  for (const auto& [action, printed] : cases) {
    files["main.iet"] = std::string("[setoncommandskipout ") + action +
                        "]\n[exec command=skip]\n[debugprint data=A]\n[debugprint data=B]\n[stop]\n"
                        "*called\n[debugprint data=out1]\n[debugprint data=out2]\n[return]\n"
                        "*jumped\n[debugprint data=out1]\n[debugprint data=out2]\n[stop]\n";
    ASSERT_FALSE(Boot());
    Quiet(0);
    Frame(100);
    std::string words;
    std::istringstream lines(TakeLog());
    for (std::string line; std::getline(lines, line);) {
      // Only the last word of each log line is kept, so the words come out in the order the blocks
      // ran. A line without a space is kept whole, because npos + 1 is 0.
      words += (words.empty() ? "" : " ") + line.substr(line.rfind(' ') + 1);
    }
    EXPECT_EQ(words, printed) << action;
    EXPECT_FALSE(T().commandSkip) << action;
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP) << action;
    // Whichever way the event ran, no call may remain: the called label and the bare handler have
    // returned, and the jump made no call.
    EXPECT_TRUE(T().callStack.empty()) << action;
  }
}

TEST_F(Update, EnteringWaitsSavesUnlessSkippingAndNothingChangesWhileRestoring) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  T().autosaveMode = 2;
  T().ChangeStatus(CTaliven::STATUS_CLICK_WAIT);
  EXPECT_EQ(T().saveData->systemSaves, 1);
  // With this autosave mode, entering a click wait writes the autosave as well as the system data.
  EXPECT_EQ(T().saveData->saves, std::vector<std::string>{"autosave.dat"});
  // While skipping, waits follow each other quickly, so entering one writes nothing and the count
  // stays at 1.
  T().controlSkip = true;
  T().ChangeStatus(CTaliven::STATUS_STOP);
  EXPECT_EQ(T().saveData->systemSaves, 1);
  // SetStatus writes the status directly. From then on ChangeStatus is ignored, so neither the
  // restore status nor the status remembered before it is lost.
  T().caret.SetStatus(CTaliven::STATUS_RESTORE);
  T().ChangeStatus(CTaliven::STATUS_RUN);
  EXPECT_EQ(Status(), CTaliven::STATUS_RESTORE);
  EXPECT_EQ(T().caret.previousStatus, CTaliven::STATUS_STOP);
}

TEST_F(Update, RightClickScenarioIsEnteredAndLeftFromAnyDepth) {
  files["main.iet"] = "[stop]\n";
  // The menu waits a moment, as menus do, so the press that opened it does not also leave it.
  files["rclick.iet"] = "[call label=menu]\n*menu\n[wait time=1]\n[stop]\n*leave\n[var name=left data=1]\n[return]\n";
  ASSERT_FALSE(Boot());
  T().rclickAllowed = true;
  Frame(100);
  Frame(116, {VK_ESCAPE});
  EXPECT_TRUE(T().inRclick);
  EXPECT_EQ(T().rclickCallDepth, 1);
  // One entry is the return to main.iet, the other the scenario's own call of the menu.
  EXPECT_EQ(T().callStack.size(), 2u);
  Frame(132, {VK_ESCAPE});  // still held
  Idle(148);
  // The second press goes to the "leave" label. Its single return has to drop both entries, not
  // just the inner call, so the player lands back on the stop in main.iet.
  Frame(164, {VK_ESCAPE});
  EXPECT_EQ(Var("left"), "1");
  EXPECT_FALSE(T().inRclick);
  EXPECT_TRUE(T().callStack.empty());
  EXPECT_EQ(T().caret.file, "main.iet");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(Update, MissingRightClickScenarioIsReportedOnceAFrame) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  T().rclickAllowed = true;
  Frame(100);
  TakeLog();
  Frame(116, {VK_ESCAPE});  // returns instead of looping on the held key
  EXPECT_FALSE(T().inRclick);
  EXPECT_TRUE(T().callStack.empty());
  // Comparing the whole log, not just searching it, also proves that the message came only once.
  EXPECT_EQ(TakeLog(), T().Localize("main.iet(0): [rclick file=\"rclick.iet\" label=\"\"] 指定された場所は見つかりません。") +
                           "\n");
  // The request flag opens the scenario without a key, and this time the file exists.
  T().rclickRequested = true;
  files["rclick.iet"] = "[stop]\n";  // no "leave" label
  Frame(132);
  ASSERT_TRUE(T().inRclick);
  // Inside the scenario a further request looks for the "leave" label, so the failure reported now
  // names that label.
  T().rclickRequested = true;
  Frame(148);
  EXPECT_NE(TakeLog().find("label=\"leave\""), std::string::npos);
}

TEST_F(Update, HideRunsItsEventsAndTheShowKeyResumes) {
  // The hide list leaves its tweens running (the registry is not advanced); showing ends them.
  files["main.iet"] = "[scetween type=hide mode=add param=alpha diff=-255 time=1000][print data=abc][stop]\n";
  ASSERT_FALSE(Boot());
  T().hideAllowed = true;
  // The event has only a handler, so entering the hidden status queues a var block that sets
  // t.hidden.
  T().hideInEvent = CScriptBlock("setonhidein", "handler", "var");
  T().hideInEvent.attributes["name"] = "t.hidden";
  T().hideInEvent.attributes["data"] = "in";
  Frame(100);
  Frame(116, {VK_SPACE});
  EXPECT_FALSE(T().stage->GetMessageRenderer().IsRevealDone());
  ASSERT_EQ(T().callStack.size(), 1u);  // the handler runs as a call made from the hidden state
  EXPECT_EQ(T().callStack.back().GetStatus(), CTaliven::STATUS_HIDE);
  // The handler runs and its empty caret returns; the saved status brings the hidden state back
  // instead of showing the text.
  Frame(132);
  EXPECT_EQ(Var("t.hidden"), "in");
  EXPECT_EQ(Status(), CTaliven::STATUS_HIDE);
  // The press leaves the hidden state for the stop from before it, and the tweens still running
  // are finished so that the text is complete.
  Frame(148, {VK_RETURN});
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_TRUE(T().stage->GetMessageRenderer().IsRevealDone());
}

TEST_F(Update, TheBacklogShowsItsPagesOnTheBacklogLayer) {
  // The page break moves "one" into the backlog as its only page, while "two" is still on screen
  // and not yet part of it.
  files["main.iet"] = "[backlog allow=1][print data=one][rp][print data=two][stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  ASSERT_EQ(T().backLog->GetPages().size(), 1u);
  T().backlogRequested = true;
  Frame(116);
  ASSERT_EQ(Status(), CTaliven::STATUS_BACKLOG);
  CLinkableTextRenderer* backlog = T().stage->GetMessageLayers().Find("backlog");
  ASSERT_NE(backlog, nullptr);
  EXPECT_EQ(backlog->GetCharCount(), 3);
  EXPECT_EQ(T().stage->GetMessageRenderer().GetCharCount(), 3);  // "two" stays on the current layer
  // Both texts have three characters, so the counts alone cannot tell the layers apart; the
  // addresses can.
  EXPECT_NE(backlog, &T().stage->GetMessageRenderer());
}

TEST_F(Update, ModalStatusesEndOnTheirOwnSignals) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  // No movie, request or dialog was started in this test. The video and HTTP statuses find nothing
  // to wait for and end in the next frame, whereas the dialog status ignores keys and ends only
  // through OnDialogResult.
  T().ChangeStatus(CTaliven::STATUS_VIDEO);
  Frame(116);  // the video is not open
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  T().ChangeStatus(CTaliven::STATUS_HTTP);
  Frame(132);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  T().ChangeStatus(CTaliven::STATUS_DIALOG);
  Frame(148, {VK_RETURN});
  EXPECT_EQ(Status(), CTaliven::STATUS_DIALOG);
  T().dialogVarName = "t.button";
  T().dialogTextFieldVar = "t.text";
  // The limit counts characters, not bytes: of the eight bytes passed below, three two-byte
  // characters, that is six bytes, are kept.
  T().dialogTextFieldSize = 3;
  T().OnDialogResult(1, "\x82\xa0\x82\xa2\x82\xa4\x82\xa6");
  EXPECT_EQ(Var("t.button"), "1");
  EXPECT_EQ(Var("t.text"), "\x82\xa0\x82\xa2\x82\xa4");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(Update, NoModalStatusIsItsOwnPreviousStatus) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  using S = CTaliven::STATUS;
  // Entering a status twice keeps the one before it; going back from a status entered inside
  // another leaves a status that a further going back still leaves.
  T().ChangeStatus(S::STATUS_HTTP);
  // If the second entry recorded the status again, HTTP would become its own previous status and
  // resuming could never leave it.
  T().ChangeStatus(S::STATUS_HTTP);
  EXPECT_EQ(T().caret.previousStatus, S::STATUS_STOP);
  T().ChangeStatus(S::STATUS_DIALOG);
  // The dialog was entered from HTTP, so this goes back to HTTP. The remembered status must then
  // be something else, or the next resume would stay where it is.
  T().ResumeStatus();
  EXPECT_EQ(Status(), S::STATUS_HTTP);
  EXPECT_NE(T().caret.previousStatus, S::STATUS_HTTP);
  T().ResumeStatus();
  EXPECT_NE(Status(), S::STATUS_HTTP);
}

TEST_F(Update, KeyEventsAndDirectionChangesRunTheirHandlers) {
  files["main.iet"] = "[stop]\n*pressed\n[var name=t.key data=\"$t.key + 1\"]\n[stop]\n";
  ASSERT_FALSE(Boot());
  T().keyEvents[65] = CScriptBlock("setonpush", "label", "pressed");
  T().keyEvents[66] = CScriptBlock("setonpush", "label", "nowhere");
  Frame(100);
  Frame(116, {66});  // a handler whose jump fails is passed over
  // The stop was block 0, so the waiting caret stands at 1, which is also where "pressed" begins.
  // The variable, not the index, shows whether the label ran.
  EXPECT_EQ(T().caret.index, 1);
  Frame(132, {65, 66});
  EXPECT_EQ(Var("t.key"), "");  // the frame ends with the jump; the label runs next frame
  EXPECT_EQ(T().caret.index, 1);
  Frame(148);
  EXPECT_EQ(Var("t.key"), "1");
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);

  T().dirChangeEvent = CScriptBlock("setondirchg", "label", "pressed");
  // The direction is changed in the engine field; the next frame notices the difference, updates
  // both status variables and runs the event.
  T().screenDirection = 2;
  Frame(164);
  EXPECT_EQ(Var("t.key"), "2");  // a direction change moves on within the frame
  EXPECT_EQ(Var("s.status.screendirection"), "2");
  EXPECT_EQ(Var("s.status.screendirectionprevious"), "0");
  // The direction is the same as in the frame before, so the event does not run a second time.
  Frame(180);
  EXPECT_EQ(Var("t.key"), "2");
}

TEST_F(Update, AKeyHandlerMayRemoveItsOwnKeyWhileItStarts) {
  // The file the handler jumps to removes the key and binds another one as it loads.
  files["main.iet"] = "[lua]function keep(lua) ENGINE = lua end[/lua][calllua function=keep]"
                      "[setonpush key=65 file=k.iet handler=debugprint data=first][stop]\n";
  files["k.iet"] = "[lua]ENGINE:tag({'delonpush', key = 65})"
                   "ENGINE:tag({'setonpush', key = 66, handler = 'debugprint', data = 'second'})[/lua][stop]\n";
  ASSERT_FALSE(Boot());
  Quiet(0);
  Frame(100);
  // While this press is handled, the entry for key 65 is erased from keyEvents. The handler block
  // still has to be queued and print "first", so it must not depend on that entry once the jump
  // has started.
  Frame(116, {65});
  Frame(132);
  const std::string log = TakeLog();
  EXPECT_NE(log.find("debugprint first"), std::string::npos) << log;
  // Key 66 is bound by now but was not pressed, so its handler must stay silent.
  EXPECT_EQ(log.find("second"), std::string::npos) << log;
  EXPECT_EQ(T().caret.file, "k.iet");
  EXPECT_EQ(T().keyEvents.count(65), 0u);
  EXPECT_EQ(T().keyEvents.count(66), 1u);
}

TEST_F(Update, SkippingCutsTransitionsAndVideos) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  Frame(100);
  T().ChangeStatus(CTaliven::STATUS_SKIPPABLE_WAIT);
  Frame(116);
  EXPECT_EQ(Status(), CTaliven::STATUS_SKIPPABLE_WAIT);
  // Without skipping, the frame before left the wait alone; with it, the same wait ends and counts
  // as skipped by a click.
  T().controlSkip = true;
  Frame(132, {17});
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_EQ(Var("s.clickskip"), "1");
  // Cleared so that the check at the end shows the video's own skip and not the one above.
  T().variables->SetInt("s.clickskip", 0);
  // A movie without sound on a clock that stands still plays until it is closed.
  MovieFolder movies;
  const std::string movie = movies.Coloured("still.mp4", "32x32", 0.5, false);
  ASSERT_FALSE(movie.empty());
  video::Options options;
  // Time never advances for this movie, so it cannot end by itself, and only the cancel key
  // explains the change of status.
  options.clock = [] { return int64_t(0); };
  options.synchronous = true;
  T().stage->video->SetOptions(options);
  ASSERT_FALSE(T().stage->video->Play(os::EnginePathOf(movie)));
  T().videoSkipMode = 2;
  T().ChangeStatus(CTaliven::STATUS_VIDEO);
  Frame(148, {17});
  EXPECT_EQ(Status(), CTaliven::STATUS_VIDEO);  // mode 2 takes only the cancel key
  Frame(164, {17, VK_ESCAPE});
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_FALSE(T().stage->video->IsOpen());
  EXPECT_EQ(Var("s.clickskip"), "1");
}

TEST_F(Update, DebugReloadKeyWorksOnlyInDebugMode) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  T().debugMode = 0;
  Frame(100);
  Frame(116, {VK_F5});
  EXPECT_TRUE(fake->boxes.empty());
  Quiet();
  // F5 has to be released first, or the next frame would see no new press.
  Idle(132);
  Frame(148, {VK_F5});
  ASSERT_EQ(fake->boxes.size(), 1u);
  EXPECT_EQ(fake->boxes[0].owner, window.GetHandle());
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
}

TEST_F(Update, BootDropsScopesAndHandlersBeforeSwitchingModesOff) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  T().SetAutoMode(true, true);
  // Switching auto mode off would run this event. Boot has to drop it before it resets the modes,
  // or a handler of the old game would be queued in the new one.
  T().automodeOutEvent = CScriptBlock("setonautomodeout", "handler", "var");
  // The scope is pushed without a call, so it has no return that would remove it; Boot must clear
  // the scopes itself.
  T().variables->PushScope();
  T().SetCommandSkip(true, true);
  ASSERT_FALSE(T().Boot());
  EXPECT_FALSE(T().autoMode);
  EXPECT_TRUE(T().caret.queue.empty());  // the old game's handler did not run
  EXPECT_TRUE(T().callStack.empty());
  EXPECT_EQ(T().variables->GetScopeCount(), 0u);
  // Command skip outlives the boot while auto mode does not, and the status variables have to be
  // written again to agree with both.
  EXPECT_TRUE(T().commandSkip);
  EXPECT_EQ(Var("s.status.commandskip"), "1");  // the mirror follows the mode
  EXPECT_EQ(Var("s.status.automode"), "0");
  EXPECT_EQ(Var("s.bgmvol"), "1000");
  EXPECT_EQ(T().stage->messageLayers, (std::vector<std::string>{"backlog", ""}));
  EXPECT_EQ(T().saveData->loads.back(), "system.dat");
}

TEST_F(Update, CharsetFollowsIniCharset) {
  files["main.iet"] = "[stop]\n";
  // The case of the letters does not matter but the hyphen does: "utf-8" selects kind 2, while
  // "utf8" falls back to 0 like other names.
  const std::pair<const char*, int> cases[] = {{"UTF-8", 2}, {"utf-8", 2}, {"utf8", 0}, {"Shift_JIS", 0}};
  for (const auto& [value, kind] : cases) {
    settings.SetString("ini.Charset", value);
    ASSERT_FALSE(Boot());
    EXPECT_EQ(T().charset, kind) << value;
    // The stage and the variable store hold their own copy of the kind, and all three must agree.
    EXPECT_EQ(T().stage->charset, kind);
    EXPECT_EQ(T().variables->GetCharsetKind(), kind);
  }
}

TEST_F(Update, VolumesFollowTheirVariablesAndEndedEffectsAreForgotten) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  UseFakeSoundDevice();
  T().variables->SetInt("s.bgmvol", 400);
  const std::string sound = WriteSound("se.wav");
  const uint32_t playing = T().seManager->Play(sound, true, true, 1000);
  const uint32_t ended = T().seManager->Play(sound, true, false, 1000);
  T().seIds["a"] = static_cast<int>(playing);
  T().seIds["b"] = static_cast<int>(ended);
  // The sound is gone from the manager while seIds still lists it; the next frame has to find that
  // out and drop the entry.
  T().seManager->Remove(ended);
  T().variables->SetInt("s.segain.a", 500);
  Frame(100);
  EXPECT_EQ(T().musicManager->GetMasterVolume(), 400);
  EXPECT_EQ(T().seManager->GetVolume(playing), 500);
  EXPECT_EQ(T().seIds.count("b"), 0u);
  EXPECT_EQ(T().seIds.count("a"), 1u);
  // A running fade keeps the effect's volume to itself.
  T().seTweens["a"] = RegisterTween(new TTween<int>([](int) {}, 0, 1, 10000, 0));
  T().variables->SetInt("s.segain.a", 300);
  Frame(116);
  EXPECT_EQ(T().seManager->GetVolume(playing), 500);
  T().StopSoundEffect("a");
  EXPECT_TRUE(T().seIds.empty());
  EXPECT_EQ(T().seManager->IsPlaying(playing), 0);
  T().StopSoundEffect("a");  // an unknown id does nothing
}

TEST_F(Update, SaveOnExitWritesTheAutosaveOnlyWhenEnabled) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  T().SaveOnExit();
  EXPECT_TRUE(T().saveData->saves.empty());
  // The system data is saved on exit in either case; only the game autosave depends on the mode,
  // which is why this count reaches 2 below.
  EXPECT_EQ(T().saveData->forcedSystemSaves, 1);
  T().autosaveMode = 1;
  T().SaveOnExit();
  EXPECT_EQ(T().saveData->saves, std::vector<std::string>{"autosave.dat"});
  EXPECT_TRUE(T().saveData->lastSaveHadBacklog);
  EXPECT_EQ(T().saveData->forcedSystemSaves, 2);
}

}  // namespace
}  // namespace taliven::testing
