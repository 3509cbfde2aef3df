/*
 * Tests the easing curves against a table, then the life of a tween: delay, loops, yoyo, finish,
 * stop, queues and the registry that runs tweens by id. A tween is given the current time in
 * milliseconds at each Update, counts from its first one, passes an int to its setter and returns
 * true once it has ended. RegisterTween puts a tween under the registry, and UpdateAllTweens makes
 * one pass and deletes those that ended. The registry outlives a single test, so the fixture
 * empties it after each one, while ids go on counting.
 */
#include "GRAPHICS/CTweenQueue.h"
#include "GRAPHICS/Easing.h"
#include "GRAPHICS/TTween.h"
#include "GRAPHICS/TweenRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace taliven;

namespace {

// Reference values of the 31 easings from 10 by 100 over 1000 ms, computed apart from the engine
// from the published equations with the single-precision constants.
struct EaseRow {
    int type;
    std::array<double, 6> values;
};
constexpr std::array<double, 6> kTimes = {0, 100, 250, 500, 750, 1000};
// A row gives the values at the six times of kTimes. Some curves miss their ends slightly: type 28
// starts about 0.0000011 below 10, which is more than the tolerance of 1e-7, so an implementation
// that starts exactly at 10 would fail.
const EaseRow kEaseTable[] = {
    { 0, {10, 20, 35, 60, 85, 110}},
    { 1, {10, 11, 16.25, 35, 66.25, 110}},
    { 2, {10, 29, 53.75, 85, 103.75, 110}},
    { 3, {10, 12, 22.5, 60, 97.5, 110}},
    { 4, {10, 10.1, 11.5625, 22.5, 52.1875, 110}},
    { 5, {10, 37.1, 67.8125, 97.5, 108.4375, 110}},
    { 6, {10, 10.4, 16.25, 60, 103.75, 110}},
    { 7, {10, 10.01, 10.390625, 16.25, 41.640625, 110}},
    { 8, {10, 44.39, 78.359375, 103.75, 109.609375, 110}},
    { 9, {10, 10.08, 13.125, 60, 106.875, 110}},
    {10, {10, 10.001, 10.09765625, 13.125, 33.73046875, 110}},
    {11, {10, 50.951, 86.26953125, 106.875, 109.90234375, 110}},
    {12, {10, 10.016, 11.5625, 60, 108.4375, 110}},
    {13, {10, 10.1953125, 10.5524271728, 13.125, 27.6776695297, 110}},
    {14, {10, 60, 92.3223304703, 106.875, 109.447572827, 110}},
    {15, {10, 10.1953125, 11.5625, 60, 108.4375, 110}},
    {16, {10, 10.5012562893, 13.1754163448, 23.3974596216, 43.8562172234, 110}},
    {17, {10, 53.5889894354, 76.1437827766, 96.6025403784, 106.824583655, 110}},
    {18, {10, 11.0102051443, 16.6987298108, 60, 103.301270189, 110}},
    {19, {10, 11.2311660089, 17.6120471671, 39.2893234268, 71.7316597923, 110.000004371}},
    {20, {10, 25.6434469358, 48.2683442461, 80.7106796641, 102.387954506, 110}},
    {21, {10, 12.4471743203, 24.6446617134, 60.0000021856, 95.3553413775, 110}},
    {22, {10, 8.56857795715, 3.58634352684, 1.23024940491, 28.2590305805, 110}},
    {23, {10, 50.8827983856, 91.7409694195, 118.769750595, 116.413656473, 110}},
    {24, {10, 6.24814468384, 0.0318151712418, 60, 119.968184829, 110}},
    {25, {10, 10.1953125, 9.4475728272, 8.43750090695, 18.8388376647, 110}},
    {26, {10, 135.000000631, 101.161163674, 111.56249933, 110.552427173, 110}},
    {27, {10, 10.0339157279, 11.1969442034, 60, 108.803055709, 110}},
    {28, {9.99999888241, 11.1874993294, 12.7343755588, 33.4374988824, 62.734375, 110}},
    {29, {10, 17.5625, 57.265625, 86.5625011176, 107.265624441, 110.000001118}},
    {30, {9.99999944121, 13.0000000745, 21.7187494412, 60, 98.2812505588, 110.000000559}},
};

TEST(EasingTest, AllTypesMatchTheReferenceCurves)
{
    // A new easing type needs a row here, or this check stops the test.
    ASSERT_EQ(std::size(kEaseTable), static_cast<size_t>(EASE_TYPE_COUNT));
    for (const EaseRow& row : kEaseTable) {
        for (size_t i = 0; i < kTimes.size(); ++i) {
            // The fourth argument is the change, not the end value: type 0 at 250 of 1000 ms gives
            // 10 + 100 x 0.25 = 35, and the full time gives 110.
            EXPECT_NEAR(Ease(row.type, kTimes[i], 10.0, 100.0, 1000.0), row.values[i], 1e-7)
                << "type " << row.type << " at t=" << kTimes[i];
        }
    }
}

TEST(EasingTest, OutOfRangeTypesAreLinearAndZeroDurationGivesTheEnd)
{
    for (int type : {-1, 31, 1000}) {
        EXPECT_DOUBLE_EQ(Ease(type, 250, 10, 100, 1000), 35.0);
    }
    // With no duration there is no time fraction to compute, so the result is the end, 10 + 100.
    EXPECT_DOUBLE_EQ(Ease(5, 0, 10, 100, 0), 110.0);
}

TEST(EasingTest, ElasticAmplitudeAboveTheChangeShiftsThePhase)
{
    // With param1 >= |c| the amplitude is param1 and the phase follows asin(c / A).
    const double period = 300.0;
    // The shift is 300 / 6.2831855 x asin(100 / 150), about 34.8 ms. The single-precision constant
    // has to stay: with a more exact value of two pi the result would differ by more than the 1e-9
    // allowed below.
    const double shift = period / 6.2831855f * std::asin(100.0 / 150.0);
    const double expected =
        10.0 + 100.0 + 150.0 * std::pow(2.0, -10.0 * 0.25) * std::sin((250.0 - shift) * 6.2831855f / period);
    EXPECT_NEAR(Ease(26, 250, 10, 100, 1000, 150.0, period), expected, 1e-9);
}

class TweenTest : public ::testing::Test {
protected:
    // Registered tweens hold setters and handlers that point at this fixture, so they have to go
    // before its members do.
    void TearDown() override { DeleteAllTweens(); }

