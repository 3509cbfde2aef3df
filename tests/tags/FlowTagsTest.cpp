/*
 * Runs short scripts on a booted interpreter and checks how control moves from block to block:
 * branches, loops, jumps, calls, waits, stops and resets. Many tests go through Run, which boots a
 * script, gives it one frame at time 1000 and hands back the variable out. The others boot by
 * hand, to change the interpreter between the boot and the first frame or to dispatch a single
 * block without a frame. Time moves only by the value passed to the next Frame, so a wait begun at
 * 1000 is judged by the times that follow.
 */
#include "tests/script/TalivenFixture.h"

namespace taliven::testing {
namespace {

class FlowTags : public TalivenTest {
 protected:
  // Runs a main script until it stops or ends; the result is the variable "out".
  std::string Run(const std::string& script) {
    files["main.iet"] = script;
    // Boot answers true on failure, hence the negated check. It also starts the variables afresh,
    // so an out left by an earlier Run cannot pass for the result of this one.
    EXPECT_FALSE(Boot());
    Frame(1000);
    return Var("out");
  }
};

TEST_F(FlowTags, BranchesFollowTheNumberTheEstimateStartsWith) {
  // Text without a leading number counts as 0 and so as false. A number followed by other text
  // keeps its value, so 12px is true, and a leading space or a minus sign does not hide a number
  // other than 0.
  const std::pair<const char*, const char*> cases[] = {{"abc", "false"}, {"2", "true"}, {"0", "false"},
                                                       {"", "false"},    {"12px", "true"}, {" -1", "true"}};
  for (const auto& [estimate, expected] : cases) {
    EXPECT_EQ(Run(std::string("[if estimate=\"") + estimate +
                  "\"][var name=out data=true][else][var name=out data=false][/if][stop]"),
              expected)
        << estimate;
  }
  // With n at 2 the first condition fails and the second holds. The else branch comes last and
  // would overwrite out with other if it ran after a branch already taken.
  EXPECT_EQ(Run("[var name=n data=2][if estimate=\"$n == 1\"][var name=out data=one]"
                "[elseif estimate=\"$n == 2\"][var name=out data=two][else][var name=out data=other][/if][stop]"),
            "two");
}

TEST_F(FlowTags, LoopRunsWhileItsConditionHolds) {
  // The condition is tested before each pass: i is appended as 0, 1, 2 and 3, and at 4 the body is
  // skipped. The bare i inside the expression is read as the variable, not as the letter.
  EXPECT_EQ(Run("[var name=i data=0][var name=out data=x][loop estimate=\"$i < 4\"]"
                "[var name=out data=\"$out + i\"][var name=i data=\"$i + 1\"][/loop][stop]"),
            "x0123");
}

TEST_F(FlowTags, GotoTargetsOutsideTheFileAreRefused) {
  files["main.iet"] = "[stop]\n[stop]\n";
  ASSERT_FALSE(Boot());
  // The file has two blocks, so 0 to 2 are the places to go. The targets lie just below and just
  // above that range, and the last is too large for a 32-bit int, so it must not wrap round to a
  // valid index.
  for (const char* target : {"-1", "3", "99999999999"}) {
    T().caret.index = 1;
    // A hex escape in C++ takes in every hex digit that follows. These two end after 0B only
    // because g and i are not hex digits; a name starting with a to f would need the literal
    // split.
    T().Dispatch(CScriptBlock("tag", "data", std::string("\x0Bgoto,\x0Bindex,") + target), false);
    EXPECT_EQ(T().caret.index, 1) << target;
  }
  T().Dispatch(CScriptBlock("tag", "data", "\x0Bgoto,\x0Bindex,2"), false);
  EXPECT_EQ(T().caret.index, 2);  // the end of the file is a place to go
}

TEST_F(FlowTags, TagRunsTheTagWrittenInItsData) {
  files["main.iet"] = "[stop]\n";
  ASSERT_FALSE(Boot());
  TakeLog();
  // The script text is a backslash and a comma, which keeps the comma inside the value instead of
  // starting another part.
  T().Dispatch(CScriptBlock("tag", "data", "var,name,out,data,a\\,b"), false);
  EXPECT_EQ(Var("out"), "a,b");
  // The attribute name has no value after it, so the list cannot be paired up and the tag is
  // reported instead of run.
  T().Dispatch(CScriptBlock("tag", "data", "var,name"), false);
  EXPECT_NE(TakeLog().find(T().Localize("パラメータが不正です。")), std::string::npos);
  T().variables->SetInt("v", 7);
  T().Dispatch(CScriptBlock("tag", "data", "var,name,out,data,$v"), false);
  EXPECT_EQ(Var("out"), "7");  // the built tag is dispatched like any other
}

TEST_F(FlowTags, TagsRunningTagsNestOnlySoDeepAndTheScriptGoesOn) {
  // The tag tag running itself, and Lua's tag running a calllua of the same function: both nest on
  // the machine stack.
  files["main.iet"] =
      "[lua]function again(lua) lua:tag({'calllua', ['function'] = 'again'}) end[/lua]\n"
      "[var name=t.x data=\"tag,data,$t.x\"]\n[tag data=\"$t.x\"]\n[var name=out data=after]\n"
      "[calllua function=again]\n[var name=out data=\"$out + 'lua'\"]\n"
      "[tag data=\"var,name,t.y,data,1\"][stop]\n";
  ASSERT_FALSE(Boot());
  // The variable t.x holds a tag whose data is $t.x again, so each dispatch evaluates it and
  // builds the same tag once more. Only the depth limit ends this.
  Quiet(1);
  Frame(1000);
  EXPECT_EQ(Var("out"), "afterlua");
  // This tag tag runs after both nestings. It would be refused too if the depth had not been
  // counted back down on the way out.
  EXPECT_EQ(Var("t.y"), "1");  // nothing of the depth is left over
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  const std::string log = TakeLog();
  const std::string deep = Message("%s(%d): [%s] タグの入れ子が深すぎるため実行できません（%d段まで）。", "main.iet", 0,
                                   "tag", CTaliven::kMaxDispatchDepth);
  EXPECT_NE(log.find(deep), std::string::npos) << log;
  EXPECT_EQ(log.find(deep), log.rfind(deep));  // once, at the innermost level
}

TEST_F(FlowTags, CallReturnAndTheirFailures) {
  // The label lies behind the stop, so it is reached only through the call; return then goes on
  // right after the call, giving in and then back.
  EXPECT_EQ(Run("[call label=sub][var name=out data=\"$out + 'back'\"][stop]\n*sub\n[var name=out data=in][return]\n"),
            "inback");
  // A jump or call that finds no target is logged and passed over, so the script reaches the var
  // block after both.
  files["main.iet"] = "[jump file=none.iet label=x][call label=nolabel][var name=out data=on][stop]";
  ASSERT_FALSE(Boot());
  Frame(1000);
  EXPECT_EQ(Var("out"), "on");
  const std::string log = TakeLog();
  EXPECT_NE(log.find(T().Localize("main.iet(1): [jump file=\"none.iet\" label=\"x\"] 指定された場所は見つかりません。")),
            std::string::npos);
  EXPECT_NE(log.find(T().Localize("[call file=\"\" label=\"nolabel\"]")), std::string::npos);
  // With no call to go back to, return ends the script, and the var block behind it does not run.
  Run("[return][var name=out data=after]");
  EXPECT_EQ(Status(), CTaliven::STATUS_EXIT);
  EXPECT_EQ(Var("out"), "");
}

TEST_F(FlowTags, WaitKinds) {
  Run("[wait time=500][stop]");
  EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
  // The end is the frame's time plus the length: 1000 + 500.
  EXPECT_EQ(T().caret.waitUntil, 1500u);
  Run("[wait input=1 time=500][stop]");
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_TRUE(T().caret.noGlyph);
  // At 1016 the time limit of 1500 is still far off, so only the key can have ended this wait.
  Frame(1016, {13});  // a click with the text complete ends it early
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);

