/*
 * Builds zones from names, offsets and texts, and answers what their offset from UTC is. Each
 * non-null zone holds a data record with an ICU zone; those made from an offset also store their
 * minutes, while a named zone's offset is looked up in ICU for the current moment. The parsers
 * lead to FromUtcOffset, which checks the offset and the daylight rule, and failures give the null
 * zone. Text, equality and time conversion all rest on GetUtcOffsetMinutes, so for named zones
 * their results can change with the date.
 */
#include "qel/TimeZone.h"

#include "qel/IcuText.h"
#include "qel/TimeText.h"

#include "mac/Calendar.h"
#include "mac/TimeZone.h"

#include <unicode/simpletz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <cmath>

namespace Qel {

namespace {

// The limit is 1080 minutes either way, so an accepted offset also fits the 16-bit fields it is
// stored in.
constexpr std::int32_t kMaxOffsetMinutes = 18 * 60;

// The two constant texts of offsets, made on first use.
const String& ZuluText() {
    static const String text = String::FromAscii("Z");
    return text;
}

const String& UtcText() {
    static const String text = String::FromAscii("UTC");
    return text;
}

// ICU's dates are Unix milliseconds.
UDate ToUDate(double absoluteTime) {
    return (absoluteTime + mac::kAbsoluteTimeIntervalSince1970) * 1000.0;
}

// Seconds east of UTC of a platform zone at an absolute time.
std::int32_t SecondsFromUtc(const icu::TimeZone& zone, double absoluteTime) {
    std::int32_t raw = 0, daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false argument tells ICU that the date is in UTC and not local wall time. It returns the
    // standard offset and the daylight saving apart, in milliseconds, and their sum is the offset
    // in force. A failure counts as UTC.
    zone.getOffset(ToUDate(absoluteTime), false, raw, daylight, status);
    return U_FAILURE(status) ? 0 : (raw + daylight) / 1000;
}

// A platform zone with a fixed offset, named the way the platform names one ("GMT+0530").
PlatformTimeZone CreateFixedZone(std::int32_t minutes) {
    Internal::AsciiWriter name;
    for (const char c : {'G', 'M', 'T'})
        name.Put(c);
    if (minutes != 0) {
        name.Put(minutes < 0 ? '-' : '+');
        // The sign is removed before splitting, since the remainder of a negative number would not
        // give digits: -210 becomes 3 and 30, hence GMT-0330.
        const std::int32_t magnitude = minutes < 0 ? -minutes : minutes;
        name.PutDigits(magnitude / 60, 2);
        name.PutDigits(magnitude % 60, 2);
    }
    // ICU takes milliseconds; any 16-bit count of minutes times 60000 still fits in 32 bits.
    return std::make_shared<icu::SimpleTimeZone>(minutes * 60 * 1000, Internal::ToIcuText(name.ToString()));
}

bool SameValidTransitions(const AnnualOccurrence& a, const AnnualOccurrence& b) {
    return !a.IsNull() && !b.IsNull() && a == b;
}

} // namespace

TimeZone::TimeZone(PlatformTimeZone zone) {
    if (zone)
        data_.Create().platformZone = std::move(zone);
}

// The platform zone is stored before the rule is checked, so a zero bias or an unusable pair of
// transitions still gives a working zone, just without a daylight rule.
TimeZone::TimeZone(PlatformTimeZone zone, const AnnualOccurrence& firstTransition,
                   const AnnualOccurrence& secondTransition, std::int16_t daylightBias) {
    if (!zone)
        return;
    TimeZoneData& data = data_.Create();
    data.platformZone = std::move(zone);
    if (daylightBias == 0 || firstTransition.IsNull() || secondTransition.IsNull() ||
        firstTransition == secondTransition)
        return;
    data.daylightBias = daylightBias;
    data.firstTransition = firstTransition;
    data.secondTransition = secondTransition;
    // The daylight offset is the zone's offset one day after this year's second transition plus the bias.
    Time sample = Time::AddMilliseconds(Time::FromAnnualOccurrence(secondTransition), 86400000);
    if (sample.IsNull())
        sample = Time::Now();
    // With neither a transition date nor a current time, the offset is taken at absolute time 0,
    // the start of 2001.
    const double at = sample.IsNull() ? 0.0 : sample.GetAbsoluteTime();
    // The bias is added in minutes: a zone 60 minutes east with a bias of 60 gets a daylight zone
    // named GMT+0200.
    const auto minutes = static_cast<std::int16_t>(SecondsFromUtc(*data.platformZone, at) / 60 +
                                                   static_cast<std::int32_t>(daylightBias));
    data.daylightZone = CreateFixedZone(minutes);
}

TimeZone TimeZone::FromName(const String& name) {
    if (name.IsEmpty())
        return TimeZone();
    PlatformTimeZone zone(icu::TimeZone::createTimeZone(Internal::ToIcuText(name)));
    // For a name it does not know, ICU returns its unknown zone, which behaves as GMT, and not a
    // null pointer. Without this test a misspelt name would pass for a zone at UTC.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return TimeZone();
    return TimeZone(std::move(zone));
}

TimeZone TimeZone::GetSystemDefault() {
    std::string name;
    try {
        name = mac::TimeZone::systemTimeZoneName();
    } catch (const std::exception&) {
        // No readable world: the host's zone is UTC, as for a world that names none.
    }
    TimeZone zone = FromName(String::FromCFString(name));
    // A name that ICU does not know ends in UTC as well, so callers need no null check of their
    // own.
    return zone.IsNull() ? Utc() : zone;
}

std::vector<String> TimeZone::GetKnownNames() {
    std::vector<String> names;
    UErrorCode status = U_ZERO_ERROR;
    // Asks for canonical zones tied to a place, which leaves out aliases; the null region and
    // offset mean no filter.
    std::unique_ptr<icu::StringEnumeration> ids(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
    if (!ids || U_FAILURE(status))
        return names;
    // The enumeration owns the returned string and may reuse it on the next call, so each name is
    // converted at once. An error midway keeps the names collected so far.
    while (const icu::UnicodeString* id = ids->snext(status)) {
        if (U_FAILURE(status))
            break;
        if (!id->isEmpty())
            names.push_back(Internal::FromIcuText(*id));
    }
    return names;
}

TimeZone TimeZone::FromUtcOffset(std::int16_t minutes, const AnnualOccurrence& firstTransition,
                                 const AnnualOccurrence& secondTransition, std::int16_t daylightBias) {
    // The transitions must be both null, for no rule, or both valid and different. One alone, or
    // two at the same moment, describes no daylight period.
    if (SameValidTransitions(firstTransition, secondTransition) ||
        firstTransition.IsNull() != secondTransition.IsNull())
        return TimeZone();
    if (minutes < -kMaxOffsetMinutes || minutes > kMaxOffsetMinutes)
        return TimeZone();
    TimeZone zone(CreateFixedZone(minutes), firstTransition, secondTransition, daylightBias);
    // The record exists because CreateFixedZone gives a non-null zone. Storing the minutes lets
    // GetUtcOffsetMinutes answer without the clock or ICU.
    zone.data_->hasFixedOffset = true;
    zone.data_->fixedOffsetMinutes = minutes;
    return zone;
}

TimeZone TimeZone::Utc() {
    // Every UTC zone is the same fixed zone without a rule; one is made and shared.
    static const TimeZone utc = FromUtcOffset(0);
    return utc;
}

// Accepts 'Z' or a sign with one or two hour digits and an optional ':mm'. So '+5', '+05' and
// '+05:30' are read, while '+0530' is not, as a colon must follow the hours. 'Z' gives the shared
// UTC zone and ignores the rule arguments.
TimeZone TimeZone::FromOffsetString(const String& text, const AnnualOccurrence& firstTransition,
                                    const AnnualOccurrence& secondTransition, std::int16_t daylightBias) {
    const std::int32_t length = text.GetLength();
    if (length == 0)
        return TimeZone();
    if (text.Equals(ZuluText()))
        return Utc();
    const char16_t* units = text.GetBuffer();
    if (units[0] != u'+' && units[0] != u'-')
        return TimeZone();
    auto digit = [&](std::int32_t at) { return at < length ? String::DecimalDigitValue(units[at]) : -1; };
    std::int32_t at = 1;
    if (digit(at) < 0)
        return TimeZone();
    std::int32_t hours = digit(at++);
    if (digit(at) >= 0)
        hours = hours * 10 + digit(at++);
    std::int32_t minutes = 0;
    if (at < length) {
        // Exactly two digits must follow the colon and end the text.
        if (units[at] != u':' || digit(at + 1) < 0 || digit(at + 2) < 0 || at + 3 != length)
            return TimeZone();
        minutes = digit(at + 1) * 10 + digit(at + 2);
        if (minutes > 59)
            return TimeZone();
    }
    // The sign covers the hours and minutes together: '-03:30' is -(3 * 60 + 30) = -210. The limit
    // is then tested on the total, so '+18:00' passes and '+18:01' does not.
    std::int32_t offset = hours * 60 + minutes;
    if (units[0] == u'-')
        offset = -offset;
    if (offset < -kMaxOffsetMinutes || offset > kMaxOffsetMinutes)
        return TimeZone();
    return FromUtcOffset(static_cast<std::int16_t>(offset), firstTransition, secondTransition, daylightBias);
}

TimeZone TimeZone::FromUtcString(const String& text, const AnnualOccurrence& firstTransition,
                                 const AnnualOccurrence& secondTransition, std::int16_t daylightBias) {
    if (!text.StartsWith(UtcText()))
        return TimeZone();
    const std::int32_t rest = text.GetLength() - UtcText().GetLength();
    if (rest == 0)
        return Utc();
    // Six characters are a sign, two hour digits, a colon and two minute digits, the form ToString
    // writes. 'UTC+05' is refused here although FromOffsetString alone would read '+05'.
    if (rest != 6)
        return TimeZone();
    return FromOffsetString(text.SubstringFrom(UtcText().GetLength()), firstTransition, secondTransition, daylightBias);
}

std::int16_t TimeZone::GetUtcOffsetMinutes() const {
    if (IsNull())
        return 0;
    if (data_->hasFixedOffset)
        return data_->fixedOffsetMinutes;
    // A named zone is asked for its offset now, so the answer moves with its daylight saving. The
    // rule given to the constructor is not consulted in either branch.
    return static_cast<std::int16_t>(SecondsFromUtc(*data_->platformZone, mac::absoluteTimeGetCurrent()) / 60);
}

String TimeZone::ToOffsetString(std::uint32_t flags) const {
    if (IsNull())
        return String();
    const std::int32_t offset = GetUtcOffsetMinutes();
    // A zero offset is 'Z' even when minutes are asked for, and also for a named zone that is at
    // UTC just now.
    if (offset == 0)
        return ZuluText();
    const std::int32_t magnitude = offset < 0 ? -offset : offset;
    Internal::AsciiWriter out;
    out.Put(offset < 0 ? '-' : '+');
    out.PutDigits(magnitude / 60, 2);
    // Minutes are left out only when they are zero and not requested: 330 gives '+05:30', and 120
    // gives '+02', or '+02:00' with the flag.
    if (magnitude % 60 != 0 || (flags & Time::kIso8601OffsetMinutes) != 0) {
        out.Put(':');
        out.PutDigits(magnitude % 60, 2);
    }
    return out.ToString();
}

String TimeZone::ToString() const {
    if (IsNull())
        return String();
    if (GetUtcOffsetMinutes() == 0)
        return UtcText();
    // The flag forces the minutes, which FromUtcString needs to read the text back.
    return String::JoinWithString(String(), UtcText(), ToOffsetString(Time::kIso8601OffsetMinutes));
}

// This getter and those below answer a null zone with a null or zero value, as it has no record to
// read.
PlatformTimeZone TimeZone::GetPlatformZone() const {
    return IsNull() ? nullptr : data_->platformZone;
}

PlatformTimeZone TimeZone::GetDaylightZone() const {
    return IsNull() ? nullptr : data_->daylightZone;
}

AnnualOccurrence TimeZone::GetFirstTransition() const {
    return IsNull() ? AnnualOccurrence() : data_->firstTransition;
}

AnnualOccurrence TimeZone::GetSecondTransition() const {
    return IsNull() ? AnnualOccurrence() : data_->secondTransition;
}

std::int16_t TimeZone::GetDaylightBias() const {
    return IsNull() ? 0 : data_->daylightBias;
}

// Zones are equal when their offsets agree at this moment; names and daylight rules do not count.
// Two named zones may therefore be equal in winter and differ in summer.
bool operator==(const TimeZone& a, const TimeZone& b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return a.GetUtcOffsetMinutes() == b.GetUtcOffsetMinutes();
}

// ---- Times across zones ----

Time Time::ConvertTimeZone(Time time, const TimeZone& from, const TimeZone& to) {
    if (time.IsNull() || from.IsNull() || to.IsNull())
        return Time();
    // Both offsets are those of now, not of the given time. From UTC to a zone at +05:30 this adds
    // 330 * 60000 = 19800000 ms, and the UTC fields of the result then read as that zone's wall
    // clock.
    const std::int64_t minutes = static_cast<std::int64_t>(to.GetUtcOffsetMinutes()) - from.GetUtcOffsetMinutes();
    return AddMilliseconds(time, minutes * 60000);
}

Time Time::NowInTimeZone(const TimeZone& zone) {
    return ConvertTimeZone(Now(), TimeZone::Utc(), zone);
}

Time Time::NowLocal() {
    return NowInTimeZone(TimeZone::GetSystemDefault());
}

} // namespace Qel
