#pragma once
// The host's time zone (NSTimeZone's system zone) and local calendar time. The zone is the world's
// "Host/TimeZone", an IANA name; offsets and daylight saving come from ICU's zone data at the instant
// asked about, so a wall clock in virtual time reads the same local time on every machine.

#include <chrono>
#include <string>

namespace mac {

// The calendar fields of one instant in one zone.
struct LocalTime {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;          // 0 Sunday - 6 Saturday
    int yearDay = 0;          // 0-365
    int utcOffsetSeconds = 0; // east of UTC, daylight saving included
    bool daylightSaving = false;
};

class TimeZone {
public:
    // The world's zone name; "UTC" when the world names none or names a zone ICU does not know.
    static std::string systemTimeZoneName();
    static bool isKnownZone(const std::string& name);

    static LocalTime localTime(std::chrono::system_clock::time_point when, const std::string& zoneName);
    // In the host's zone.
    static LocalTime localTime(std::chrono::system_clock::time_point when);
};

// strftime conversions of the instant in the host's zone, always in the C locale ("AM"/"PM", English
// names); "%z" is the zone's offset at that instant.
std::string formatLocalTime(const char* format, std::chrono::system_clock::time_point when);

} // namespace mac
