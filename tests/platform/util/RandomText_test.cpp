// Random texts from the clock-seeded generator.

#include "platform/util/RandomText.h"

#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

TEST(RandomText, CharacterSetsAndSameSecondRepeats) {
    // The generator is seeded from the clock. Virtual time holds the second still, so two calls
    // can be compared without the real clock ticking between them.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1300000000));

    std::string hex = RandomAlphanumericString(1000);
    ASSERT_EQ(hex.size(), 1000u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // In 1000 characters, a run without a single letter is practically impossible, so this catches
    // a digits-only generator.
    EXPECT_NE(hex.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(RandomAlphanumericString(1000), hex);

    std::string unambiguous = RandomUnambiguousString(1000);
    ASSERT_EQ(unambiguous.size(), 1000u);
    EXPECT_EQ(unambiguous.find_first_not_of("34679ACEFGHJKLMNPQRTWXY"), std::string::npos);
    EXPECT_EQ(RandomUnambiguousString(1000), unambiguous);

    // Moving the clock changes the seed and therefore the text.
    mac::Clock::advance(1000);
    EXPECT_NE(RandomUnambiguousString(1000), unambiguous);

    // Zero and negative lengths give an empty string.
    EXPECT_EQ(RandomAlphanumericString(0), "");
    EXPECT_EQ(RandomUnambiguousString(-3), "");
}

} // namespace