    // The setter records each value it is given, so the list shows both the results and how many
    // updates wrote one. The caller has to pass the raw pointer on, to a unique_ptr, a queue or
    // the registry.
    TTween<int>* MakeTween(int from, int to, unsigned duration, unsigned delay)
    {
        return new TTween<int>([this](int v) { values.push_back(v); }, from, to, duration, delay);
    }

    std::vector<int> values;
    int completions = 0;
};

TEST_F(TweenTest, LinearTweenWithDelayStartsAtItsFirstUpdate)
{
    // The first update, at 10000, fixes the start at 10500 and already writes the start value
    // during the delay. 11000 is halfway, and 11600 lies past the end at 11500 and gives exactly
    // 100. A further update returns true again and writes nothing.
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 100, 1000, 500));
    EXPECT_FALSE(tween->Update(10000));
    EXPECT_FALSE(tween->Update(10500));
    EXPECT_FALSE(tween->Update(11000));
    EXPECT_TRUE(tween->Update(11600));
    EXPECT_EQ(values, (std::vector<int>{0, 0, 50, 100}));
    EXPECT_TRUE(tween->Update(12000));
    EXPECT_EQ(values.size(), 4u);
}

TEST_F(TweenTest, EqualEndsFinishAtOnceEvenInsideTheDelay)
{
    // With equal ends there is nothing to animate, so the first update writes 7, runs the handler
    // and ends, although 500 ms of delay remain.
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(7, 7, 1000, 500));
    tween->SetCompletionHandler([this] { ++completions; });
    EXPECT_TRUE(tween->Update(100));
    EXPECT_EQ(values, (std::vector<int>{7}));
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, RunsAcrossTheClockWrap)
{
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 100, 1000, 0));
    const unsigned start = 0xFFFFFE0Cu; // 500 ms before the wrap
    EXPECT_FALSE(tween->Update(start));
    EXPECT_FALSE(tween->Update(start + 250));
    // The time has wrapped to 250 here. Unsigned subtraction of the start still gives 750 ms
    // elapsed, hence 75; comparing the two times directly would put now before the start.
    EXPECT_FALSE(tween->Update(start + 750)); // past the wrap
    EXPECT_TRUE(tween->Update(start + 1000));
    EXPECT_EQ(values, (std::vector<int>{0, 25, 75, 100}));
}

