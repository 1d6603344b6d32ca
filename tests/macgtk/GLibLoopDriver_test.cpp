#include "macgtk/GLibLoopDriver.h"

#include <gtest/gtest.h>

namespace macgtk {
namespace {

struct TimeoutCase {
    const char* name;
    mac::ClockMode mode;
    double scale;
    std::optional<std::uint64_t> deadline;
    int expected;
};

class RealTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(RealTimeoutTest, TheLoopsDeadlineBecomesGLibsTimeout) {
    const TimeoutCase& c = GetParam();
    mac::ScopedClockMode mode(c.mode, c.scale);
    EXPECT_EQ(GLibLoopDriver::realTimeoutMs(c.deadline, 1000), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealTimeoutTest,
    ::testing::Values(TimeoutCase{"NothingScheduled", mac::ClockMode::Real, 1, std::nullopt, -1},
                      TimeoutCase{"DueNow", mac::ClockMode::Real, 1, 1000, 0},
                      TimeoutCase{"Overdue", mac::ClockMode::Scaled, 4, 10, 0},
                      TimeoutCase{"RealTime", mac::ClockMode::Real, 1, 1250, 250},
                      TimeoutCase{"ScaledFourTimes", mac::ClockMode::Scaled, 4, 1250, 63},
                      TimeoutCase{"ScaledSlower", mac::ClockMode::Scaled, 0.5, 1250, 500},
                      TimeoutCase{"VirtualLooksAgainSoon", mac::ClockMode::Virtual, 1, 1000000, 10},
                      TimeoutCase{"CappedAtAMinute", mac::ClockMode::Real, 1, 1000 + 3600000, 60000}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

} // namespace
} // namespace macgtk
