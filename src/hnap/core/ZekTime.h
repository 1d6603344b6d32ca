#pragma once
// Calendar conversions for dateTime values. Fields taken as UTC are converted arithmetically, so
// the result never depends on the host's time zone or its daylight-saving rules; only the
// explicitly local forms consult the time zone.

#include <cstdint>
#include <ctime>

// Seconds since 1970-01-01 00:00 UTC of the fields (month 1-12; out-of-range fields carry over as
// mktime would carry them), taken as UTC with the flag and as local time without it; -1 when the
// local conversion fails.
time_t Zek_MakeTime(int year, int month, int day, int hour, int minute, int second, bool utc);

// Re-entrant UTC and local broken-down forms of the seconds; null on failure.
struct tm* Zek_GmTime(time_t seconds, struct tm* out);
struct tm* Zek_LocalTime(time_t seconds, struct tm* out);

// The fields taken as UTC, with the same carrying of out-of-range fields; never fails.
int64_t Zek_UTCFieldsToSeconds(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second);