TEST_F(TweenTest, ValuesTruncateTowardZero)
{
    // Quad out from 0 to -1 at half time is -0.75; from 0 to 3 at 0.9 of the time linear is 2.7.
    auto down = std::unique_ptr<TTween<int>>(MakeTween(0, -1, 1000, 0));
    // The -0.75 becomes 0 where rounding down would give -1, and 2.7 becomes 2 where rounding to
    // the nearest would give 3.
    down->SetEaseType(2);
    down->Update(0);
    down->Update(500);
    auto up = std::unique_ptr<TTween<int>>(MakeTween(0, 3, 1000, 0));
    up->Update(0);
    up->Update(900);
    EXPECT_EQ(values, (std::vector<int>{0, 0, 0, 2}));
}

TEST_F(TweenTest, OvershootBeyondTheIntRangeStopsAtItsEdge)
{
    // Ends come from scripts: back and elastic curves may pass them by more than int holds.
    auto up = std::unique_ptr<TTween<int>>(MakeTween(0, 2147483647, 1000, 0));
    // At half time this curve stands at about 108.8% of the way (118.77 in the table, going from
    // 10 to 110), so the raw value is near 2.34 billion and has to be held at the largest int.
    up->SetEaseType(23);
    up->Update(0);
    up->Update(500);
    // The lowest int is written as a subtraction because 2147483648 alone does not fit in an int.
    auto down = std::unique_ptr<TTween<int>>(MakeTween(0, -2147483647 - 1, 1000, 0));
    down->SetEaseType(23);
    down->Update(0);
    down->Update(500);
    EXPECT_EQ(values, (std::vector<int>{0, 2147483647, 0, -2147483647 - 1}));
}

TEST_F(TweenTest, LoopCountRunsTheTweenAgainFromItsStart)
{
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 10, 100, 0));
    // The count is of extra runs: two repeats after the first make three runs of 100 ms. The loop
    // sees 10 at 100 and at 200, while the end at 300 returns true and leaves it, so ends is 2.
    // The handler runs once, after the last run.
    tween->SetLoopCount(2);
    tween->SetCompletionHandler([this] { ++completions; });
    tween->Update(0);
    int ends = 0;
    unsigned now = 0;
    while (!tween->Update(now += 50)) {
        ends += values.back() == 10;
        // Stops the test if the tween never ends, as the loop has no other limit.
        ASSERT_LT(now, 10000u);
    }
    EXPECT_EQ(ends, 2);     // two runs ended and restarted
    EXPECT_EQ(now, 300u);   // the third ends at 300
    EXPECT_EQ(values[3], 5); // the second run starts again from 0
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EndlessLoopNeverEndsByItself)
{
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 10, 100, 0));
    tween->SetLoopCount(-1);
    tween->SetYoyoCount(3);
    // After the first update, each one lands exactly on the end of a run, which going forwards is
    // 10.
    for (unsigned now = 0; now < 100000; now += 100) {
        ASSERT_FALSE(tween->Update(now));
    }
    EXPECT_EQ(values.back(), 10); // loop wins over yoyo: always forwards
}

TEST_F(TweenTest, YoyoSwingsBackAndEndsAtItsStart)
{
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 100, 100, 0));
    // One yoyo adds one leg back, so the tween lasts 200 ms: 100 at the turn, 50 halfway back and
    // 0 at the end.
    tween->SetYoyoCount(1);
    EXPECT_FALSE(tween->Update(0));
    EXPECT_FALSE(tween->Update(100));
    EXPECT_FALSE(tween->Update(150));
    EXPECT_TRUE(tween->Update(200));
    EXPECT_EQ(values, (std::vector<int>{0, 100, 50, 0}));
}

TEST_F(TweenTest, FinishPicksTheEndOfTheLastLeg)
{
    struct Case {
        int yoyo;
        int expected;
    };
    // An odd yoyo count ends on a backward leg and so at 0, an even one at 100. The endless -1 has
    // no last leg and takes the forward end.
    for (const Case& c : {Case{1, 0}, Case{2, 100}, Case{3, 0}, Case{-1, 100}, Case{0, 100}}) {
        values.clear();
        completions = 0;
        auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 100, 1000, 0));
        tween->SetYoyoCount(c.yoyo);
        tween->SetCompletionHandler([this] { ++completions; });
        tween->Update(0);
        tween->Update(300);
        tween->Finish();
        // The second call finds the tween ended and must not run the handler again.
        tween->Finish();
        EXPECT_EQ(values.back(), c.expected) << "yoyo " << c.yoyo;
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(tween->Update(400));
    }
}

