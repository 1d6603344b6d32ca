#pragma once
// The platform's absolute time and its Gregorian calendar without a time zone (Core Foundation's
// CFAbsoluteTime, CFGregorianDate and the calendar functions called with no zone). Absolute time is
// seconds since 2001-01-01T00:00:00 UTC; the calendar is the proleptic Gregorian one in UTC.

#include <cstdint>

namespace mac {

// 2001-01-01T00:00:00 UTC in Unix seconds.
constexpr double kAbsoluteTimeIntervalSince1970 = 978307200.0;

// The current absolute time, read through the clock seam (so virtual time moves it).
double absoluteTimeGetCurrent();

struct GregorianDate {
    std::int32_t year = 0;
    std::int8_t month = 0;
    std::int8_t day = 0;
    std::int8_t hour = 0;
    std::int8_t minute = 0;
    double second = 0;
};

// The calendar fields of an absolute time in UTC; second holds the fraction. A time that is not
// finite gives the all-zero record.
GregorianDate absoluteTimeGetGregorianDate(double at);
// The absolute time of calendar fields in UTC. Fields out of their usual ranges carry over (month 13
// is January of the next year, day 0 the last day of the month before).
double gregorianDateGetAbsoluteTime(const GregorianDate& date);
// 1 Monday .. 7 Sunday, in UTC; 0 for a time that is not finite.
int absoluteTimeGetDayOfWeek(double at);

// Days since 2001-01-01 of a proleptic Gregorian date (month 1-12, any day) and back.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

} // namespace mac
