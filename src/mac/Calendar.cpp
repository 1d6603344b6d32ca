#include "mac/Calendar.h"

#include "mac/Clock.h"

#include <chrono>
#include <cmath>

namespace mac {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 0000-03-01 (the start of the shifted calendar below) to 2001-01-01.
constexpr std::int64_t kDaysTo2001 = 730791;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The day of a finite time (days since 2001-01-01) and the seconds into it. The division may round
// across a day boundary; the remainder says which side the time is on.
std::int64_t splitDay(double at, double& secondOfDay) {
    double dayFloor = std::floor(at / kSecondsPerDay);
    secondOfDay = at - dayFloor * kSecondsPerDay;
    if (secondOfDay < 0) {
        dayFloor -= 1;
        secondOfDay += kSecondsPerDay;
    } else if (secondOfDay >= kSecondsPerDay) {
        dayFloor += 1;
        secondOfDay -= kSecondsPerDay;
    }
    return static_cast<std::int64_t>(dayFloor);
}

} // namespace

double absoluteTimeGetCurrent() {
    const auto sinceEpoch = Clock::wallNow().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kAbsoluteTimeIntervalSince1970;
}

// Years counted from March, so the leap day ends a year; 400-year eras of 146097 days.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - kDaysTo2001;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += kDaysTo2001;
    const std::int64_t era = floorDiv(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

GregorianDate absoluteTimeGetGregorianDate(double at) {
    GregorianDate out;
    if (!std::isfinite(at))
        return out;
    double secondOfDay = 0;
    const std::int64_t days = splitDay(at, secondOfDay);
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>((secondOfDay - hour * 3600) / 60);
    out.year = static_cast<std::int32_t>(year);
    out.month = static_cast<std::int8_t>(month);
    out.day = static_cast<std::int8_t>(day);
    out.hour = static_cast<std::int8_t>(hour);
    out.minute = static_cast<std::int8_t>(minute);
    out.second = secondOfDay - hour * 3600 - minute * 60;
    return out;
}

double gregorianDateGetAbsoluteTime(const GregorianDate& date) {
    // Months out of 1-12 carry into the year; days, hours and minutes count on linearly.
    const std::int64_t monthIndex = static_cast<std::int64_t>(date.month) - 1;
    const std::int64_t year = static_cast<std::int64_t>(date.year) + floorDiv(monthIndex, 12);
    const unsigned month = static_cast<unsigned>(monthIndex - floorDiv(monthIndex, 12) * 12 + 1);
    const std::int64_t days = daysFromCivil(year, month, 1) + date.day - 1;
    const std::int64_t wholeSeconds = days * kSecondsPerDay + date.hour * 3600 + date.minute * 60;
    return static_cast<double>(wholeSeconds) + date.second;
}

int absoluteTimeGetDayOfWeek(double at) {
    if (!std::isfinite(at))
        return 0;
    // 2001-01-01 was a Monday.
    double secondOfDay = 0;
    const std::int64_t days = splitDay(at, secondOfDay);
    return static_cast<int>(days - floorDiv(days, 7) * 7) + 1;
}

} // namespace mac
