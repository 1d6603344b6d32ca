// The host's time zone from the world, and local time through ICU's zone data.

#include "mac/TimeZone.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

// Gives the small world another host time zone. A null zone removes the entry altogether, which is
// a different case from an empty name.
mac::Value worldInZone(const char* zone) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    if (zone)
        host.set("TimeZone", zone);
    else
        host.erase("TimeZone");
    world.set("Host", host);
    return world;
}

// Builds an instant from UTC calendar fields. Dates before 1970 count backwards: 1969-12-31
// 23:59:58 is two seconds before the epoch.
system_clock::time_point utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

TEST(TimeZone, TheWorldNamesTheZoneAndAnUnknownOneIsUTC) {
    struct Case {
        const char* zone;
        const char* expected;
    } cases[] = {{"America/Los_Angeles", "America/Los_Angeles"},
                 {"Asia/Kolkata", "Asia/Kolkata"},
                 {"Mars/Olympus_Mons", "UTC"},
                 {"", "UTC"},
                 {nullptr, "UTC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "(none)");
        // The zone is read from the current root's world, so each case needs a root of its own,
        // which goes away at the end of the pass.
        testsupport::TempRoot root(worldInZone(c.zone));
        EXPECT_EQ(mac::TimeZone::systemTimeZoneName(), c.expected);
    }
}

TEST(TimeZone, OffsetsAndDaylightSavingFollowTheInstant) {
    struct Case {
        const char* zone;
        system_clock::time_point when;
        // Weekdays count from Sunday as 0, so Saturday is 6. The offset is in seconds east of UTC
        // with daylight time included: India's five and a half hours are 19800.
        int year, month, day, hour, minute, second, weekday, offset;
        bool dst;
    } cases[] = {
        // The last second of standard time and the first of daylight time in California, 2011.
        {"America/Los_Angeles", utc(2011, 3, 13, 9, 59, 59), 2011, 3, 13, 1, 59, 59, 0, -8 * 3600, false},
        {"America/Los_Angeles", utc(2011, 3, 13, 10, 0, 0), 2011, 3, 13, 3, 0, 0, 0, -7 * 3600, true},
        // A local date a day behind UTC's, and one ahead of it with a half-hour offset.
        {"America/Los_Angeles", utc(2012, 1, 1, 3, 0, 0), 2011, 12, 31, 19, 0, 0, 6, -8 * 3600, false},
        {"Asia/Kolkata", utc(2011, 12, 31, 20, 0, 0), 2012, 1, 1, 1, 30, 0, 0, 19800, false},
        // Southern summer.
        {"Australia/Sydney", utc(2013, 1, 15, 0, 0, 0), 2013, 1, 15, 11, 0, 0, 2, 11 * 3600, true},
        // Before 1970.
        {"UTC", utc(1969, 12, 31, 23, 59, 58), 1969, 12, 31, 23, 59, 58, 3, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.hour));
        // In the first two cases 09:59:59 UTC less 8 hours is 01:59:59, and one second later the
        // offset is 7 hours, giving 03:00:00. The hour from two to three does not exist that day.
        mac::LocalTime t = mac::TimeZone::localTime(c.when, c.zone);
        EXPECT_EQ(t.year, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.weekday, c.weekday);
        EXPECT_EQ(t.utcOffsetSeconds, c.offset);
        EXPECT_EQ(t.daylightSaving, c.dst);
    }
}

TEST(TimeZone, FormatsInTheHostsZoneInTheCLocale) {
    // formatLocalTime is given no zone and takes New York from this root, which must therefore
    // live as long as the loop.
    testsupport::TempRoot root(worldInZone("America/New_York"));
    // In July 17:05:09 UTC less 4 hours is 13:05:09, or 01 PM. In January 05:00 less 5 hours is
    // midnight, which the twelve-hour clock writes as 12 AM. An empty format gives an empty
    // string.
    struct Case {
        system_clock::time_point when;
        const char* format;
        const char* expected;
    } cases[] = {
        {utc(2011, 7, 4, 17, 5, 9), "%m/%d/%Y at %I:%M:%S %p", "07/04/2011 at 01:05:09 PM"},
        {utc(2011, 1, 2, 5, 0, 0), "%m/%d/%Y at %I:%M:%S %p", "01/02/2011 at 12:00:00 AM"},
        {utc(2011, 7, 4, 17, 5, 9), "%Y-%m-%d %H:%M:%S %z", "2011-07-04 13:05:09 -0400"},
        {utc(2011, 1, 2, 5, 0, 0), "%Y-%m-%d %H:%M:%S %z", "2011-01-02 00:00:00 -0500"},
        {utc(2011, 1, 2, 5, 0, 0), "%A %B", "Sunday January"},
        {utc(2011, 1, 2, 5, 0, 0), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(mac::formatLocalTime(c.format, c.when), c.expected);
    }
}

} // namespace
