// The simulators' "--time" option: the same choice Setup's headless mode offers.
#include "serve/ClockOption.h"

#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Checks which option texts become a clock scale and which become no value, and that applying a
// scale changes the mode and speed the static clock reports.
TEST(ClockOption, RealOrAPositiveScale) {
    const struct {
        std::string value;
        std::optional<double> scale;
    } cases[] = {
        {"real", 1.0},         {"10", 10.0},          {"2.5", 2.5},          {"1", 1.0},
        {"0", std::nullopt},   {"-4", std::nullopt},  {"", std::nullopt},    {"fast", std::nullopt},
        {"10x", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"Real", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(simserve::parseTimeOption(c.value), c.scale);
    }
}

TEST(ClockOption, AScaleRunsTheClockThatMuchFaster) {
    mac::ScopedClockMode restore(mac::ClockMode::Real);
    simserve::applyTimeScale(20.0);
    EXPECT_EQ(mac::Clock::mode(), mac::ClockMode::Scaled);
    EXPECT_EQ(mac::Clock::scale(), 20.0);
    // The clock is still Scaled here, so this shows that a scale of 1.0 returns it to Real mode
    // instead of leaving it Scaled at 1.0.
    simserve::applyTimeScale(1.0);
    EXPECT_EQ(mac::Clock::mode(), mac::ClockMode::Real);
}

} // namespace
