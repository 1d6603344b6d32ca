// The two text forms of a duration: '[-][d.]hh:mm:ss[.fff]' and the ISO 8601 duration 'PnDTnHnMn.fffS'.

#include "qel/Time.h"

#include "qel/TimeText.h"

namespace Qel {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86400000;

// The absolute value of a clamped duration, split into its fields.
struct Parts {
    bool negative = false;
    std::int64_t days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
    bool atLeastOneDay = false;
};

// Both writers take their fields from here. For 93784005 the day count is 1 and 7384005 remains,
// which gives 2 hours, 123 % 60 = 3 minutes, 7384 % 60 = 4 seconds and 5 milliseconds.
Parts Split(std::int64_t value) {
    // Values beyond the finite range are pulled to its ends before the sign is taken off, so the
    // writers print the nearest finite duration for them.
    if (value > Duration::kFiniteMaximum)
        value = Duration::kFiniteMaximum;
    if (value < Duration::kFiniteMinimum)
        value = Duration::kFiniteMinimum;
    Parts parts;
    parts.negative = value < 0;
    std::int64_t rest = parts.negative ? -value : value;
    parts.atLeastOneDay = rest >= kMillisecondsPerDay;
    parts.days = rest / kMillisecondsPerDay;
    rest %= kMillisecondsPerDay;
    parts.hours = static_cast<int>(rest / 3600000);
    parts.minutes = static_cast<int>(rest / 60000 % 60);
    parts.seconds = static_cast<int>(rest / 1000 % 60);
    parts.milliseconds = static_cast<int>(rest % 1000);
    return parts;
}

// The signed total of parsed fields, with the clamping of both parsers.
Duration Total(bool negative, std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
               std::int64_t milliseconds) {
    // Ten-digit day counts, the longest either parser accepts, stay well inside 64 bits:
    // 9999999999 days are about 8.64e17 milliseconds.
    std::int64_t total = days * kMillisecondsPerDay + hours * 3600000 + minutes * 60000 + seconds * 1000 + milliseconds;
    if (negative)
        total = -total;
    // A total exactly on a limit is replaced too: the upper limit gives Infinite, the lower one
    // Null, which is also what the parsers return for malformed text.
    if (total >= Duration::kFiniteMaximum)
        return Duration::Infinite();
    if (total <= Duration::kFiniteMinimum)
        return Duration::Null();
    return Duration(total);
}

// The units of a String with bounds-checked digit reading.
class Reader {
public:
    // Only the pointer and the length are kept, so the String has to outlive the Reader.
    explicit Reader(const String& text) : units_(text.GetBuffer()), length_(text.GetLength()) {}

    std::int32_t Length() const { return length_; }
    // An index outside the text reads as 0, which is neither a digit nor a separator, so the
    // parsers can look past either end and simply fail to match.
    char16_t At(std::int32_t index) const { return index >= 0 && index < length_ ? units_[index] : char16_t(0); }
    bool IsDigit(std::int32_t index) const { return At(index) >= u'0' && At(index) <= u'9'; }
    // The value of count digits from index, or -1 when any of them is no digit.
    std::int64_t Digits(std::int32_t index, std::int32_t count) const {
        std::int64_t value = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!IsDigit(index + i))
                return -1;
            value = value * 10 + (At(index + i) - u'0');
        }
        return value;
    }

private:
    const char16_t* units_;
    std::int32_t length_;
};

} // namespace

// Seconds are written unconditionally; minutes and hours appear once they or a larger field are
// non-zero, so no gap arises. 5000 gives "05", 3600000 gives "01:00:00" and 93784005 gives
// "1.02:03:04.005".
String Duration::ToString() const {
    const Parts p = Split(milliseconds_);
    Internal::AsciiWriter out;
    if (p.negative)
        out.Put('-');
    if (p.atLeastOneDay) {
        out.PutNumber(p.days);
        out.Put('.');
    }
    if (p.hours != 0 || p.atLeastOneDay) {
        out.PutDigits(p.hours, 2);
        out.Put(':');
    }
    if (p.minutes != 0 || p.hours != 0 || p.atLeastOneDay) {
        out.PutDigits(p.minutes, 2);
        out.Put(':');
    }
    out.PutDigits(p.seconds, 2);
    if (p.milliseconds != 0) {
        out.Put('.');
        out.PutDigits(p.milliseconds, 3);
    }
    return out.ToString();
}

