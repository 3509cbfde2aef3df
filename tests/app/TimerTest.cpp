/*
 * Checks the shared timer object, its 32-bit millisecond count and the local date, using a manual
 * clock where exact values matter.
 */
#include "app/CTimer.h"

#include "platform/os/OsServices.h"

#include <gtest/gtest.h>

namespace os = taliven::os;
using taliven::GetTimer;

namespace {

class TimerTest : public ::testing::Test {
protected:
    // Clock mode and tick offset outlive a test, so they are reset along with the timer.
    void TearDown() override
    {
        os::SetManualClock(false);
        os::SetTickOffset(0);
        taliven::DeleteTimer();
    }
};

TEST_F(TimerTest, GetTimerMakesOneInstanceUntilDeleted)
{
    taliven::CTimer* first = GetTimer();
    EXPECT_EQ(GetTimer(), first);
    taliven::DeleteTimer();
    // A second delete with no instance left must do nothing.
    taliven::DeleteTimer();
    EXPECT_NE(GetTimer(), nullptr);
}

TEST_F(TimerTest, TimeWrapsAtTwoToThe32)
{
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, yet the unsigned difference is still 0x20.
    os::SetManualClock(true, 0xFFFFFFF0u);
    const uint32_t before = GetTimer()->GetTime();
    taliven::SleepMs(0x20);
    const uint32_t after = GetTimer()->GetTime();
    EXPECT_EQ(after, 0x10u);
    EXPECT_EQ(after - before, 0x20u);
}

TEST_F(TimerTest, LocalDateTimeFieldsAreInRange)
{
    // Each start value is out of range, so a field left unwritten fails.
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    taliven::GetLocalDateTime(year, month, day, hour, minute, second);
    EXPECT_GE(year, 2020);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(day, 1);
    EXPECT_LE(day, 31);
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
    EXPECT_GE(minute, 0);
    EXPECT_LE(minute, 59);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 60);
}

} // namespace