TEST_F(TweenTest, StopKeepsTheValueAndSkipsTheHandler)
{
    auto tween = std::unique_ptr<TTween<int>>(MakeTween(0, 100, 1000, 0));
    tween->SetCompletionHandler([this] { ++completions; });
    tween->Update(0);
    tween->Update(500);
    tween->Stop();
    // A stopped tween counts as ended, so Finish neither moves the value from 50 to 100 nor runs
    // the handler.
    tween->Finish();
    EXPECT_TRUE(tween->Update(2000));
    EXPECT_EQ(values, (std::vector<int>{0, 50}));
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, QueueStartsTheNextTweenInTheSamePass)
{
    CTweenQueue queue;
    EXPECT_TRUE(CTweenQueue().Update(0));
    queue.Push(MakeTween(0, 100, 100, 0));
    queue.Push(MakeTween(200, 300, 100, 20));
    EXPECT_FALSE(queue.Update(900));
    // When the first tween ends at 1000, the same call gives the second its first update. It
    // writes 200 at once, waits out its delay of 20, is at 250 after 50 of its 100 ms and ends at
    // 1120.
    EXPECT_FALSE(queue.Update(1000)); // first ends, second starts at 1020
    EXPECT_FALSE(queue.Update(1070));
    EXPECT_TRUE(queue.Update(1120));
    EXPECT_EQ(values, (std::vector<int>{0, 100, 200, 250, 300}));
}

TEST_F(TweenTest, QueueFinishRunsEveryTweenToItsEnd)
{
    CTweenQueue queue;
    auto* first = MakeTween(0, 10, 100, 0);
    auto* second = MakeTween(20, 30, 100, 0);
    first->SetCompletionHandler([this] { ++completions; });
    second->SetCompletionHandler([this] { ++completions; });
    queue.Push(first);
    queue.Push(second);
    // No update came before, so each tween jumps to its end value without writing its start, in
    // queue order, and both handlers run.
    queue.Finish();
    EXPECT_EQ(values, (std::vector<int>{10, 30}));
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(queue.Update(0));
}

TEST_F(TweenTest, QueuedTweenMayEndItsOwnQueueFromItsCompletionHandler)
{
    // The end action of a queued tween stops (or finishes) the queue that is running it.
    for (const bool finish : {false, true}) {
        values.clear();
        completions = 0;
        auto* queue = new CTweenQueue();
        const unsigned id = RegisterTween(queue);
        auto* first = MakeTween(0, 10, 100, 0);
        // At time 100 this runs while the queue is still updating the tween that owns the handler,
        // so the queue may only be marked as ended here; deleting it has to wait until the update
        // returns. Stopped, the queue never starts the second tween; finished, it takes it to 30
        // and runs its handler.
        first->SetCompletionHandler([id, finish] { finish ? FinishTween(id) : StopTween(id); });
        auto* second = MakeTween(20, 30, 100, 0);
        second->SetCompletionHandler([this] { ++completions; });
        queue->Push(first);
        queue->Push(second);
        UpdateAllTweens(0);
        UpdateAllTweens(100);
        EXPECT_FALSE(IsTweenRegistered(id));
        EXPECT_EQ(values, finish ? (std::vector<int>{0, 10, 30}) : (std::vector<int>{0, 10}));
        EXPECT_EQ(completions, finish ? 1 : 0);
    }
}

TEST_F(TweenTest, RegistryIdsStartAtOneAndAreNeverReused)
{
    const unsigned a = RegisterTween(MakeTween(0, 1, 10, 0));
    const unsigned b = RegisterTween(MakeTween(0, 1, 10, 0));
    // Other tests in the same process may have used ids before, so the first id here is only known
    // to be at least 1.
    EXPECT_GE(a, 1u);
    EXPECT_EQ(b, a + 1);
    UpdateAllTweens(0);
    UpdateAllTweens(10);
    EXPECT_FALSE(IsTweenRegistered(a));
    DeleteAllTweens();
    // Emptying the registry does not reset the counter, so an old id that someone still holds
    // cannot come to mean a newer tween.
    EXPECT_EQ(RegisterTween(MakeTween(0, 1, 10, 0)), b + 1);
    EXPECT_FALSE(IsTweenRegistered(0));
}

