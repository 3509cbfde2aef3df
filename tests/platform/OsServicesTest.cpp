#include "platform/os/OsServices.h"

#include <gtest/gtest.h>

namespace os = taliven::os;

namespace {

class OsClockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        os::SetManualClock(false);
        os::SetTickOffset(0);
    }
};

TEST_F(OsClockTest, OffsetCarriesTheRealClockAcrossTheWrap)
{
    const uint32_t raw = os::GetTickCount();
    // Put the reading 5 ms before the wrap, then let real time pass it.
    os::SetTickOffset(0xFFFFFFFBu - raw);
    const uint32_t before = os::GetTickCount();
    os::SleepMilliseconds(20);
    const uint32_t after = os::GetTickCount();
    EXPECT_GE(before, 0xFFFFFFFBu);
    EXPECT_LT(after, 1000u);
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 1000u);
}

TEST_F(OsClockTest, ManualClockMovesOnlyWhenDriven)
{
    os::SetManualClock(true, 1000);
    EXPECT_EQ(os::GetTickCount(), 1000u);
    os::AdvanceManualClock(16);
    os::SleepMilliseconds(1);
    EXPECT_EQ(os::GetTickCount(), 1017u);
}

} // namespace
