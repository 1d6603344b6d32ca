// The platform's absolute time and its UTC Gregorian calendar, checked against the standard
// library's civil calendar.

#include "mac/Calendar.h"

#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono;

// Days from 1 January 1970 to 1 January 2001: 31 years of 365 days are 11315, plus 8 leap days
// from 1972 to 2000.
constexpr std::int64_t kUnixDaysTo2001 = 11323;

} // namespace

TEST(Calendar, DaysAndCivilDatesAgreeWithTheStandardCalendarFrom1600To10000) {
    const std::int64_t first = sys_days{year{1600} / January / 1}.time_since_epoch().count() - kUnixDaysTo2001;
    const std::int64_t last = sys_days{year{10000} / December / 31}.time_since_epoch().count() - kUnixDaysTo2001;
    // Each day goes to a civil date and back, so the two functions are checked as inverses. ASSERT
    // stops at the first wrong day; EXPECT could report millions.
    for (std::int64_t days = first; days <= last; ++days) {
        const year_month_day expected{sys_days{std::chrono::days{days + kUnixDaysTo2001}}};
        std::int64_t y = 0;
        unsigned m = 0, d = 0;
        mac::civilFromDays(days, y, m, d);
        ASSERT_EQ(y, static_cast<int>(expected.year())) << days;
        ASSERT_EQ(m, static_cast<unsigned>(expected.month())) << days;
        ASSERT_EQ(d, static_cast<unsigned>(expected.day())) << days;
        ASSERT_EQ(mac::daysFromCivil(y, m, d), days);
    }
    EXPECT_EQ(mac::daysFromCivil(2001, 1, 1), 0);
    // 1601 to 2001 is one full Gregorian cycle of 400 years: 400 * 365 + 97 leap days = 146097.
    EXPECT_EQ(mac::daysFromCivil(1601, 1, 1), -146097);
}

TEST(Calendar, GregorianFieldsOfAbsoluteTimes) {
    // at is in seconds since the start of 2001 in UTC, and weekday runs from 1 for Monday to 7 for
    // Sunday. Negative times need rounding down: -1 is day -1 plus 86399 seconds, so 31 December
    // 2000, 23:59:59.
    struct Case {
        double at;
        int year, month, day, hour, minute;
        double second;
        int weekday;
    } cases[] = {
        {0, 2001, 1, 1, 0, 0, 0, 1},
        {-1, 2000, 12, 31, 23, 59, 59, 7},
        {-12622780800.0, 1601, 1, 1, 0, 0, 0, 1},
        {325945805.25, 2011, 5, 1, 12, 30, 5.25, 7},
        {252423993599.5, 9999, 12, 31, 23, 59, 59.5, 5},
        // Just before midnight: the division rounds up to the next day, the fields must not.
        {86400.0 * 4000 - 1e-6, 2011, 12, 14, 23, 59, 60 - 1e-6, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const mac::GregorianDate g = mac::absoluteTimeGetGregorianDate(c.at);
        EXPECT_EQ(g.year, c.year);
        EXPECT_EQ(g.month, c.month);
        EXPECT_EQ(g.day, c.day);
        EXPECT_EQ(g.hour, c.hour);
        EXPECT_EQ(g.minute, c.minute);
        // Near the year 9999 neighbouring doubles are about 3e-5 seconds apart, so an exact
        // comparison would ask too much.
        EXPECT_NEAR(g.second, c.second, 1e-4);
        EXPECT_EQ(mac::absoluteTimeGetDayOfWeek(c.at), c.weekday);
        EXPECT_NEAR(mac::gregorianDateGetAbsoluteTime(g), c.at, 1e-4);
    }
    // Infinity has no date; the result is 0, which is outside the weekday range.
    EXPECT_EQ(mac::absoluteTimeGetDayOfWeek(INFINITY), 0);
    EXPECT_EQ(mac::absoluteTimeGetGregorianDate(INFINITY).year, 0);
}

TEST(Calendar, FieldsOutOfRangeCarryOver) {
    mac::GregorianDate date;
    date.year = 2011;
    date.month = 13;
    date.day = 0;
    // Day 0 of the thirteenth month of 2011 is 31 December 2011.
    EXPECT_EQ(mac::gregorianDateGetAbsoluteTime(date), mac::daysFromCivil(2011, 12, 31) * 86400.0);
    // Month 0 is the month before January, so with year still 2011 this is December 2010.
    date.month = 0;
    date.day = 1;
    EXPECT_EQ(mac::gregorianDateGetAbsoluteTime(date), mac::daysFromCivil(2010, 12, 1) * 86400.0);
}

TEST(Calendar, TheCurrentTimeMovesWithVirtualTime) {
    // Virtual mode comes before the start is set and ends with the scope, so later tests do not
    // inherit it.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    mac::Clock::setVirtualWallStart(sys_days{year{2011} / May / 1});
    const double start = mac::absoluteTimeGetCurrent();
    EXPECT_NEAR(start, mac::daysFromCivil(2011, 5, 1) * 86400.0, 1e-3);
    // The clock advances in milliseconds while absolute time is in seconds, hence 90.
    mac::Clock::advance(90000);
    EXPECT_NEAR(mac::absoluteTimeGetCurrent() - start, 90.0, 1e-6);
}
