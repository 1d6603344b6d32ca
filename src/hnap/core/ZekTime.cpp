/*
 * Converts between calendar fields and seconds since 1970. The UTC direction is pure integer
 * arithmetic, while local time and the broken-down forms go through the C library.
 */
#include "hnap/core/ZekTime.h"

#include <climits>

namespace {

int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division rounds toward zero: -1 / 12 is 0, but the floor wanted here is -1.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1970-01-01 to year-month-day of the proleptic Gregorian calendar (month 1-12).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, so a leap day falls at the year's end.
    year -= month <= 2 ? 1 : 0;
    int64_t era = floorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and dayOfEra 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

int64_t Zek_UTCFieldsToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    // Months outside 1-12 move the year, like mktime; days, hours, minutes and seconds carry
    // through the plain sum.
    int64_t monthIndex = month - 1;
    year += floorDiv(monthIndex, 12);
    // Month 0 of 2024 becomes index 11 of 2023, December.
    monthIndex -= floorDiv(monthIndex, 12) * 12;
    int64_t days = daysFromCivil(year, monthIndex + 1, 1) + day - 1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

time_t Zek_MakeTime(int year, int month, int day, int hour, int minute, int second, bool utc) {
    if (utc)
        return static_cast<time_t>(Zek_UTCFieldsToSeconds(year, month, day, hour, minute, second));
    // Below this, year - 1900 would overflow.
    if (year < INT_MIN + 1900)
        return -1;
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Lets mktime work out whether daylight saving applies.
    fields.tm_isdst = -1;
    return mktime(&fields);
}

struct tm* Zek_GmTime(time_t seconds, struct tm* out) {
    return out ? gmtime_r(&seconds, out) : nullptr;
}

struct tm* Zek_LocalTime(time_t seconds, struct tm* out) {
    return out ? localtime_r(&seconds, out) : nullptr;
}