  Run("[wait se=nothing][var name=out data=on][stop]");
  EXPECT_TRUE(T().caret.waitSound);
  Frame(1016);
  EXPECT_EQ(Var("out"), "on");  // an unknown effect ends the wait at once
  EXPECT_TRUE(T().seIds.empty());

  // The window's show list runs until its tweens end; the registry is not advanced here.
  Run("[scetween type=show mode=add param=alpha diff=-255 time=1000][print data=abc][scein]"
      "[wait scenario=1][var name=out data=revealed][stop]");
  Frame(1016);
  EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
  // Ends the reveal by hand in place of the registry; the wait notices it in the next frame.
  T().stage->GetMessageRenderer().StopTweens();
  Frame(1032);
  EXPECT_EQ(Var("out"), "revealed");

  Run("[wait scenario=7][var name=out data=never][stop]");
  Frame(5000);
  EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);  // nothing to wait for, nothing ends it
  EXPECT_EQ(Var("out"), "");

  // Run is of no use here, because skipping has to be switched on between the boot and the first
  // frame. The wait then passes within that frame, long before its 500 ms are over.
  files["main.iet"] = "[wait input=2 time=500][var name=out data=skipped][stop]";
  ASSERT_FALSE(Boot());
  T().skipUnread = true;
  T().SetCommandSkip(true, false);
  Frame(1000);
  EXPECT_EQ(Var("out"), "skipped");

