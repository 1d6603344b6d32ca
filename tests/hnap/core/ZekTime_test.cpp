// The kit's time conversions, whatever the host's time zone.

#include "hnap/core/ZekTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

TEST(ZekTime, UTCFieldsDoNotDependOnTheTimeZone) {
    struct Case {
        const char* tz;
    };
    const Case zones[] = {{"UTC0"}, {"CET-1CEST,M3.5.0,M10.5.0/3"}, {"EST5EDT,M3.2.0,M11.1.0"}, {"NZST-12NZDT"}};
    const char* saved = std::getenv("TZ");
    std::string previous = saved ? saved : "";
    for (const auto& zone : zones) {
        SCOPED_TRACE(zone.tz);
        setenv("TZ", zone.tz, 1);
        tzset();
        EXPECT_EQ(Zek_MakeTime(2010, 1, 1, 0, 0, 0, true), 1262304000);
        EXPECT_EQ(Zek_MakeTime(1970, 1, 1, 0, 0, 0, true), 0);
        // Inside a daylight-saving change in the zones that have one.
        EXPECT_EQ(Zek_MakeTime(2010, 3, 28, 2, 30, 0, true), 1269743400);
        EXPECT_EQ(Zek_MakeTime(2012, 2, 29, 23, 59, 59, true), 1330559999);
        // Months past 12 carry into the year, as mktime would carry them.
        EXPECT_EQ(Zek_MakeTime(2009, 13, 1, 0, 0, 0, true), 1262304000);
        struct tm fields = {};
        ASSERT_NE(Zek_GmTime(1262304000, &fields), nullptr);
        EXPECT_EQ(fields.tm_year, 110);
        EXPECT_EQ(fields.tm_hour, 0);
    }
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(Zek_MakeTime(2010, 1, 1, 1, 0, 0, false), 1262304000) << "local fields use the zone";
    struct tm local = {};
    ASSERT_NE(Zek_LocalTime(1262304000, &local), nullptr);
    EXPECT_EQ(local.tm_hour, 1);
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
