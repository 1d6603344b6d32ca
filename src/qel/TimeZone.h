#pragma once
// Qel::TimeZone: a shared reference to a platform time zone (an immutable ICU zone), or the null zone.
// Besides named zones there are fixed-offset zones made from minutes or offset text ('+05:30', "Z",
// 'UTC-08:00'), which may carry a daylight rule of two annual transitions and a bias; the rule is
// kept for the zone's owner, while offsets, conversions and texts read the platform zone at the
// current moment. The host's default zone is the simulated Mac's ("Host/TimeZone" of the world).

#include "qel/RefCounted.h"
#include "qel/String.h"
#include "qel/Time.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <vector>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace Qel {

// The platform's zone, shared by every holder and never changed after it is made.
using PlatformTimeZone = std::shared_ptr<const icu::TimeZone>;

class TimeZone {
public:
    struct TimeZoneData {
        PlatformTimeZone platformZone;
        // A fixed-offset zone, present only when a daylight rule was stored.
        PlatformTimeZone daylightZone;
        AnnualOccurrence firstTransition;
        AnnualOccurrence secondTransition;
        std::int16_t daylightBias = 0;
        // Zones made from an offset keep it, so their offset needs no look-up at the current moment.
        bool hasFixedOffset = false;
        std::int16_t fixedOffsetMinutes = 0;
    };

    // The null zone.
    TimeZone() = default;
    // The platform zone; null gives the null zone.
    explicit TimeZone(PlatformTimeZone zone);
    // The zone with a daylight rule, stored only when the bias is non-zero and the two transitions are
    // valid and differ.
    TimeZone(PlatformTimeZone zone, const AnnualOccurrence& firstTransition, const AnnualOccurrence& secondTransition,
             std::int16_t daylightBias);

    // An IANA name the platform knows ("Europe/Berlin"); anything else gives the null zone.
    static TimeZone FromName(const String& name);
    // The host's zone.
    static TimeZone GetSystemDefault();
    static std::vector<String> GetKnownNames();
    // A fixed offset of at most 18 hours either way; null for a larger one, or for a rule whose
    // transitions are equal or of which only one is valid.
    static TimeZone FromUtcOffset(std::int16_t minutes, const AnnualOccurrence& firstTransition = {},
                                  const AnnualOccurrence& secondTransition = {}, std::int16_t daylightBias = 0);
    static TimeZone Utc();
    // "Z", or '+h', '+hh', '+hh:mm' (and "-"), within 18 hours.
    static TimeZone FromOffsetString(const String& text, const AnnualOccurrence& firstTransition = {},
                                     const AnnualOccurrence& secondTransition = {}, std::int16_t daylightBias = 0);
    // "UTC", or "UTC" and six characters of offset text ('UTC+05:30').
    static TimeZone FromUtcString(const String& text, const AnnualOccurrence& firstTransition = {},
                                  const AnnualOccurrence& secondTransition = {}, std::int16_t daylightBias = 0);

    bool IsNull() const { return data_.IsNull(); }
    // Minutes east of UTC at the current moment; 0 for the null zone.
    std::int16_t GetUtcOffsetMinutes() const;
    // "Z" for offset 0, else '+05', '+05:30' ('+05:00' with Time::kIso8601OffsetMinutes); empty for null.
    String ToOffsetString(std::uint32_t flags = 0) const;
    // "UTC", 'UTC+05:30', 'UTC-08:00'; empty for null.
    String ToString() const;

    // What the owner of a zone may read.
    PlatformTimeZone GetPlatformZone() const;
    PlatformTimeZone GetDaylightZone() const;
    AnnualOccurrence GetFirstTransition() const;
    AnnualOccurrence GetSecondTransition() const;
    std::int16_t GetDaylightBias() const;

    // Both null, or both non-null with the same current offset.
    friend bool operator==(const TimeZone& a, const TimeZone& b);

private:
    RefCounted<TimeZoneData> data_;
};

} // namespace Qel
