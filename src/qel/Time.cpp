/*
 * Does time arithmetic and UTC calendar work on a count of seconds held as a double, with positive
 * infinity standing for null. Sums and calendar conversions end in Checked, which turns an
 * out-of-range result into null, so a caller can test the final value instead of each step. The
 * start, end and yearly-rule methods split a time with ToDateTime, choose new fields and rebuild
 * it through FromFields, where DateTime::Create rejects impossible dates. The platform's calendar
 * functions convert between seconds and fields, and no state is kept between calls.
 */
#include "qel/Time.h"

#include "mac/Calendar.h"

#include <cmath>

namespace Qel {

namespace {

constexpr double kMinAbsoluteTime = -12622780800.0;   // 1601-01-01T00:00:00.000Z
constexpr double kMaxAbsoluteTime = 252423993599.999; // 9999-12-31T23:59:59.999Z
constexpr std::int32_t kMinYear = 1601;
constexpr std::int32_t kMaxYear = 9999;

// Both comparisons are false for NaN, so Checked turns NaN into null, as it does either infinity.
bool InRange(double t) {
    return t >= kMinAbsoluteTime && t <= kMaxAbsoluteTime;
}

Time Checked(double t) {
    return InRange(t) ? Time(t) : Time();
}

Time FromFields(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                std::int32_t second, std::int32_t millisecond) {
    return Time::FromDateTime(DateTime::Create(year, month, day, hour, minute, second, millisecond));
}

} // namespace

// ---- DateTime ----

DateTime DateTime::Create(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                          std::int32_t minute, std::int32_t second, std::int32_t millisecond) {
    // GetDaysInMonth gives 0 for a bad year or month, so the day test rejects those too: any day
    // of at least 1 is above 0. This must come before the casts below, which would wrap a month of
    // 257 to 1.
    if (day < 1 || day > GetDaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
        return DateTime();
    return DateTime(year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
                    static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                    static_cast<std::uint8_t>(second), static_cast<std::uint16_t>(millisecond));
}

bool DateTime::IsLeapYear(std::int32_t year) {
    if (year < kMinYear || year > kMaxYear)
        return false;
    // Century years are leap years only when divisible by 400: 1900 is not, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t DateTime::GetDaysInMonth(std::int32_t year, std::int32_t month) {
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12)
        return 0;
    static constexpr std::int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

mac::GregorianDate DateTime::ToGregorianDate() const {
    mac::GregorianDate date;
    date.year = Year;
    date.month = static_cast<std::int8_t>(Month);
    date.day = static_cast<std::int8_t>(Day);
    date.hour = static_cast<std::int8_t>(Hour);
    date.minute = static_cast<std::int8_t>(Minute);
    // The platform record has no millisecond field, so they travel as a fraction: 59 s and 999 ms
    // become 59.999.
    date.second = Second + Millisecond / 1000.0;
    return date;
}

DateTime DateTime::FromGregorianDate(const mac::GregorianDate& date) {
    // Adding 0.5 before the cast rounds to nearest: 12.3456 s gives 12346, split below into 12 s
    // and 346 ms. A value of 59.9997 s would give 60000, which Create refuses as second 60, so it
    // is held at 59999.
    std::int64_t milliseconds = static_cast<std::int64_t>(date.second * 1000 + 0.5);
    if (milliseconds >= 60000)
        milliseconds = 59999;
    return Create(date.year, date.month, date.day, date.hour, date.minute,
                  static_cast<std::int32_t>(milliseconds / 1000), static_cast<std::int32_t>(milliseconds % 1000));
}

// ---- Time ----

Time::Time(bool now) : absoluteTime_(now ? Now().absoluteTime_ : std::numeric_limits<double>::infinity()) {}

Time Time::FromAbsoluteTime(double seconds) {
    return Checked(seconds);
}

Time Time::MinValue() {
    return Time(kMinAbsoluteTime);
}

Time Time::MaxValue() {
    return Time(kMaxAbsoluteTime);
}

Time Time::Now() {
    return Checked(mac::absoluteTimeGetCurrent());
}

int Time::Compare(Time a, Time b) {
    // Null is infinity and so sorts after every finite time; two nulls compare equal.
    return a.absoluteTime_ < b.absoluteTime_ ? -1 : b.absoluteTime_ < a.absoluteTime_ ? 1 : 0;
}

Time Time::AddMilliseconds(Time time, std::int64_t milliseconds) {
    if (time.IsNull())
        return time;
    // The count is divided as a double to keep the fraction: 1500 ms adds 1.5 s.
    return Checked(time.absoluteTime_ + static_cast<double>(milliseconds) / 1000.0);
}

Time Time::SubtractMilliseconds(Time time, std::int64_t milliseconds) {
    // Negated as a double: the smallest 64-bit count has no 64-bit negation.
    if (time.IsNull())
        return time;
    return Checked(time.absoluteTime_ - static_cast<double>(milliseconds) / 1000.0);
}

Duration Time::MillisecondsBetween(Time from, Time to) {
    // Null ends are settled before the subtraction, because infinity minus infinity is NaN. Two
    // nulls are 0 apart, a null end alone gives the null duration, and a null start alone gives
    // the infinite one.
    if (to.IsNull())
        return from.IsNull() ? Duration(0) : Duration::Null();
    if (from.IsNull())
        return Duration::Infinite();
    // Truncation is toward zero, so 1.9996 s counts as 1999 ms and -1.9996 s as -1999 ms.
    const double milliseconds = std::trunc((to.absoluteTime_ - from.absoluteTime_) * 1000.0);
    // Times built with the raw constructor may lie anywhere; keep the count within 64 bits.
    if (!(milliseconds > -9.2e18))
        return Duration::Null();
    // The limits lie just inside the 64-bit range, since casting a double beyond it is undefined.
    // Both tests are written negated so that NaN fails them; it has already left through the
    // first.
    if (!(milliseconds < 9.2e18))
        return Duration::Infinite();
    return Duration(static_cast<std::int64_t>(milliseconds));
}

std::uint64_t Time::ToMilliseconds() const {
    if (IsNull())
        return std::numeric_limits<std::uint64_t>::max();
    if (!(absoluteTime_ > 0))
        return 0;
    const double milliseconds = absoluteTime_ * 1000.0;
    // 1.8e19 is a little below 2^64, so the cast stays defined; larger values share the result of
    // the null time.
    return milliseconds < 1.8e19 ? static_cast<std::uint64_t>(milliseconds) : std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t Time::CurrentMilliseconds() {
    return Now().ToMilliseconds();
}

int Time::GetDayOfWeek() const {
    return IsNull() ? 0 : mac::absoluteTimeGetDayOfWeek(absoluteTime_);
}

DateTime Time::ToDateTime() const {
    if (IsNull())
        return DateTime();
    return DateTime::FromGregorianDate(mac::absoluteTimeGetGregorianDate(absoluteTime_));
}

Time Time::FromDateTime(const DateTime& fields) {
    if (fields.IsNull())
        return Time();
    return Checked(mac::gregorianDateGetAbsoluteTime(fields.ToGregorianDate()));
}

// The period methods below share one pattern: the fields of this time are kept down to the
// period's unit and the rest set to their first or last values. A null time, or a raw one outside
// the calendar's years, gives null fields and so a null result.
Time Time::StartOfYear() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time() : FromFields(d.Year, 1, 1, 0, 0, 0, 0);
}

Time Time::EndOfYear() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time() : FromFields(d.Year, 12, 31, 23, 59, 59, 999);
}

Time Time::StartOfMonth() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time() : FromFields(d.Year, d.Month, 1, 0, 0, 0, 0);
}

