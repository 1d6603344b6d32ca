// A time as the locale writes dates and times, in the host's zone.

#include "qel/IcuText.h"
#include "qel/Locale.h"
#include "qel/Time.h"
#include "qel/TimeZone.h"

#include "mac/Calendar.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace Qel {

namespace {

icu::DateFormat::EStyle StyleOf(std::uint32_t flags) {
    // The none flag wins when both are set; with neither, the style is long.
    if ((flags & Time::kLocalizedNone) != 0)
        return icu::DateFormat::kNone;
    return (flags & Time::kLocalizedShort) != 0 ? icu::DateFormat::kShort : icu::DateFormat::kLong;
}

} // namespace

String Time::ToLocalizedString(Time time, const Locale& locale, std::uint32_t dateFlags, std::uint32_t timeFlags) {
    if (time.IsNull() || locale.IsNull())
        return String();
    const icu::DateFormat::EStyle dateStyle = StyleOf(dateFlags);
    const icu::DateFormat::EStyle timeStyle = StyleOf(timeFlags);
    // With both parts left out there is nothing to format.
    if (dateStyle == icu::DateFormat::kNone && timeStyle == icu::DateFormat::kNone)
        return String();
    // ICU passes ownership of the formatter to the caller, so the unique_ptr frees it on every
    // return.
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, *locale.GetPlatformLocale()));
    if (!formatter)
        return String();
    // The formatter keeps the platform's default zone: the host's.
    const PlatformTimeZone zone = TimeZone::GetSystemDefault().GetPlatformZone();
    // ICU's setTimeZone copies the zone, so the formatter does not depend on the shared pointer
    // afterwards.
    if (zone)
        formatter->setTimeZone(*zone);
    icu::UnicodeString text;
    // ICU counts milliseconds from 1970 while the time counts seconds from 2001, so the epoch is
    // shifted before scaling.
    formatter->format((time.GetAbsoluteTime() + mac::kAbsoluteTimeIntervalSince1970) * 1000.0, text);
    return Internal::FromIcuText(text);
}

} // namespace Qel