// Read from the end towards the start: [-][d.]hh:mm:ss[.fff], each field with exactly its digits.
Duration Duration::Parse(const String& text) {
    const Reader r(text);
    if (r.Length() < 2)
        return Null();
    const bool negative = r.At(0) == u'-';
    const std::int32_t start = negative ? 1 : 0;
    std::int32_t end = r.Length(); // the fields lie in [start, end)
    std::int64_t milliseconds = 0;
    // With three or more units after the sign, the third from the end is ":" unless a fraction is
    // present. "01:05" has ":" there and no fraction; "05.250" has "2" there, so "250" is read and
    // "." must precede it, with something left before that.
    if (end - 2 > start && r.At(end - 3) != u':') {
        milliseconds = r.Digits(end - 3, 3);
        if (milliseconds < 0 || r.At(end - 4) != u'.' || end - 4 <= start)
            return Null();
        end -= 4;
    }
    // Seconds are the one mandatory field; a single digit such as "5" is too short and gives Null.
    const std::int64_t seconds = end - start >= 2 ? r.Digits(end - 2, 2) : -1;
    if (seconds < 0 || seconds > 59)
        return Null();
    end -= 2;
    std::int64_t minutes = 0, hours = 0, days = 0;
    if (end > start) {
        // After "05" is taken from "01:05", end is 3: the ":" is at 2 and the two digits start at
        // 0. The check against start keeps the sign from being read as part of the field.
        minutes = r.At(end - 1) == u':' && end - 3 >= start ? r.Digits(end - 3, 2) : -1;
        if (minutes < 0 || minutes > 59)
            return Null();
        end -= 3;
    }
    if (end > start) {
        // Whatever precedes the minutes must be hours, so a day count is accepted only in front of
        // a full hh:mm:ss; "1.05:30" fails here on its ".".
        hours = r.At(end - 1) == u':' && end - 3 >= start ? r.Digits(end - 3, 2) : -1;
        if (hours < 0 || hours > 23)
            return Null();
        end -= 3;
    }
    if (end > start) {
        // "." and one to ten digits of days, the first of them not 0.
        if (r.At(end - 1) != u'.')
            return Null();
        const std::int32_t count = end - 1 - start;
        if (count < 1 || count > 10 || r.At(start) == u'0')
            return Null();
        days = r.Digits(start, count);
        if (days < 0)
            return Null();
    }
    return Total(negative, days, hours, minutes, seconds, milliseconds);
}

// Same rule for leaving out leading fields as in ToString, but the numbers are unpadded except for
// the milliseconds: 93784005 gives "P1DT2H3M4.005S", 3600000 gives "PT1H0M0S" and zero gives
// "PT0S".
String Duration::ToIso8601String() const {
    const Parts p = Split(milliseconds_);
    Internal::AsciiWriter out;
    if (p.negative)
        out.Put('-');
    out.Put('P');
    if (p.atLeastOneDay) {
        out.PutNumber(p.days);
        out.Put('D');
        // Whole days end at the designator, as in "P2D", because a "T" with no time component
        // after it would be refused by FromIso8601String.
        if (p.hours == 0 && p.minutes == 0 && p.seconds == 0 && p.milliseconds == 0)
            return out.ToString();
    }
    out.Put('T');
    if (p.hours != 0 || p.atLeastOneDay) {
        out.PutNumber(p.hours);
        out.Put('H');
    }
    if (p.minutes != 0 || p.hours != 0 || p.atLeastOneDay) {
        out.PutNumber(p.minutes);
        out.Put('M');
    }
    out.PutNumber(p.seconds);
    if (p.milliseconds != 0) {
        out.Put('.');
        out.PutDigits(p.milliseconds, 3);
    }
    out.Put('S');
    return out.ToString();
}

// Moves one cursor, at, from left to right; each optional component either advances it past its
// designator or leaves it in place for the next attempt.
Duration Duration::FromIso8601String(const String& text) {
    const Reader r(text);
    if (r.Length() <= 2)
        return Null();
    std::int32_t at = 0;
    const bool negative = r.At(0) == u'-';
    if (negative)
        ++at;
    if (r.At(at++) != u'P')
        return Null();

    // A run of digits without a leading zero (a lone "0" is fine), at most maxDigits long.
    auto number = [&](std::int32_t maxDigits, std::int64_t& value) {
        std::int32_t count = 0;
        while (r.IsDigit(at + count))
            ++count;
        if (count == 0 || count > maxDigits || (count > 1 && r.At(at) == u'0'))
            return false;
        value = r.Digits(at, count);
        at += count;
        return true;
    };
    // The next component when its number is followed by the designator.
    auto component = [&](char16_t designator, std::int32_t maxDigits, std::int64_t& value) {
        std::int32_t count = 0;
        while (r.IsDigit(at + count))
            ++count;
        // Looking ahead to the designator before consuming lets "PT5M" fail the hours attempt and
        // still be read as minutes.
        if (count == 0 || r.At(at + count) != designator)
            return false;
        if (!number(maxDigits, value))
            return false;
        ++at;
        return true;
    };

    bool valid = true;
    std::int64_t days = 0, hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
    bool any = false;
    if (r.IsDigit(at)) {
        // Ten digits at most, and no more than the largest signed 32-bit count.
        valid = component(u'D', 10, days) && days <= 2147483647;
        any = true;
    }
    if (valid && r.At(at) == u'T') {
        ++at;
        bool anyTime = false;
        // A false result also covers hours that are too long or have a leading zero. Their digits
        // stay unread, and the later seconds step rejects them, as with "PT100H" or "PT05H".
        if (r.IsDigit(at) && component(u'H', 2, hours)) {
            valid = hours <= 23;
            anyTime = true;
        }
        if (valid && r.IsDigit(at) && component(u'M', 2, minutes)) {
            valid = minutes <= 59;
            anyTime = true;
        }
        if (valid && r.IsDigit(at)) {
            valid = number(2, seconds) && seconds <= 59;
            if (valid && r.At(at) == u'.') {
                // The fraction needs exactly three digits, so "PT4.5S" gives Null; the cursor then
                // skips the point and those digits.
                milliseconds = r.Digits(at + 1, 3);
                valid = milliseconds >= 0;
                at += 4;
            }
            valid = valid && r.At(at++) == u'S';
            anyTime = true;
        }
        // "T" promises at least one time component, so "P1DT" is invalid.
        valid = valid && anyTime;
        any = true;
    }
    // The cursor must have reached the end, which rejects trailing text and components out of
    // order.
    if (!valid || !any || at != r.Length())
        return Null();
    return Total(negative, days, hours, minutes, seconds, milliseconds);
}

} // namespace Qel
