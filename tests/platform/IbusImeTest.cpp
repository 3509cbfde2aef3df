// The IBus IME driver over a fake bus: what the input method says (in answer to the keys typed)
// becomes the window messages of an input-method-aware window, in order with the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ime/FakeIbusBus.h"
#include "platform/ime/IbusImeDriver.h"
#include "platform/os/OsServices.h"
#include "platform/window/FakeWindowDriver.h"

namespace taliven {
namespace {

// Drives the IBus driver with a scripted bus and a fake window driver, then compares what the
// window heard with the expected lines of text. A typed key goes in through DesktopKey, the bus
// answers it from its reactions or from queued events, and Drain lets the driver hear the answers.
// Listen writes each message it knows as a string into the vector behind heard, so order and
// content are checked together. The clock is manual, so waiting times pass only when a test moves
// them. Functions here that return bool for an error return true on failure, hence the
// ASSERT_FALSE around calls that must succeed.
constexpr std::uint32_t kReturn = 0xFF0D;
constexpr std::uint32_t kDown = 0xFF54;
constexpr std::uint32_t kBackSpace = 0xFF08;
constexpr std::uint32_t kControl = 4;

// The window procedure is a plain function and cannot reach the fixture, so it writes through this
// pointer. It is null outside a running test, and Listen then ignores its messages.
std::vector<std::string>* heard = nullptr;

// Candidates a and b with the second chosen give "a,b @1". The number is the index in the list as
// the driver hands it out.
std::string Joined(const CandidateList& list)
{
    std::string text;
    for (const std::string& candidate : list.candidates)
        text += (text.empty() ? "" : ",") + candidate;
    return text + " @" + std::to_string(list.selection);
}

// What the window hears, as text; key releases are left out.
LResult Listen(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam)
{
    // Messages can still come while windows and drivers are being shut down, after TearDown has
    // cleared the pointer.
    if (!heard)
        return 0;
    CandidateList list;
    switch (message) {
    case WM_KEYDOWN: heard->push_back("down " + std::to_string(wParam)); break;
    case WM_CHAR: heard->push_back("char " + std::to_string(wParam)); break;
    case WM_IME_STARTCOMPOSITION: heard->push_back("start"); break;
    case WM_IME_ENDCOMPOSITION: heard->push_back("end"); break;
    case WM_IME_COMPOSITION:
        // The two parts are tested separately because one message may carry both, and the result
        // is then written ahead of the composition. The texts are not in the message: wParam tells
        // GetString which event they belong to.
        if (lParam & GCS_RESULTSTR)
            heard->push_back("result " + ImeSystem().GetString(wParam, GCS_RESULTSTR));
        if (lParam & GCS_COMPSTR)
            heard->push_back("comp " + ImeSystem().GetString(wParam, GCS_COMPSTR));
        break;
    case WM_IME_NOTIFY:
        // The list is fetched while the message is being handled, so the string holds what the
        // window would find at that moment and not a later state.
        if (wParam == IMN_OPENCANDIDATE || wParam == IMN_CHANGECANDIDATE) {
            ImeSystem().GetCandidateList(list);
            heard->push_back((wParam == IMN_OPENCANDIDATE ? "open " : "change ") + Joined(list));
        } else if (wParam == IMN_CLOSECANDIDATE) {
            heard->push_back("close");
        } else if (wParam == IMN_SETOPENSTATUS) {
            // The notification carries no value of its own, so the status is asked for here and
            // must already be the new one when the message arrives.
            heard->push_back(std::string("status ") + (ImeSystem().GetOpenStatus() ? "1" : "0"));
        }
        break;
    default: break;
    }
    return 0;
}

// Letters map to the code of their capital, which is their virtual key: 'a' is 97 and gives 65,
// the number seen in "down 65". A keysym not covered here gives 0.
int VirtualKeyOf(std::uint32_t keyval)
{
    if (keyval >= 'a' && keyval <= 'z')
        return static_cast<int>(keyval - 'a' + 'A');
    switch (keyval) {
    case ' ': return VK_SPACE;
    case kReturn: return VK_RETURN;
    case kDown: return VK_DOWN;
    case kBackSpace: return VK_BACK;
    default: return 0;
    }
}

// An event in which the input method hands a key back to the application, which need not be the
// key that was typed.
IbusEvent Forward(std::uint32_t keyval)
{
    IbusEvent event(IbusEvent::Kind::ForwardKey);
    event.keyval = keyval;
    return event;
}

// Reports one property alone, as when a single mode is switched. What became of the other modes is
// left unsaid.
IbusEvent Choice(const std::string& key, bool checked)
{
    IbusEvent event(IbusEvent::Kind::Property);
    event.properties = {{key, checked}};
    return event;
}

// The modes as an input method may register them again: more than one still checked.
IbusEvent StaleModes()
{
    IbusEvent event(IbusEvent::Kind::Properties);
    // Hiragana and WideLatin are both checked, and neither is Latin. Sent after WideLatin was
    // chosen, this therefore brings no new status message.
    event.properties = {{"InputMode", false}, {"InputMode.Hiragana", true}, {"InputMode.WideLatin", true},
                        {"InputMode.Latin", false}};
    return event;
}

class IbusImeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = &InstallFakeWindowDriver();
        bus = InstallFakeIbus();
        // With the clock standing at 1000 the answer limit cannot run out on a slow machine; only
        // AdvanceManualClock brings it nearer.
        os::SetManualClock(true, 1000);
        heard = &messages;
        ASSERT_FALSE(fake->RegisterClass("listen", &Listen, 0));
        window = fake->Create("listen", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr);
        fake->Show(window, SW_SHOW);
    }
    void TearDown() override
    {
        // Cleared ahead of the shutdowns so that their messages are not recorded, and so that the
        // global does not outlive the vector in the fixture.
        heard = nullptr;
        os::SetManualClock(false);
        ShutdownImeSystem();
        ShutdownWindowSystem();
    }
    // The cast is unchecked and holds only while the installed driver is the IBus one, as SetUp
    // arranges.
    IbusImeDriver& Driver() { return static_cast<IbusImeDriver&>(ImeSystem()); }
    // Presses and releases a key, letting the driver hear the answers after each.
    void Type(std::uint32_t keyval, std::uint32_t state = 0)
    {
        // Press and release are drained separately, so an answer to the press is heard before the
        // release is sent. When the bus is told not to answer keys, the drain returns with the key
        // still waiting.
        fake->DesktopKey(window, keyval, VirtualKeyOf(keyval), true, state);
        fake->Drain();
        fake->DesktopKey(window, keyval, VirtualKeyOf(keyval), false, state);
        fake->Drain();
    }
    void Open()
    {
        ImeSystem().Open(window);
        // Lets the bus answer the start, so that the input context exists before the first key
        // unless a test holds that answer back.
        fake->Drain();
    }

