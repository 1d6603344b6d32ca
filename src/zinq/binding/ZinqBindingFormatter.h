#pragma once
// Locale-aware number and date texts for the binding functions, written with ICU.
//
// A locale argument of none means the user's current locale (ICU's default locale); an empty locale name means
// no locale at all (ICU's root conventions). Dates are read and written in ICU's default time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ZinqBindingFormatter {
public:
    static std::string formatInteger(std::int32_t value, const std::optional<std::string>& locale);

    // Reads "YYYY-MM-DD HH:MM:SS" (a "T" may stand for the space) as a wall-clock time in the current time zone;
    // answers milliseconds since 1970, none for any other text or an impossible date.
    static std::optional<double> dateFromText(std::string_view text);

    // The date in the long or short date style, followed by the time in the short time style.
    static std::string formatDateAndTime(double date, bool longDate, const std::optional<std::string>& locale);
    // The time alone, in the long or short time style.
    static std::string formatTime(double date, bool longTime, const std::optional<std::string>& locale);
};
