#include "zinq/binding/ZinqBindingFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace {

icu::Locale localeFor(const std::optional<std::string> &locale) {
    if (!locale)
        return icu::Locale::getDefault();
    return icu::Locale(locale->c_str());
}

std::string toUTF8(const icu::UnicodeString &text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + (text[offset + i] - '0');
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::string format(icu::DateFormat *formatter, double date) {
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(date), text);
    return toUTF8(text);
}

} // namespace

std::string ZinqBindingFormatter::formatInteger(std::int32_t value, const std::optional<std::string> &locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(localeFor(locale), status));
    if (U_FAILURE(status) || !formatter)
        return std::to_string(value);
    icu::UnicodeString text;
    formatter->format(value, text);
    return toUTF8(text);
}

std::optional<double> ZinqBindingFormatter::dateFromText(std::string_view text) {
    // "YYYY-MM-DD HH:MM:SS": the separators sit at fixed places, every other character is a digit.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    if (text.size() != kShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char expected = kShape[i];
        const char c = text[i] == 'T' ? ' ' : text[i];
        if (expected == '0' ? !isDigit(c) : c != expected)
            return std::nullopt;
    }
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createDefault(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate date = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return static_cast<double>(date);
}

std::string ZinqBindingFormatter::formatDateAndTime(double date, bool longDate,
                                                    const std::optional<std::string> &locale) {
    const auto dateStyle = longDate ? icu::DateFormat::kLong : icu::DateFormat::kShort;
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateTimeInstance(dateStyle, icu::DateFormat::kShort, localeFor(locale)));
    return format(formatter.get(), date);
}

std::string ZinqBindingFormatter::formatTime(double date, bool longTime, const std::optional<std::string> &locale) {
    const auto timeStyle = longTime ? icu::DateFormat::kLong : icu::DateFormat::kShort;
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createTimeInstance(timeStyle, localeFor(locale)));
    return format(formatter.get(), date);
}