  // While skipping, a wait for the reveal reveals with the layer's list all the same; a click
  // wait shows its text at once.
  files["main.iet"] = "[scetween type=in mode=add param=alpha diff=-255 time=1000][print data=abc]"
                      "[wait scenario=1][var name=out data=revealed][print data=def][@][stop]";
  ASSERT_FALSE(Boot());
  T().skipUnread = true;
  T().SetCommandSkip(true, false);
  Frame(1000);
  Frame(1016);
  EXPECT_EQ(Status(), CTaliven::STATUS_WAIT);
  EXPECT_FALSE(T().stage->GetMessageRenderer().IsRevealDone());
  T().stage->GetMessageRenderer().StopTweens();
  Frame(1032);
  EXPECT_EQ(Var("out"), "revealed");
  // The text def starts a reveal of its own, and nobody stops its tweens. Both the stop reached
  // and the finished reveal are therefore the work of skipping through the click wait.
  Frame(1048);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_TRUE(T().stage->GetMessageRenderer().IsRevealDone());
}

TEST_F(FlowTags, ClickWaitAndStop) {
  Run("[scetween type=in mode=add param=alpha diff=-255 time=1000][print data=abc][@][var name=out data=x]");
  EXPECT_EQ(Status(), CTaliven::STATUS_CLICK_WAIT);
  EXPECT_FALSE(T().stage->GetMessageRenderer().IsRevealDone());  // the in list is revealing the text
  files["main.iet"] = "[stop]";
  ASSERT_FALSE(Boot());
  T().SetAutoMode(true, true);
  Frame(1000);
  EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
  EXPECT_FALSE(T().autoMode);
  ASSERT_FALSE(Boot());
  T().SetAutoMode(true, true);
  // A stop ends auto mode only while this flag is set. Auto mode is switched on again above
  // because the first stop cleared it.
  T().stopByStop = false;
  Frame(1000);
  EXPECT_TRUE(T().autoMode);
}

TEST_F(FlowTags, ResetRebootsBehindAFadeThatTheAdvanceKeyCuts) {
  Run("[var name=g.kept data=1][var name=t.gone data=1][reset]");
  EXPECT_EQ(Status(), CTaliven::STATUS_SKIPPABLE_WAIT);
  EXPECT_EQ(T().saveData->forcedSystemSaves, 1);
  EXPECT_EQ(T().stage->transitionMode, 1);
  EXPECT_EQ(T().stage->screenLayer->GetAlpha(), 0);
  EXPECT_NE(T().transitionTween, 0u);
  EXPECT_EQ(Var("t.gone"), "");
  // The reboot has already happened behind the fade: the temporary variable is gone and the script
  // stands at its first block while the screen is still transparent.
  EXPECT_EQ(T().caret.index, 0);
  Frame(1016, {13});
  // The frame that cuts the fade runs no block yet. Otherwise the script would have reached its
  // reset again and be back in the skippable wait.
  EXPECT_EQ(Status(), CTaliven::STATUS_RUN);
  EXPECT_EQ(Var("s.clickskip"), "1");
  EXPECT_EQ(T().stage->screenLayer->GetAlpha(), 255);
  EXPECT_EQ(T().stage->transitionMode, 0);
}

TEST_F(FlowTags, ResetFadeEndsByItselfThroughTheTweenRegistry) {
  Run("[reset]");
  // No frame and no key here: the registry alone moves the fade, which must be over 1100 ms after
  // the first update.
  UpdateAllTweens(2000);
  UpdateAllTweens(3100);
  EXPECT_EQ(Status(), CTaliven::STATUS_RUN);
  EXPECT_EQ(T().stage->screenLayer->GetAlpha(), 255);
}

TEST_F(FlowTags, MacroFileList) {
  // The list starts with macro.iet from the boot. Adding a.iet twice leaves one entry, and
  // deleting a file that is not listed changes nothing.
  Run("[macroadd file=a.iet][macroadd file=a.iet][macroadd file=b.iet][macrodel file=x.iet][stop]");
  EXPECT_EQ(T().macroFiles, (std::vector<std::string>{"macro.iet", "a.iet", "b.iet"}));
  T().Dispatch(CScriptBlock("macrodel", "file", "a.iet"), false);
  EXPECT_EQ(T().macroFiles, (std::vector<std::string>{"macro.iet", "b.iet"}));
}

}  // namespace
}  // namespace taliven::testing