Time Time::EndOfMonth() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time()
                      : FromFields(d.Year, d.Month, DateTime::GetDaysInMonth(d.Year, d.Month), 23, 59, 59, 999);
}

Time Time::StartOfDay() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time() : FromFields(d.Year, d.Month, d.Day, 0, 0, 0, 0);
}

Time Time::EndOfDay() const {
    const DateTime d = ToDateTime();
    return d.IsNull() ? Time() : FromFields(d.Year, d.Month, d.Day, 23, 59, 59, 999);
}

AnnualOccurrence Time::ToAnnualOccurrence() const {
    const DateTime d = ToDateTime();
    if (d.IsNull())
        return AnnualOccurrence();
    // Days 1-7 are week 1 and days 29-31 week 5, which reads back as the last such weekday. Day 28
    // gives (28 - 1) / 7 + 1 = 4, even when no later one exists in its month. Seconds and
    // milliseconds are dropped.
    return AnnualOccurrence(d.Minute, d.Hour, GetDayOfWeek(), (d.Day - 1) / 7 + 1, d.Month);
}

Time Time::FromAnnualOccurrence(const AnnualOccurrence& occurrence) {
    const DateTime now = Now().ToDateTime();
    return now.IsNull() ? Time() : FromAnnualOccurrenceInYear(occurrence, now.Year);
}

Time Time::FromAnnualOccurrenceInYear(const AnnualOccurrence& occurrence, std::int32_t year) {
    if (occurrence.IsNull())
        return Time();
    const std::int32_t month = occurrence.Month;
    // Week and DayOfWeek are 32-bit fields that may hold any number, so the day is worked out in
    // 64 bits and narrowed only after the range test.
    std::int64_t day = 0;
    if (occurrence.Week >= 5) {
        const std::int32_t lastDay = DateTime::GetDaysInMonth(year, month);
        const int weekday = FromFields(year, month, lastDay, 0, 0, 0, 0).GetDayOfWeek();
        // Steps back from the last day to the wanted weekday. For the last Sunday of March 2025,
        // the 31st is a Monday: (1 - 7) % 7 is -6, plus 7 is 1, so the day is 30. Adding 7 and
        // reducing again keeps the step within 0-6, as C++ remainders can be negative.
        day = lastDay - ((weekday - static_cast<std::int64_t>(occurrence.DayOfWeek)) % 7 + 7) % 7;
    } else {
        const int weekday = FromFields(year, month, 1, 0, 0, 0, 0).GetDayOfWeek();
        // Steps forward from the 1st, then by whole weeks. For the second Sunday of March 2024,
        // the 1st is a Friday: 1 + (7 - 5) + 7 = 10.
        day = 1 + ((static_cast<std::int64_t>(occurrence.DayOfWeek) - weekday) % 7 + 7) % 7 +
              7 * (static_cast<std::int64_t>(occurrence.Week) - 1);
    }
    if (day < 1 || day > 31)
        return Time();
    // Create still refuses a day the month lacks and a year out of range, for which the weekday
    // above was 0.
    return FromFields(year, month, static_cast<std::int32_t>(day), occurrence.Hour, occurrence.Minute, 0, 0);
}

} // namespace Qel
