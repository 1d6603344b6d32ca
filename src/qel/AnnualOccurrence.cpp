// The yearly rule and its text 'M<month>.<week>.<weekday>/hh:mm:ss', the form of a daylight-saving
// transition (weekday 0 is Sunday).

#include "qel/Time.h"

#include "qel/TimeText.h"

namespace Qel {

// Month, week and weekday count from 1, so a zero in one of them marks the rule as null, while
// hour 0 and minute 0 are valid.
bool AnnualOccurrence::IsNull() const {
    return Month == 0 || Month > 12 || DayOfWeek == 0 || Week == 0 || Hour > 23 || Minute > 59;
}

String AnnualOccurrence::ToString() const {
    if (IsNull())
        return String();
    Internal::AsciiWriter out;
    out.Put('M');
    out.PutNumber(Month);
    out.Put('.');
    out.PutText(String::FromInteger(Week));
    out.Put('.');
    // Sunday is stored as 7 but written as 0; Parse does the reverse.
    out.PutText(String::FromInteger(DayOfWeek == 7 ? 0 : DayOfWeek));
    out.Put('/');
    out.PutDigits(Hour, 2);
    out.Put(':');
    out.PutDigits(Minute, 2);
    out.Put(':');
    out.PutDigits(0, 2);
    return out.ToString();
}

// Reads the text strictly from left to right and returns a default-constructed rule at the first
// mismatch. For example, M3.2.0/02:30:00 gives month 3, week 2, weekday 7, hour 2 and minute 30.
AnnualOccurrence AnnualOccurrence::Parse(const String& text) {
    const std::int32_t length = text.GetLength();
    const char16_t* units = text.GetBuffer(); // 0-terminated, so reading one past a field is safe
    // Gives -1 past the end as well as for a non-digit, so the range checks below also reject text
    // that is cut short.
    auto digit = [&](std::int32_t at) { return at < length ? String::DecimalDigitValue(units[at]) : -1; };
    auto twoDigits = [&](std::int32_t at) {
        const int high = digit(at), low = digit(at + 1);
        return high < 0 || low < 0 ? -1 : high * 10 + low;
    };

    // The shortest accepted form has six units, as in M3.2.0.
    if (length < 6 || units[0] != u'M' || digit(1) < 0)
        return AnnualOccurrence();
    std::int32_t at = 1;
    int month = digit(at++);
    if (digit(at) >= 0) {
        month = month * 10 + digit(at++);
        if (month < 1 || month > 12)
            return AnnualOccurrence();
    }
    if (at >= length || units[at++] != u'.')
        return AnnualOccurrence();
    const int week = digit(at++);
    if (week < 1 || week > 5 || at >= length || units[at++] != u'.')
        return AnnualOccurrence();
    const int weekday = digit(at++);
    if (weekday < 0 || weekday > 6)
        return AnnualOccurrence();

    // The time part is optional; without it the rule means 02:00.
    int hour = 2, minute = 0;
    if (at < length) {
        if (units[at++] != u'/')
            return AnnualOccurrence();
        hour = twoDigits(at);
        // Here at stands on the first hour digit, so the colon is at + 2 and the minutes start at
        // at + 3. In /02:30 the step of 5 below then lands on the end of the text.
        if (hour < 0 || hour > 23 || at + 2 >= length || units[at + 2] != u':')
            return AnnualOccurrence();
        minute = twoDigits(at + 3);
        if (minute < 0 || minute > 59)
            return AnnualOccurrence();
        at += 5;
        // Seconds may follow; they are read and ignored.
        if (at < length && (units[at] != u':' || twoDigits(at + 1) < 0 || at + 3 != length))
            return AnnualOccurrence();
    }
    return AnnualOccurrence(static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(hour),
                            weekday == 0 ? 7 : weekday, week, static_cast<std::uint8_t>(month));
}

bool operator<(const AnnualOccurrence& a, const AnnualOccurrence& b) {
    // The order is that of the converted times, not a comparison field by field.
    return Time::FromAnnualOccurrence(a) < Time::FromAnnualOccurrence(b);
}

} // namespace Qel