TEST_F(TweenTest, RegistryDeletesEndedTweensAndRunsTheirHandler)
{
    const unsigned id = RegisterTween(MakeTween(0, 100, 100, 0));
    FindIntTween(id)->SetCompletionHandler([this] { ++completions; });
    UpdateAllTweens(0);
    EXPECT_TRUE(IsTweenRegistered(id));
    UpdateAllTweens(100);
    EXPECT_FALSE(IsTweenRegistered(id));
    EXPECT_EQ(FindIntTween(id), nullptr);
    EXPECT_EQ(completions, 1);
    // The id belongs to a deleted tween by now; both calls must do nothing, and the handler is not
    // run a second time.
    StopTween(id);
    FinishTween(id);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, StoppedTweenStaysRegisteredUntilTheNextPass)
{
    const unsigned id = RegisterTween(MakeTween(0, 100, 100, 0));
    // Stopping only marks the tween. The next pass deletes it without writing a value, which is
    // why the list stays empty.
    StopTween(id);
    EXPECT_TRUE(IsTweenRegistered(id));
    UpdateAllTweens(0);
    EXPECT_FALSE(IsTweenRegistered(id));
    EXPECT_TRUE(values.empty());
}

TEST_F(TweenTest, FindIntTweenRejectsOtherKinds)
{
    const unsigned queueId = RegisterTween(new CTweenQueue());
    EXPECT_TRUE(IsTweenRegistered(queueId));
    // A queue is registered like a tween but has no int value, so the lookup gives null, just as
    // it does for an unknown id.
    EXPECT_EQ(FindIntTween(queueId), nullptr);
    EXPECT_EQ(FindIntTween(queueId + 1000), nullptr);
}

TEST_F(TweenTest, TweenRegisteredDuringAPassWaitsForTheNext)
{
    unsigned inner = 0;
    std::vector<int> innerValues;
    auto* outer = new TTween<int>(
        [&](int) {
            // The outer setter runs at every update, so this check keeps it to a single inner
            // tween.
            if (inner == 0) {
                inner = RegisterTween(new TTween<int>([&](int v) { innerValues.push_back(v); }, 5, 6, 100, 0));
            }
        },
        0, 100, 100, 0);
    RegisterTween(outer);
    UpdateAllTweens(0);
    ASSERT_NE(inner, 0u);
    EXPECT_TRUE(IsTweenRegistered(inner));
    EXPECT_TRUE(innerValues.empty());
    // The inner tween gets its first update in this pass and starts from it, so it writes 5
    // although it was registered at time 0.
    UpdateAllTweens(50);
    EXPECT_EQ(innerValues, (std::vector<int>{5}));
}

TEST_F(TweenTest, APassRunsTweensInIdOrder)
{
    // Each tween writes its own number into the list: of two tweens on one property the newer
    // writes last, every pass.
    std::vector<unsigned> order;
    for (unsigned i = 0; i < 300; ++i) {
        RegisterTween(new TTween<int>([&order, i](int) { order.push_back(i); }, 0, 1, 1000, 0));
    }
    UpdateAllTweens(0);
    std::vector<unsigned> expected(300);
    for (unsigned i = 0; i < 300; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
    order.clear();
    // At 10 of 1000 ms the value is 0.01, cut to 0 as before. The setters are called all the same,
    // so each pass records all 300 numbers.
    UpdateAllTweens(10);
    EXPECT_EQ(order, expected);
}

TEST_F(TweenTest, HandlersMayEndOtherTweensDuringAPass)
{
    // Each tween's handler finishes and stops all the others: whichever the pass reaches first,
    // the rest must be skipped or ended safely, including those already deleted in this pass.
    std::vector<unsigned> ids;
    for (int i = 0; i < 4; ++i) {
        auto* tween = MakeTween(0, 10, 100, 0);
        tween->SetCompletionHandler([this, &ids] {
            ++completions;
            // Finishing another tween runs its handler inside this one, and that handler walks the
            // same list again. This comes to an end because a tween already counts as ended when
            // its handler runs, so finishing it again does nothing and the four handlers run once
            // each.
            for (unsigned other : ids) {
                FinishTween(other);
                StopTween(other);
                FindIntTween(other);
            }
        });
        ids.push_back(RegisterTween(tween));
    }
    UpdateAllTweens(0);
    UpdateAllTweens(100);
    EXPECT_EQ(completions, 4);
    for (unsigned id : ids) {
        EXPECT_FALSE(IsTweenRegistered(id));
    }
}

TEST_F(TweenTest, DeleteAllTweensEmptiesTheRegistry)
{
    const unsigned id = RegisterTween(MakeTween(0, 100, 100, 0));
    // Deleting is not finishing: no end value is written, and the pass that follows finds nothing
    // to run.
    DeleteAllTweens();
    EXPECT_FALSE(IsTweenRegistered(id));
    UpdateAllTweens(0);
    EXPECT_TRUE(values.empty());
}

} // namespace
