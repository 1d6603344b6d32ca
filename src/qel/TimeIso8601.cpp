// The ISO 8601 text of a time: the writer prints the UTC calendar fields of the value it is given
// followed by a zone's designator; the reader returns the written fields as a time on the UTC scale
// and hands the designator's zone back separately (its offset is not applied).

#include "qel/Time.h"

#include "qel/TimeText.h"
#include "qel/TimeZone.h"

namespace Qel {

String Time::ToIso8601String(std::uint32_t flags) const {
    return ToIso8601String(flags, TimeZone::Utc());
}

String Time::ToIso8601String(std::uint32_t flags, const TimeZone& zone) const {
    const bool noDate = (flags & kIso8601NoDate) != 0;
    const bool noTime = (flags & kIso8601NoTime) != 0;
    // Leaving out both parts would leave nothing to write, so it gives the same empty text as a
    // null time or zone.
    if (IsNull() || zone.IsNull() || (noDate && noTime))
        return String();
    const DateTime d = ToDateTime();
    if (d.IsNull())
        return String();
    Internal::AsciiWriter out;
    if (!noDate) {
        out.PutDigits(d.Year, 4);
        out.Put('-');
        out.PutDigits(d.Month, 2);
        out.Put('-');
        out.PutDigits(d.Day, 2);
    }
    // The separator stands only between two written parts; a date or a time alone has none.
    if (!noDate && !noTime)
        out.Put((flags & kIso8601SpaceSeparator) != 0 ? ' ' : 'T');
    if (!noTime) {
        out.PutDigits(d.Hour, 2);
        out.Put(':');
        out.PutDigits(d.Minute, 2);
        out.Put(':');
        out.PutDigits(d.Second, 2);
        if ((flags & kIso8601NoMilliseconds) == 0) {
            out.Put('.');
            out.PutDigits(d.Millisecond, 3);
        }
        // The designator belongs to the time part, so a text without a time has none whatever the
        // flags. The zone does not shift the fields: a value of 12:00 UTC with a two-hour zone
        // prints as 12:00:00.000+02. To print a zone's wall clock, convert the time first.
        if ((flags & kIso8601NoZone) == 0)
            out.PutText(zone.ToOffsetString(flags));
    }
    return out.ToString();
}

Time Time::FromIso8601String(const String& text) {
    TimeZone zone;
    return FromIso8601String(text, zone);
}

// Positions count UTF-16 units from 0: 'YYYY-MM-DDTHH:MM:SS.fff' followed by an optional designator.
// The text may stop after the year, the month, the day, the minutes or the seconds.
Time Time::FromIso8601String(const String& text, TimeZone& zone) {
    // Cleared first, so that every rejection below can return at once and leave the caller the
    // null zone.
    zone = TimeZone();
    const std::int32_t length = text.GetLength();
    const char16_t* units = text.GetBuffer();
    // Reads count digits, or gives -1 when one is missing or lies past the end. The range tests
    // below thus catch malformed and short text as well as bad values.
    auto number = [&](std::int32_t at, std::int32_t count) {
        std::int32_t value = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const int digit = at + i < length ? String::DecimalDigitValue(units[at + i]) : -1;
            if (digit < 0)
                return -1;
            value = value * 10 + digit;
        }
        return value;
    };
    auto is = [&](std::int32_t at, char16_t c) { return at < length && units[at] == c; };

    const std::int32_t year = number(0, 4);
    if (year < 1601 || year > 9999)
        return Time();
    // Parts the text leaves out keep these values, so '2024-05' means midnight on 1 May.
    std::int32_t month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    bool roundUp = false;
    std::int32_t designator = length; // where the zone designator starts
    // Lengths 4, 7 and 10 end the text after the year, month or day. Any other length must go on
    // to the next part, so a stray character fails there. A designator can follow only a time:
    // '2024-05-01Z' is rejected for being shorter than 16.
    if (length != 4) {
        month = is(4, u'-') ? number(5, 2) : -1;
        if (month < 1 || month > 12)
            return Time();
        if (length != 7) {
            day = is(7, u'-') ? number(8, 2) : -1;
            // A coarse test; DateTime::Create later refuses days such as 30 February.
            if (day < 1 || day > 31)
                return Time();
            if (length != 10) {
                if (length < 16 || !is(10, u'T') || !is(13, u':'))
                    return Time();
                hour = number(11, 2);
                minute = number(14, 2);
                if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
                    return Time();
                designator = 16;
                if (is(16, u':')) {
                    second = number(17, 2);
                    if (second < 0 || second > 59)
                        return Time();
                    designator = 19;
                    if (is(19, u'.') || is(19, u',')) {
                        std::int32_t at = 20;
                        if (number(at, 1) < 0)
                            return Time();
                        // Three digits are weighted 100, 10 and 1, so '.5' is 500 ms. The scale is
                        // then 0, and the fourth digit, at position 23, decides the rounding:
                        // '.1236' gives 123 and rounds up to 124. Later digits are skipped without
                        // effect.
                        for (std::int32_t scale = 100; at < length && String::DecimalDigitValue(units[at]) >= 0; ++at) {
                            const int digit = String::DecimalDigitValue(units[at]);
                            if (scale > 0) {
                                millisecond += digit * scale;
                                scale /= 10;
                            } else if (at == 23) {
                                roundUp = digit > 4;
                            }
                        }
                        designator = at;
                    }
                }
            }
        }
    }

    TimeZone written;
    if (designator < length) {
        // The zone parser must accept the whole rest, so trailing characters reject the text.
        written = TimeZone::FromOffsetString(text.SubstringFrom(designator));
        if (written.IsNull())
            return Time();
    }
    Time time = FromDateTime(DateTime::Create(year, month, day, hour, minute, second, millisecond));
    // Rounding on the finished time lets the carry run through every field: 23:59:59.9996 becomes
    // midnight of the next day. At the very end of 9999 the sum leaves the range and the result is
    // null.
    if (roundUp)
        time = AddMilliseconds(time, 1);
    if (time.IsNull())
        return time;
    // Set only on success; a null zone here means that no designator was written.
    zone = written.IsNull() ? TimeZone::Utc() : written;
    return time;
}

} // namespace Qel
