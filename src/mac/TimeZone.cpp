/*
 * Turns an instant into calendar fields in a named zone. ICU supplies the offset at that instant,
 * and the fields are then computed here with integer and std::chrono arithmetic. The default zone
 * name comes from the host description and is checked against ICU before use. formatLocalTime
 * passes the fields to strftime under a fixed C locale, so the process's locale does not affect
 * the text.
 */
#include "mac/TimeZone.h"

#include "mac/Host.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <ctime>
#include <locale.h>
#include <memory>
#include <string>

namespace mac {

namespace {

constexpr const char* kDefaultZone = "UTC";

std::unique_ptr<icu::TimeZone> createZone(const std::string& name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // ICU answers an unrecognised name with its "unknown" zone, which behaves like GMT, and not
    // with null; this comparison is what detects a bad name.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian).
void civilFromDays(long long days, int& year, int& month, int& day) {
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    year = static_cast<int>(ymd.year());
    month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// Rounds toward negative infinity where / truncates toward zero: floorDiv(-1, 86400) is -1, while
// -1 / 86400 is 0. Instants before 1970 need this to fall on the previous day.
long long floorDiv(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

bool TimeZone::isKnownZone(const std::string& name) {
    return createZone(name) != nullptr;
}

std::string TimeZone::systemTimeZoneName() {
    std::string name = Host::description()["TimeZone"].asString();
    if (name.empty() || !isKnownZone(name))
        return kDefaultZone;
    return name;
}

LocalTime TimeZone::localTime(std::chrono::system_clock::time_point when, const std::string& zoneName) {
    auto zone = createZone(zoneName);
    if (!zone)
        zone = createZone(kDefaultZone);
    const long long unixMs = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    int32_t rawOffset = 0, dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the time is UTC, not local wall time. Both offsets come back in
    // milliseconds, with daylight saving apart from the raw offset.
    zone->getOffset(static_cast<UDate>(unixMs), false, rawOffset, dstOffset, status);
    if (U_FAILURE(status))
        rawOffset = dstOffset = 0;

    LocalTime out;
    out.utcOffsetSeconds = (rawOffset + dstOffset) / 1000;
    out.daylightSaving = dstOffset != 0;
    const long long localSeconds = floorDiv(unixMs, 1000) + out.utcOffsetSeconds;
    // For the instant 0 at an offset of -18000 seconds, days is -1 and secondOfDay is -18000 +
    // 86400 = 68400, which is 19:00 on 1969-12-31.
    const long long days = floorDiv(localSeconds, 86400);
    const long long secondOfDay = localSeconds - days * 86400;
    civilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(secondOfDay / 3600);
    out.minute = static_cast<int>(secondOfDay / 60 % 60);
    out.second = static_cast<int>(secondOfDay % 60);
    // days % 7 lies between -6 and 6, so adding 11 keeps the sum positive. Day 0 gives 11 % 7 = 4,
    // and day -4 gives 7 % 7 = 0, a Sunday.
    out.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    std::chrono::sys_days jan1{std::chrono::year{out.year} / std::chrono::January / 1};
    out.yearDay = static_cast<int>(days - jan1.time_since_epoch().count());
    return out;
}

LocalTime TimeZone::localTime(std::chrono::system_clock::time_point when) {
    return localTime(when, systemTimeZoneName());
}

std::string formatLocalTime(const char* format, std::chrono::system_clock::time_point when) {
    if (!format || !*format)
        return {};
    LocalTime local = TimeZone::localTime(when);
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0.
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_wday = local.weekday;
    tm.tm_yday = local.yearDay;
    tm.tm_isdst = local.daylightSaving ? 1 : 0;
    tm.tm_gmtoff = local.utcOffsetSeconds;
    tm.tm_zone = "";
    // Created once and kept for the life of the process, so later calls reuse it.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strftime answers 0 both for an empty result and for too small a buffer.
    for (std::size_t size = 128; size <= 8192; size *= 4) {
        // The sizes tried are 128, 512, 2048 and 8192. A format whose result really is empty runs
        // through all four and ends at the same empty string as one that does not fit in the
        // largest.
        std::string buffer(size, '\0');
        if (std::size_t n = strftime_l(buffer.data(), buffer.size(), format, &tm, cLocale)) {
            buffer.resize(n);
            return buffer;
        }
    }
    return {};
}

} // namespace mac