    FakeWindowDriver* fake = nullptr;
    // Tests script the bus here (present, answerStart, answerKeys, reactions, next) and read back
    // what the driver did with it (made, requests).
    std::shared_ptr<FakeIbusBus::State> bus;
    WindowHandle window = nullptr;
    std::vector<std::string> messages;
};

// All cases run on one driver and one window, so each also shows that the input before it left
// nothing behind. A key without a reaction passes to the window: a plain letter arrives as key and
// result text, while Control with v gives "char 22", the control code 0x76 & 0x1F.
TEST_F(IbusImeTest, WhatTheInputMethodSaysBecomesMessagesInOrderWithTheKeys)
{
    using Reactions = std::map<std::uint32_t, FakeIbusBus::Reaction>;
    const std::vector<std::string> five = {"感じ", "漢字", "幹事", "監事", "巻次"};
    struct Case {
        const char* name;
        Reactions reactions;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;  // keysym, modifier mask
        // In the UTF-8 case the cut-off preedit has nothing left once cleaned, so no "start" is
        // expected. From the commit go 0xFF, the lead 0xC3 without its trail, and the surrogate ED
        // A0 80, which leaves "abc".
        std::vector<std::string> expected;
    } cases[] = {
        {"a composition and its commit; the keys used never arrive",
         {{'k', {{PreeditEvent("k")}}},
          {'a', {{PreeditEvent("か")}}},
          {kReturn, {{CommitEvent("か"), PreeditEvent("", false)}}}},
         {{'k', 0}, {'a', 0}, {kReturn, 0}},
         {"start", "comp k", "comp か", "result か", "comp ", "end"}},
        {"keys left alone arrive with the text they type",
         {},
         {{'a', 0}, {' ', 0}, {kReturn, 0}, {'v', kControl}},
         {"down 65", "result a", "down 32", "result  ", "down 13", "char 13", "down 86", "char 22"}},
        {"a lookup table shows only once it is shown, changes and closes with the commit",
         {{' ', {{PreeditEvent("感じ"), TableEvent(five, 0, false)}}},
          {'n', {{PreeditEvent("漢字"), TableEvent(five, 1)}}},
          {kDown, {{PreeditEvent("幹事"), TableEvent(five, 2)}}},
          {kReturn, {{CommitEvent("幹事"), PreeditEvent("", false), TableEvent({}, 0, false)}}}},
         {{' ', 0}, {'n', 0}, {kDown, 0}, {kReturn, 0}},
         {"start", "comp 感じ", "comp 漢字", "open 感じ,漢字,幹事,監事,巻次 @1", "comp 幹事",
          "change 感じ,漢字,幹事,監事,巻次 @2", "result 幹事", "comp ", "end", "close"}},
        {"the open status follows the input mode, once per change",
         {{'j', {{Choice("InputMode.Latin", false), Choice("InputMode", false), Choice("InputMode.Hiragana", true)}}},
          {'l', {{Choice("InputMode.Hiragana", false), Choice("InputMode.Latin", true)}}},
          {'w', {{Choice("InputMode.WideLatin", true)}}},  // a radio group: the one before goes unsaid
          {'m', {{StaleModes()}}},                         // the last checked stays the mode
          {'h', {{Choice("InputMode.Latin", true)}}}},
         {{'j', kControl}, {'l', kControl}, {'w', kControl}, {'m', kControl}, {'h', kControl}},
         {"status 1", "status 0", "status 1", "status 0"}},
        {"keys handed back type their text or act as keys",
         {{'x', {{Forward('y'), Forward(kBackSpace)}}}},
         {{'x', 0}},
         {"result y", "down 8", "char 8"}},
        {"invalid UTF-8 is dropped, the rest kept",
         {{'k', {{PreeditEvent("\xE3\x81")}}}, {kReturn, {{CommitEvent("a\xFF\xC3" "b\xED\xA0\x80" "c")}}}},
         {{'k', 0}, {kReturn, 0}},
         {"result abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus->reactions = c.reactions;
        Open();
        // Drops what opening this input and closing the one before may have sent, so that only the
        // keys of this case count.
        messages.clear();
        for (const auto& [keyval, state] : c.keys)
            Type(keyval, state);
        EXPECT_EQ(messages, c.expected);
        ImeSystem().Close(window);
    }
    EXPECT_EQ(bus->made, 1);  // one bus, one input context, for every input
}

TEST_F(IbusImeTest, KeysWaitForTheirAnswersAndKeepTheirOrder)
{
    // Two stages are held back in turn: first the creation of the input context, then the answers
    // to keys.
    bus->answerStart = false;
    bus->answerKeys = false;
    bus->reactions = {{'k', {{PreeditEvent("k")}}}};
    Open();
    Type('a');  // before the input context exists
    bus->answerStart = true;
    // The context now exists, but the key answers are still withheld, so the waiting 'a' must not
    // reach the window yet.
    fake->Drain();
    Type('k');
    Type('b');
    EXPECT_TRUE(messages.empty());
    bus->answerKeys = true;
    // All three answers arrive in one drain. Only k is used by the input method, and its
    // composition has to land between a and b, although those two pass through as ordinary keys.
    fake->Drain();
    EXPECT_EQ(messages, (std::vector<std::string>{"down 65", "result a", "start", "comp k", "down 66", "result b"}));
    // The context gets the focus before anything else is asked of it, even with a key already
    // waiting.
    EXPECT_EQ(bus->requests.front(), "focus-in");
}

TEST_F(IbusImeTest, NothingRunsWhileNoInputIsOpen)
{
    Type('a');
    EXPECT_EQ(bus->made, 0);  // no bus looked up before the first input
    EXPECT_EQ(messages, std::vector<std::string>{"down 65"});
    // The window driver is asked for desktop keys only while an input runs over the bus. The same
    // flag is checked again after opening and after closing.
    EXPECT_FALSE(fake->desktopKeys);
    Open();
    EXPECT_TRUE(Driver().UsesBus());
    EXPECT_TRUE(fake->desktopKeys);
    ImeSystem().OnFocusGained();  // the input context takes the focus back
    EXPECT_EQ(bus->requests.back(), "focus-in");
    ImeSystem().Close(window);
    EXPECT_FALSE(fake->desktopKeys);
    // A copy taken after the close. Neither the focus nor the key that follows may add a request
    // to it.
    const std::vector<std::string> asked = bus->requests;
    ImeSystem().OnFocusGained();
    bus->next.push_back(ModeEvent("Hiragana"));
    Type('a');
    EXPECT_EQ(bus->requests, asked);
    EXPECT_EQ(bus->next.size(), 1u);  // the bus is not read between inputs
    // Guards the iterator arithmetic below, which would step before the beginning of a shorter
    // list.
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(asked.end() - 2, asked.end()), (std::vector<std::string>{"reset", "focus-out"}));
}

TEST_F(IbusImeTest, WithoutABusTextInputGoesThroughSdlAtOnce)
{
    bus->present = false;
    Open();
    EXPECT_FALSE(Driver().UsesBus());
    // Looking for a bus counts as made even when none is found, which is how the second look is
    // noticed at the end.
    EXPECT_EQ(bus->made, 1);
    EXPECT_FALSE(fake->desktopKeys);
    Type('a');
    EXPECT_EQ(messages, std::vector<std::string>{"down 65"});  // the key is only a key; SDL types its text
    ImeSystem().Close(window);
    Open();  // each input looks again
    EXPECT_EQ(bus->made, 2);
}

TEST_F(IbusImeTest, ABusLostMidCompositionKeepsWhatWasTyped)
{
    bus->reactions = {{'k', {{PreeditEvent("k")}}}, {'a', {{PreeditEvent("か")}}}};
    Open();
    Type('k');
    Type('a');
    // From here n and b stay unanswered, so the bus is lost with a composition on screen and two
    // keys waiting.
    bus->answerKeys = false;
    Type('n');
    Type('b');
    messages.clear();
    bus->next.push_back(LostEvent("the bus closed"));
    ::testing::internal::CaptureStderr();
    // The loss is noticed while draining. The composition か is turned into a result and ended
    // first, then the waiting keys follow as if the input method had left them alone, because they
    // were typed after it.
    fake->Drain();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ime: the input method's bus is gone (the bus closed)"), std::string::npos) << log;
    EXPECT_EQ(messages, (std::vector<std::string>{"result か", "comp ", "end", "down 78", "result n", "down 66", "result b"}));
    EXPECT_FALSE(Driver().UsesBus());
    EXPECT_FALSE(fake->desktopKeys);
    messages.clear();
    Type('c');
    // The input stays open without a bus, so the key arrives with no result text from this driver,
    // as when there was no bus from the start.
    EXPECT_EQ(messages, std::vector<std::string>{"down 67"});
    ImeSystem().Close(window);
    // A new input is what brings the bus back; the one that lost it does not look again.
    Open();
    EXPECT_EQ(bus->made, 2);
    EXPECT_TRUE(Driver().UsesBus());
}

TEST_F(IbusImeTest, ABusThatStopsAnsweringIsLeftAfterTheLimit)
{
    Open();
    bus->answerKeys = false;
    Type('a');
    // One millisecond short of the limit the key is still held. The next millisecond reaches the
    // limit exactly, and that is already enough to give up.
    os::AdvanceManualClock(IbusImeDriver::kAnswerLimit - 1);
    fake->Drain();
    EXPECT_TRUE(messages.empty());
    ::testing::internal::CaptureStderr();
    os::AdvanceManualClock(1);
    fake->Drain();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no answer within"), std::string::npos);
    // Giving up loses no input: the key held back arrives with its text.
    EXPECT_EQ(messages, (std::vector<std::string>{"down 65", "result a"}));
    EXPECT_FALSE(Driver().UsesBus());
}

TEST_F(IbusImeTest, LongCandidateListsAreKeptByWholePagesAroundTheChoice)
{
    // Each name carries its index in the full list, so the first name kept tells where the kept
    // part begins.
    auto numbered = [](size_t count) {
        std::vector<std::string> list;
        for (size_t i = 0; i < count; ++i)
            list.push_back("c" + std::to_string(i));
        return list;
    };
    struct Case {
        // For 5000 candidates and choice 4321, a block is 102 * 10 = 1020 long and 4321 / 1020 is
        // 4. The part kept begins at 4 * 1020 = 4080 and holds the remaining 5000 - 4080 = 920.
        size_t count, selection, pageSize;
        size_t kept, first;
    } cases[] = {
        {1000, 995, 10, 1000, 0},
        {5000, 4321, 10, 920, 4080},  // blocks of 102 pages of 10; the choice's is the last, cut short
        {5000, 7, 0, 1020, 0},         // no page size: pages of 10
        {3, 9, 10, 3, 0},              // a choice past the end is the last
    };
    Open();
    for (const Case& c : cases) {
        bus->next.push_back(TableEvent(numbered(c.count), c.selection, true, c.pageSize));
        fake->Drain();
        CandidateList list;
        // A fatal check, since front() and the index below need a list that is not empty.
        ASSERT_FALSE(ImeSystem().GetCandidateList(list));
        EXPECT_EQ(list.candidates.size(), c.kept) << c.count;
        EXPECT_EQ(list.candidates.front(), "c" + std::to_string(c.first)) << c.count;
        // The selection counts from the start of the kept part: choice 4321 in a part beginning at
        // 4080 is index 241. A choice of 9 among 3 is brought down to 2.
        EXPECT_EQ(list.candidates[list.selection], "c" + std::to_string(std::min(c.selection, c.count - 1)));
        EXPECT_EQ(list.pageSize, 10u);
    }
    // A candidate longer than the bound is cut on a character boundary.
    bus->next.push_back(TableEvent({std::string(300, 'x'), "あ" + std::string(300, 'y')}, 1));
    fake->Drain();
    CandidateList list;
    ASSERT_FALSE(ImeSystem().GetCandidateList(list));
    EXPECT_EQ(list.candidates[0].size(), ImeDriver::kMaxCandidateBytes);
    // あ takes three bytes in UTF-8, which leaves room for three fewer y than the bound.
    EXPECT_EQ(list.candidates[1], "あ" + std::string(ImeDriver::kMaxCandidateBytes - 3, 'y'));
}

TEST_F(IbusImeTest, TheOpenStatusIsSwitchedThroughTheInputMode)
{
    Open();
    ImeSystem().SetOpenStatus(false);  // the modes are not known yet: asked again when they are
    // rfind with position 0 tests for a prefix. The check for an empty list comes first because
    // back() needs an element.
    EXPECT_TRUE(bus->requests.empty() || bus->requests.back().rfind("property", 0) != 0);
    bus->next.push_back(ModeEvent("Hiragana"));
    fake->Drain();
    EXPECT_EQ(bus->requests.back(), "property InputMode.Latin");
    // Asking does not change the status. It stays on until the bus reports the other mode, which
    // the two events below do.
    EXPECT_TRUE(ImeSystem().GetOpenStatus());
    bus->next.push_back(Choice("InputMode.Hiragana", false));
    bus->next.push_back(Choice("InputMode.Latin", true));
    fake->Drain();
    EXPECT_FALSE(ImeSystem().GetOpenStatus());
    const size_t asked = bus->requests.size();
    ImeSystem().SetOpenStatus(false);  // already off: nothing to ask
    EXPECT_EQ(bus->requests.size(), asked);
    ImeSystem().SetOpenStatus(true);
    // No drain is needed before this check: once the modes are known the request goes out within
    // the call.
    EXPECT_EQ(bus->requests.back(), "property InputMode.Hiragana");
}

} // namespace
} // namespace taliven
