#pragma once
// Time values of the foundation library. Qel::Time is a point on the platform's absolute time scale
// (seconds since 2001-01-01T00:00:00 UTC) whose null value is positive infinity; Qel::DateTime holds
// the UTC calendar fields of a time; Qel::Duration is a signed count of milliseconds;
// Qel::AnnualOccurrence is a yearly rule such as "the last Sunday of March at 01:00". Calendar work
// here is all in UTC; zones, the ISO 8601 text of a time and localized text are in TimeZone.h.
// Nothing here fails loudly: invalid input and results outside 1601-9999 give the null value.

#include "qel/String.h"

#include <compare>
#include <cstdint>
#include <limits>

namespace mac {
struct GregorianDate;
}

namespace Qel {

class Locale;
class TimeZone;
struct AnnualOccurrence;
class Duration;

// UTC calendar fields. The null record has every field 0 (a record is null when Year is 0).
struct DateTime {
    std::int32_t Year = 0;
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::uint16_t Millisecond = 0;

    DateTime() = default;
    // Stored unchecked.
    DateTime(std::int32_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
             std::uint8_t second, std::uint16_t millisecond)
        : Year(year), Month(month), Day(day), Hour(hour), Minute(minute), Second(second), Millisecond(millisecond) {}

    // The record when every field is in range (year 1601-9999, a real day of the month), else null.
    static DateTime Create(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                           std::int32_t minute, std::int32_t second, std::int32_t millisecond);
    bool IsNull() const { return Year == 0; }
    static bool IsLeapYear(std::int32_t year);
    // 0 for a year outside 1601-9999 or a month outside 1-12.
    static std::int32_t GetDaysInMonth(std::int32_t year, std::int32_t month);

    mac::GregorianDate ToGregorianDate() const;
    // Seconds rounded to the nearest millisecond, never up into the next minute; then Create.
    static DateTime FromGregorianDate(const mac::GregorianDate& date);

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Time {
public:
    // Flags of ToIso8601String.
    static constexpr std::uint32_t kIso8601NoDate = 1;
    static constexpr std::uint32_t kIso8601NoTime = 2;
    static constexpr std::uint32_t kIso8601NoMilliseconds = 4;
    static constexpr std::uint32_t kIso8601OffsetMinutes = 8;
    static constexpr std::uint32_t kIso8601NoZone = 32;
    static constexpr std::uint32_t kIso8601SpaceSeparator = 64;
    // Flags of ToLocalizedString, for the date and the time each.
    static constexpr std::uint32_t kLocalizedShort = 1;
    static constexpr std::uint32_t kLocalizedNone = 2;

    // The null time.
    Time() = default;
    // The absolute time as given, unchecked.
    explicit Time(double absoluteTime) : absoluteTime_(absoluteTime) {}
    // The current time, or null.
    explicit Time(bool now);

    static Time FromAbsoluteTime(double seconds);
    static Time MinValue();
    static Time MaxValue();
    // The current time from the clock seam; null outside the range.
    static Time Now();

    double GetAbsoluteTime() const { return absoluteTime_; }
    bool IsNull() const { return absoluteTime_ == std::numeric_limits<double>::infinity(); }

    static int Compare(Time a, Time b);
    static Time AddMilliseconds(Time time, std::int64_t milliseconds);
    static Time SubtractMilliseconds(Time time, std::int64_t milliseconds);
    static Duration MillisecondsBetween(Time from, Time to);
    // Whole milliseconds since 2001-01-01T00:00:00Z; 0 before then, all bits set for the null time.
    std::uint64_t ToMilliseconds() const;
    static std::uint64_t CurrentMilliseconds();

    // 1 Monday .. 7 Sunday in UTC; 0 for null.
    int GetDayOfWeek() const;
    DateTime ToDateTime() const;
    static Time FromDateTime(const DateTime& fields);

    Time StartOfYear() const;
    Time EndOfYear() const;
    Time StartOfMonth() const;
    Time EndOfMonth() const;
    Time StartOfDay() const;
    Time EndOfDay() const;

    AnnualOccurrence ToAnnualOccurrence() const;
    // The occurrence in the current UTC year.
    static Time FromAnnualOccurrence(const AnnualOccurrence& occurrence);
    static Time FromAnnualOccurrenceInYear(const AnnualOccurrence& occurrence, std::int32_t year);

    // ---- Zones and text (TimeZone.cpp, TimeIso8601.cpp, TimeLocalized.cpp) ----
    // The time plus the difference of the two zones' current offsets; null for a null argument.
    static Time ConvertTimeZone(Time time, const TimeZone& from, const TimeZone& to);
    static Time NowInTimeZone(const TimeZone& zone);
    // Now in the host's zone.
    static Time NowLocal();
    // The UTC calendar fields followed by the zone's designator ("Z" for UTC).
    String ToIso8601String(std::uint32_t flags = 0) const;
    String ToIso8601String(std::uint32_t flags, const TimeZone& zone) const;
    // The written fields as a time on the UTC scale; zone receives the designator's zone (UTC when
    // none was written, the null zone when the text is rejected).
    static Time FromIso8601String(const String& text, TimeZone& zone);
    static Time FromIso8601String(const String& text);
    // The locale's date and time styles (kLocalizedShort, kLocalizedNone, else long) in the host's zone.
    static String ToLocalizedString(Time time, const Locale& locale, std::uint32_t dateFlags, std::uint32_t timeFlags);

    friend bool operator==(Time a, Time b) { return a.absoluteTime_ == b.absoluteTime_; }
    friend std::partial_ordering operator<=>(Time a, Time b) { return a.absoluteTime_ <=> b.absoluteTime_; }

private:
    double absoluteTime_ = std::numeric_limits<double>::infinity();
};

// A signed count of milliseconds. The smallest 64-bit value is the null duration and the largest is
// positive infinity; finite durations lie within 2^31 days less one millisecond either way.
class Duration {
public:
    static constexpr std::int64_t kNull = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kInfinite = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kFiniteMaximum = 185542587187199999;
    static constexpr std::int64_t kFiniteMinimum = -kFiniteMaximum;

