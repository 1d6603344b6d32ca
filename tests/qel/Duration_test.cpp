// The two text forms of a duration, both ways, with their clamping and their strict field rules.

#include "qel/Time.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::Duration;
using QelTest::S;

namespace {

// One day in milliseconds, the unit a Duration is built from.
constexpr std::int64_t kDay = 86400000;

} // namespace

// Short values drop the leading fields: 65000 is 01:05 and 5000 just 05, while a day count brings
// in hours, minutes and seconds. Milliseconds appear when they are not zero, in three digits.
// -90061001 is one day, hour, minute, second and millisecond under a single sign.
TEST(Duration, ToTextAndBack) {
    struct Case {
        std::int64_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "00"},
        {5000, "05"},
        {5250, "05.250"},
        {60000, "01:00"},
        {65000, "01:05"},
        {3600000, "01:00:00"},
        {kDay + 2 * 3600000, "1.02:00:00"},
        {-90061001, "-1.01:01:01.001"},
        {-1, "-00.001"},
        {Duration::kFiniteMaximum - 1, "2147483647.23:59:59.998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Duration(c.milliseconds).ToString(), S(c.text));
        EXPECT_EQ(Duration::Parse(S(c.text)), Duration(c.milliseconds));
    }
    // Values beyond the finite range are written as its ends.
    EXPECT_EQ(Duration::Null().ToString(), S("-2147483647.23:59:59.999"));
    // Parse reads both of these texts back as the same special values, so they survive a round
    // trip.
    EXPECT_EQ(Duration::Infinite().ToString(), S("2147483647.23:59:59.999"));
}

TEST(Duration, ParseRejectsAndClamps) {
    struct Case {
        const char* text;
        Duration expected;
    } cases[] = {
        {"1.02:03:04.005", Duration(kDay + 2 * 3600000 + 3 * 60000 + 4005)},
        {"00:00:00", Duration(0)},
        {"5", Duration::Null()},
        {"", Duration::Null()},
        {"-5", Duration::Null()},
        {"1:05", Duration::Null()},
        {"01.02:03:04", Duration::Null()}, // a leading zero in the days
        {"0.01:00:00", Duration::Null()},
        {"05.25", Duration::Null()},
        {"05.2500", Duration::Null()},
        {"60", Duration::Null()},
        {"60:00", Duration::Null()},
        {"24:00:00", Duration::Null()},
        {"1.05", Duration::Null()},
        {"1.02:03", Duration::Null()}, // days need hours
        {"x01:05", Duration::Null()},
        {":05", Duration::Null()},
        {"01:05 ", Duration::Null()},
        {"12345678901.00:00:00", Duration::Null()},
        // At or beyond the finite ends: positive infinity, or the null duration.
        {"2147483647.23:59:59.999", Duration::Infinite()},
        {"9999999999.00:00:00", Duration::Infinite()},
        {"-2147483647.23:59:59.999", Duration::Null()},
        {"-2147483647.23:59:59.998", Duration(-Duration::kFiniteMaximum + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Hours, minutes and seconds need two digits and milliseconds three. A ten-digit day count
        // is read and clamped, while eleven digits are refused. The ends are uneven: the positive
        // one becomes infinite, the negative one null, and one millisecond inside them the value
        // stays finite.
        EXPECT_EQ(Duration::Parse(S(c.text)), c.expected);
    }
}

TEST(Duration, Iso8601TextAndBack) {
    struct Case {
        std::int64_t milliseconds;
        const char* text;
    } cases[] = {
        {0, "PT0S"},
        {90000, "PT1M30S"},
        {3 * kDay, "P3D"},
        {kDay + 30000, "P1DT0H0M30S"},
        {1500, "PT1.500S"},
        {-1500, "-PT1.500S"},
        {-2 * 3600000, "-PT2H0M0S"},
        {3600000 + 5, "PT1H0M0.005S"},
        {10 * 60000, "PT10M0S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Once a larger part is followed by a time, the smaller fields are written even when zero:
        // 30 seconds past a day is P1DT0H0M30S. Whole days stop at P3D with no time part.
        EXPECT_EQ(Duration(c.milliseconds).ToIso8601String(), S(c.text));
        EXPECT_EQ(Duration::FromIso8601String(S(c.text)), Duration(c.milliseconds));
    }
    // Null is written as the negative finite end, which the reader takes back as null.
    EXPECT_EQ(Duration::Null().ToIso8601String(), S("-P2147483647DT23H59M59.999S"));
}

TEST(Duration, FromIso8601TextRejectsAndClamps) {
    struct Case {
        const char* text;
        Duration expected;
    } cases[] = {
        {"P1D", Duration(kDay)},
        {"PT30S", Duration(30000)},
        {"PT1H", Duration(3600000)},
        {"PT1H30S", Duration(3600000 + 30000)},
        {"P0D", Duration(0)},
        {"PT", Duration::Null()},
        {"P", Duration::Null()},
        {"-P", Duration::Null()},
        {"P1DT", Duration::Null()},
        {"PT05S", Duration::Null()},
        {"P01D", Duration::Null()},
        {"PT25H", Duration::Null()},
        {"PT90M", Duration::Null()},
        {"PT60S", Duration::Null()},
        {"PT1.5S", Duration::Null()},
        {"PT1.5000S", Duration::Null()},
        {"PT1M1H", Duration::Null()},
        {"PT1S ", Duration::Null()},
        {"XT1S", Duration::Null()},
        {"P2147483648D", Duration::Null()}, // beyond a signed 32-bit count
        {"P2147483647DT23H59M59.999S", Duration::Infinite()},
        {"-P2147483647DT23H59M59.999S", Duration::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reader is looser than the writer about skipped fields, so PT1H30S is fine, but a T
        // needs a field after it, fields keep their order and leading zeros are refused. PT90M is
        // not carried into an hour. A day count that is too large gives null here, where the plain
        // form clamps to infinity.
        EXPECT_EQ(Duration::FromIso8601String(S(c.text)), c.expected);
    }
}
