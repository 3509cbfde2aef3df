#include <gtest/gtest.h>

#include "app/CFps.h"
#include "app/CTimer.h"
#include "platform/os/OsServices.h"

namespace taliven {
namespace {

// The manual clock moves only by the test and by sleeping, so pacing is seen exactly.
class FpsTest : public ::testing::Test {
 protected:
  void SetUp() override { os::SetManualClock(true, 5000); }
  void TearDown() override {
    os::SetManualClock(false);
    DeleteTimer();
  }
  std::uint32_t Now() { return GetTimer()->GetTime(); }
};

TEST_F(FpsTest, SixtyFramesTakeSixtyPeriods) {
  CFps fps(0);
  EXPECT_EQ(fps.GetPeriod(), 17066u);
  fps.Wait();  // the first frame only starts the schedule
  EXPECT_EQ(Now(), 5000u);
  for (int i = 0; i < 60; ++i) {
    fps.Wait();
    EXPECT_FALSE(fps.IsLate());
    EXPECT_EQ(fps.GetTime(), Now());
  }
  EXPECT_EQ(Now() - 5000, 1023960u / 1024);  // whole ms; the rest is carried into the next frame
  for (int i = 0; i < 540; ++i) fps.Wait();
  EXPECT_EQ(Now() - 5000, 600u * 17066 / 1024);
}

TEST_F(FpsTest, SlowFrameIsLateOnceAndTheNextIsPacedAgain) {
  CFps fps(60);
  fps.Wait();
  fps.Wait();
  os::AdvanceManualClock(20);  // a slow update
  std::uint32_t before = Now();
  fps.Wait();
  EXPECT_TRUE(fps.IsLate());
  EXPECT_EQ(Now(), before);  // no sleep
  fps.Wait();
  EXPECT_FALSE(fps.IsLate());
  EXPECT_GT(Now(), before);
}

TEST_F(FpsTest, VerySlowFrameStaysLateUntilTheScheduleCatchesUp) {
  CFps fps(60);
  fps.Wait();
  fps.Wait();
  os::AdvanceManualClock(40);
  fps.Wait();
  EXPECT_TRUE(fps.IsLate());
  fps.Wait();
  EXPECT_TRUE(fps.IsLate());
  fps.Wait();
  EXPECT_FALSE(fps.IsLate());
}

TEST_F(FpsTest, StallOfASecondRestartsTheSchedule) {
  CFps fps(60);
  fps.Wait();
  fps.Wait();
  os::AdvanceManualClock(1000);
  std::uint32_t before = Now();
  fps.Wait();
  EXPECT_FALSE(fps.IsLate());
  EXPECT_EQ(Now(), before);
  fps.Wait();  // one period from the restart, no burst of late frames
  EXPECT_FALSE(fps.IsLate());
  EXPECT_EQ(Now() - before, 16u);
}

TEST_F(FpsTest, NoWaitNeitherSleepsNorMarksLate) {
  CFps fps(60);
  fps.Wait();
  fps.SetNoWait(true);
  std::uint32_t before = Now();
  for (int i = 0; i < 10; ++i) {
    os::AdvanceManualClock(50);
    fps.Wait();
    EXPECT_FALSE(fps.IsLate());
  }
  EXPECT_EQ(Now() - before, 500u);
  fps.SetNoWait(false);
  fps.Wait();  // only starts a new schedule
  EXPECT_EQ(Now() - before, 500u);
  fps.Wait();
  EXPECT_EQ(Now() - before, 516u);
}

TEST_F(FpsTest, PacingCrossesTheWrapOfTheUnitClock) {
  // Samples in 1/1024 ms wrap every 2^22 ms; the pacing must not mistake that for a stall.
  os::SetManualClock(true, (1u << 22) - 20);
  CFps fps(60);
  fps.Wait();
  std::uint32_t before = Now();
  for (int i = 0; i < 6; ++i) {
    fps.Wait();
    EXPECT_FALSE(fps.IsLate());
  }
  EXPECT_EQ(Now() - before, 6u * 17066 / 1024);
}

TEST_F(FpsTest, SetFpsKeepsTheRateForZero) {
  CFps fps(30);
  EXPECT_EQ(fps.GetPeriod(), 34133u);
  fps.SetFps(0);
  EXPECT_EQ(fps.GetPeriod(), 34133u);
  fps.SetFps(60);
  EXPECT_EQ(fps.GetPeriod(), 17066u);
}

}  // namespace
}  // namespace taliven