    constexpr Duration() = default;
    constexpr explicit Duration(std::int64_t milliseconds) : milliseconds_(milliseconds) {}
    static constexpr Duration Null() { return Duration(kNull); }
    static constexpr Duration Infinite() { return Duration(kInfinite); }

    constexpr std::int64_t GetMilliseconds() const { return milliseconds_; }
    constexpr bool IsNull() const { return milliseconds_ == kNull; }
    constexpr bool IsInfinite() const { return milliseconds_ == kInfinite; }

    // '[-][d.]hh:mm:ss[.fff]', leading fields only when they are needed ("05", "01:05", "1.02:00:00").
    String ToString() const;
    static Duration Parse(const String& text);
    // 'P3D', 'PT1M30S', 'P1DT0H0M30S', 'PT1.500S'.
    String ToIso8601String() const;
    static Duration FromIso8601String(const String& text);

    friend constexpr bool operator==(Duration, Duration) = default;
    friend constexpr auto operator<=>(Duration, Duration) = default;

private:
    std::int64_t milliseconds_ = 0;
};

// A yearly rule: the Week-th (1-4, or 5 for the last) DayOfWeek (1 Monday .. 7 Sunday) of Month at
// Hour:Minute. The all-zero record is the default; a record is null when Month is outside 1-12,
// DayOfWeek or Week is 0, Hour is above 23 or Minute above 59.
struct AnnualOccurrence {
    std::uint8_t Minute = 0;
    std::uint8_t Hour = 0;
    std::int32_t DayOfWeek = 0;
    std::int32_t Week = 0;
    std::uint8_t Month = 0;

    AnnualOccurrence() = default;
    AnnualOccurrence(std::uint8_t minute, std::uint8_t hour, std::int32_t dayOfWeek, std::int32_t week,
                     std::uint8_t month)
        : Minute(minute), Hour(hour), DayOfWeek(dayOfWeek), Week(week), Month(month) {}

    bool IsNull() const;
    // 'M3.5.0/01:00:00' (Sunday written 0); empty for a null record.
    String ToString() const;
    // 'M<month>.<week>.<weekday>[/hh:mm[:ss]]'; the time is 02:00 when absent. Anything else gives the
    // all-zero record.
    static AnnualOccurrence Parse(const String& text);

    friend bool operator==(const AnnualOccurrence&, const AnnualOccurrence&) = default;
    // Earlier in the current year.
    friend bool operator<(const AnnualOccurrence& a, const AnnualOccurrence& b);
};

} // namespace Qel
