/*
 * Plays short pages of link tags, clicks at character positions and reads back the variables that
 * the jumped-to labels or handlers set. Every page first adds one to t.runs, so a value still at 1
 * shows that a click did not run the file from its top again. Clicks find a link through the
 * laid-out text, so a page must be played or loaded before one.
 */
#include "tests/tags/EventFixture.h"

#include "text/COneLink.h"

namespace taliven::testing {
namespace {

// Links in a page of 20-pixel characters from (10, 10): a character is 20 pixels wide, so the
// n-th (from 0) is hit at (20 + 20 n, 20).
class LinkTags : public EventTest {
protected:
    // The [stop] after the page keeps the script from falling into rest, so its labels are reached
    // only by a jump.
    void PlayPage(const std::string& page, const std::string& rest = "")
    {
        Play("[font size=20 width=300 height=200 left=10 top=10][var name=t.runs data=\"$t.runs + 1\"]" + page +
             "[stop]\n" + rest);
    }
    void ClickChar(int n) { Click(20 + 20 * n, 20); }
    CLinkableTextRenderer& Text() { return T().stage->GetMessageRenderer(); }
};

TEST_F(LinkTags, AClickJumpsOnceAndDisablesEveryLinkOfThePage)
{
    PlayPage("[link label=one]あい[/link]と[link label=two]うえ[/link]",
             "*one\n[var name=t.one data=\"$t.one + 1\"][stop]\n"
             "*two\n[var name=t.two data=\"$t.two + 1\"][stop]\n");
    ASSERT_EQ(Text().GetLinks().size(), 2u);
    EXPECT_EQ(Text().GetLinks()[0]->GetChars().size(), 2u);
    // Character 1 is い, the second of the first link: it spans x 30 to 50 and is hit at 40.
    ClickChar(1);
    EXPECT_EQ(Var("t.one"), "1");
    ClickChar(2);  // not part of a link
    ClickChar(3);  // the page's links no longer react
    EXPECT_EQ(Var("t.one"), "1");
    EXPECT_EQ(Var("t.two"), "");
    Run("linkreset");
    // Counting あ, い, と, う, え from 0, this is え in the second link.
    ClickChar(4);
    EXPECT_EQ(Var("t.two"), "1");

    Run("linkreset");
    // The reset just before has made the links react again, so the ignored click is the work of
    // linkdisable alone.
    Run("linkdisable");
    ClickChar(0);
    EXPECT_EQ(Var("t.one"), "1");
    Run("linkenable");
    ClickChar(0);
    EXPECT_EQ(Var("t.one"), "2");
    EXPECT_EQ(Var("t.runs"), "1");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(LinkTags, AHandlerOnlyLinkRunsItsHandlerWithoutRestartingTheFile)
{
    PlayPage("[link handler=var name=t.out data=clicked]あい[/link]");
    EXPECT_FALSE(T().saveData->messageRecords[""].empty());
    // The link gave only a handler, so its record must not have gained a file to jump to.
    for (const CScriptBlock& record : T().saveData->messageRecords[""]) {
        if (record.name == "link") {
            EXPECT_EQ(record.attributes.count("file"), 0u);
        }
    }
    ClickChar(0);
    Step();
    EXPECT_EQ(Var("t.out"), "clicked");
    EXPECT_EQ(Var("t.runs"), "1");
    EXPECT_EQ(Status(), CTaliven::STATUS_STOP);
    EXPECT_TRUE(T().callStack.empty());
}

TEST_F(LinkTags, AClickDuringAModalStatusRunsWhenItEnds)
{
    PlayPage("[link label=one]あい[/link]", "*one\n[var name=t.out data=one][stop]\n");
    T().ChangeStatus(CTaliven::STATUS_DIALOG);
    ClickChar(0);
    EXPECT_EQ(Var("t.out"), "");
    // The click is kept, not dropped: it waits here until ResumeStatus and the next step run it.
    EXPECT_EQ(T().deferredEvents.size(), 1u);
    T().ResumeStatus();
    Step();
    EXPECT_EQ(Var("t.out"), "one");
}

TEST_F(LinkTags, ALinkToNowhereIsLoggedAndLeavesThePageUsable)
{
    PlayPage("[link label=nowhere]あい[/link][link label=two]うえ[/link]",
             "*two\n[var name=t.out data=two][stop]\n");
    EXPECT_EQ(Logged([&] { ClickChar(0); }),
              Message(CTaliven::kPlaceNotFound, "main.iet", 1, "link", "main.iet", "nowhere"));
    // A jump that fails does not use up the page's links as a successful one does.
    ClickChar(2);
    EXPECT_EQ(Var("t.out"), "two");
}

TEST_F(LinkTags, ALoadedPageHasLinksThatReact)
{
    PlayPage("[link label=one]あい[/link]", "*one\n[var name=t.out data=one][stop]\n");
    SaveAndLoad();
    ASSERT_EQ(Text().GetLinks().size(), 1u);
    ClickChar(1);
    EXPECT_EQ(Var("t.out"), "one");
}

} // namespace
} // namespace taliven::testing
