/*
 * Checks the interpreter as an object instead of running scripts: its state before boot, the table
 * from tag names to handlers, the default key roles, and what a caret keeps in an archive. The
 * first three tests build their own CTaliven over the fixture's window and leave it unbooted. The
 * last needs no interpreter, just a caret written by one serializer and read back by another.
 */
#include "tests/script/TalivenFixture.h"

#include "base/CSerializer.h"

namespace taliven::testing {
namespace {

using Object = TalivenTest;

TEST_F(Object, BeforeBootItRunsNothingAndHoldsNothing) {
  CTaliven interpreter(window);
  EXPECT_EQ(interpreter.GetStatus(), CTaliven::STATUS_RUN);
  EXPECT_TRUE(interpreter.scripts.empty());
  for (const CScriptBlock* event : {&interpreter.automodeInEvent, &interpreter.hideOutEvent, &interpreter.dirChangeEvent})
    EXPECT_TRUE(event->name.empty());
}

TEST_F(Object, TableBindsEveryTagNameAndSharesTheGroupsHandlers) {
  CTaliven interpreter(window);
  // Adding or removing a tag name changes this count, so it has to be updated along with the
  // table.
  EXPECT_EQ(interpreter.GetTagCount(), 138u);
  for (const char* name : {"\x0Bgoto", "tag", "if", "var", "debugprint", "macrodel", "setonsoundfinish", "delondirchg",
                           "@", "/tweenset", "httppost", "purchase"})
    EXPECT_NE(interpreter.FindTagHandler(name), nullptr) << name;
  // The parser turns else and /loop into internal gotos and drops /if, so none of them needs a
  // handler. The internal goto is bound under its \x0B name, which keeps it apart from a tag
  // written as "goto".
  for (const char* name : {"else", "/if", "/loop", "goto"}) EXPECT_EQ(interpreter.FindTagHandler(name), nullptr) << name;
  // Names that share a handler can be told apart there only by what the block itself carries. The
  // pairs chain: if equals loop and elseif equals if, so all three are one handler.
  const std::pair<const char*, const char*> shared[] = {
      {"setonclick", "setonsoundfinish"}, {"delonclick", "delonpush"}, {"if", "loop"}, {"elseif", "if"},
      {"linkreset", "linkenable"},        {"lydel", "animedel"},       {"splay", "sfadein"},
      {"sfadeout", "sstop"},              {"seplay", "sefadein"},      {"sefadeout", "sestop"},
      {"httpget", "httppost"}};
  for (const auto& [a, b] : shared) EXPECT_EQ(interpreter.FindTagHandler(a), interpreter.FindTagHandler(b)) << a;
  EXPECT_NE(interpreter.FindTagHandler("jump"), interpreter.FindTagHandler("call"));
  EXPECT_NE(interpreter.FindTagHandler("setonclick"), interpreter.FindTagHandler("delonclick"));
}

TEST_F(Object, DefaultKeyRoles) {
  CTaliven interpreter(window);
  const auto& roles = interpreter.keyConfig->GetRoleKeys();
  EXPECT_EQ(roles.at(0), (std::set<int>{1, 13}));  // the wheel bindings are kept apart
  EXPECT_EQ(roles.at(5), (std::set<int>{38}));
  EXPECT_EQ(roles.at(14), (std::set<int>{17}));
  EXPECT_EQ(roles.size(), 15u);
  // Advance answers a notch down but not a notch up; backlog-open the other way round.
  GetInput()->Update(100);
  // True is a notch up. No Update comes between the two notches, so both fall into the same input
  // frame.
  GetInput()->OnWheel(true);
  EXPECT_FALSE(interpreter.keyConfig->IsDownEdge(0));
  EXPECT_TRUE(interpreter.keyConfig->IsDownEdge(5));
  GetInput()->OnWheel(false);
  EXPECT_TRUE(interpreter.keyConfig->IsDownEdge(0));
}

TEST_F(Object, CaretArchiveKeepsWhatALoadNeeds) {
  struct Case {
    const char* name;
    CTaliven::STATUS status;
    CTaliven::STATUS previous;
    std::uint32_t waitUntil;
    CTaliven::STATUS readStatus;
    CTaliven::STATUS readPrevious;
  };
  // A wait or an open backlog is not resumed: the timed wait reads back as RUN with WAIT as its
  // previous status, and the backlog falls back to the STOP it was opened from. A plain stop comes
  // back unchanged.
  const Case cases[] = {
      {"timed wait", CTaliven::STATUS_WAIT, CTaliven::STATUS_RUN, 500, CTaliven::STATUS_RUN, CTaliven::STATUS_WAIT},
      {"backlog", CTaliven::STATUS_BACKLOG, CTaliven::STATUS_STOP, 0, CTaliven::STATUS_STOP, CTaliven::STATUS_STOP},
      {"transition", CTaliven::STATUS_SKIPPABLE_WAIT, CTaliven::STATUS_RUN, 0, CTaliven::STATUS_RUN,
       CTaliven::STATUS_RUN},
      {"stop", CTaliven::STATUS_STOP, CTaliven::STATUS_RUN, 0, CTaliven::STATUS_STOP, CTaliven::STATUS_RUN},
  };
  for (const Case& c : cases) {
    CTaliven::CCaret caret("a.iet", 7);
    caret.status = c.status;
    caret.previousStatus = c.previous;
    caret.waitUntil = c.waitUntil;
    caret.noGlyph = true;
    caret.queue.push_back(CScriptBlock("print", "data", "x"));
    CSerializer out;
    out.WriteObject(caret, 1);
    CSerializer in;
    in.Attach(out.GetData()->data, out.GetData()->size);
    CTaliven::CCaret read;
    in.ReadObject(read, 1);
    EXPECT_EQ(read.status, c.readStatus) << c.name;
    EXPECT_EQ(read.previousStatus, c.readPrevious) << c.name;
    // The deadline is dropped in every case, even the 500 of the timed wait.
    EXPECT_EQ(read.waitUntil, 0u) << c.name;
    EXPECT_EQ(read.file, "a.iet");
    EXPECT_EQ(read.index, 7);
    EXPECT_TRUE(read.noGlyph);
    // The blocks still queued must survive, since they are not part of the script file at the
    // caret's index.
    ASSERT_EQ(read.queue.size(), 1u);
    EXPECT_EQ(read.queue[0], CScriptBlock("print", "data", "x"));
  }
}

}  // namespace
}  // namespace taliven::testing
