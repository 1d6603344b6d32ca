/*
 * Turns integers and dates into localized text, and date text into milliseconds, using ICU objects
 * kept in one process-wide cache. The public functions settle the locale name first and then call
 * the cache, which finds or builds the formatter while holding its lock. dateFromText checks the
 * shape and ranges of the text itself and leaves only the time zone arithmetic to the cached
 * calendar. Its result is the value that formatDateAndTime and formatTime take as their date.
 */
#include "zinq/binding/ZinqBindingFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

// The name the formatters of a locale argument are kept under: none stands for the current default locale.
std::string localeKey(const std::optional<std::string>& locale) {
    // The default is read at each call, so after it changes a new cache entry is used instead of a
    // formatter built for the old locale.
    return locale ? *locale : std::string(icu::Locale::getDefault().getName());
}

// Building an ICU formatter or calendar costs tens of microseconds, and bindings format on every layout pass,
// so each one is built once for its locale and style and kept. A formatter is not safe to use from two threads
// at once: the cache's lock covers building and every use. Date formatters and the calendar follow ICU's
// default time zone, which is checked at each use.
class FormatterCache {
public:
    static FormatterCache& shared() {
        static FormatterCache* cache = new FormatterCache; // never freed: bindings may format during exit
        return *cache;
    }

    std::string formatInteger(std::int32_t value, const std::string& locale) {
        // The mutex is not recursive, so the public methods of this class must not call one
        // another while holding it.
        const std::lock_guard<std::mutex> guard(lock_);
        auto found = numbers_.find(locale);
        if (found == numbers_.end()) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::NumberFormat> formatter(
                icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), status));
            // A failed creation is stored as a null entry, so it is not tried again for this
            // locale; such numbers come out as plain digits from std::to_string.
            if (U_FAILURE(status))
                formatter.reset();
            found = numbers_.emplace(locale, std::move(formatter)).first;
        }
        if (!found->second)
            return std::to_string(value);
        icu::UnicodeString text;
        found->second->format(value, text);
        return toUTF8(text);
    }

    // kind: 0 for date and time, 1 for time alone.
    std::string formatDate(double date, int kind, icu::DateFormat::EStyle style, const std::string& locale) {
        const std::lock_guard<std::mutex> guard(lock_);
        // operator[] inserts a null entry for a new key. If creation fails the entry stays null,
        // so unlike the number formatters the next call tries again.
        auto& formatter = dates_[{kind, style, locale}];
        if (!formatter) {
            const icu::Locale where(locale.c_str());
            // The style applies to the date part for kind 0, where the time is always short, and
            // to the time itself for kind 1.
            formatter.reset(kind == 0 ? icu::DateFormat::createDateTimeInstance(style, icu::DateFormat::kShort, where)
                                      : icu::DateFormat::createTimeInstance(style, where));
            if (!formatter)
                return {};
        } else {
            // A formatter just created already has the default zone, so only a reused one needs
            // the check.
            followDefaultZone(*formatter);
        }
        icu::UnicodeString text;
        formatter->format(static_cast<UDate>(date), text);
        return toUTF8(text);
    }

    std::optional<double> wallClockTime(int year, int month, int day, int hour, int minute, int second) {
        const std::lock_guard<std::mutex> guard(lock_);
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar_) {
            calendar_ = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), status);
            if (U_FAILURE(status)) {
                calendar_.reset();
                return std::nullopt;
            }
        } else {
            std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
            // adoptTimeZone takes ownership, hence release(); when the zones are equal the
            // unique_ptr frees the unused copy.
            if (zone && *zone != calendar_->getTimeZone())
                calendar_->adoptTimeZone(zone.release());
        }
        // The calendar is reused and set() below leaves the milliseconds alone, so without clear()
        // leftovers from an earlier use could enter the result.
        calendar_->clear();
        // ICU counts months from 0, so March, 3 in the text, is passed as 2.
        calendar_->set(year, month - 1, day, hour, minute, second);
        const UDate date = calendar_->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return static_cast<double>(date);
    }

private:
    // Must be called with the lock held, since it may change a shared formatter.
    static void followDefaultZone(icu::DateFormat& formatter) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        if (zone && *zone != formatter.getTimeZone())
            formatter.adoptTimeZone(zone.release());
    }

    static std::string toUTF8(const icu::UnicodeString& text) {
        std::string utf8;
        text.toUTF8String(utf8);
        return utf8;
    }

    std::mutex lock_;
    std::map<std::string, std::unique_ptr<icu::NumberFormat>> numbers_;
    std::map<std::tuple<int, int, std::string>, std::unique_ptr<icu::DateFormat>> dates_;
    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads count digits starting at offset without any checks, so the caller must have verified the
// shape. For "2024-02-29", offset 5 and count 2 give 0, then 0 * 10 + 2 = 2.
int digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value * 10 + (text[offset + i] - '0');
    return value;
}

// The month must be 1 to 12, as it indexes the table. By the leap rule 2000 has a 29 February,
// being divisible by 400, while 1900 does not.
int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

} // namespace

std::string ZinqBindingFormatter::formatInteger(std::int32_t value, const std::optional<std::string>& locale) {
    return FormatterCache::shared().formatInteger(value, localeKey(locale));
}

std::optional<double> ZinqBindingFormatter::dateFromText(std::string_view text) {
    // "YYYY-MM-DD HH:MM:SS": the separators sit at fixed places, every other character is a digit.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00";
    // Only exactly 19 characters pass, so a trailing zone letter or fraction of a second is
    // refused.
    if (text.size() != kShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const char expected = kShape[i];
        // A "T" is turned into a space at every position, but only index 10 expects a space;
        // anywhere else it fails the comparison or the digit test.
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
    // The month is tested before daysInMonth is called, which keeps the table index in range.
    // "2024-02-29 07:05:09" passes, while the same day in 2023 is refused. A second of 60 is
    // refused too.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    return FormatterCache::shared().wallClockTime(year, month, day, hour, minute, second);
}

std::string ZinqBindingFormatter::formatDateAndTime(double date, bool longDate,
                                                    const std::optional<std::string>& locale) {
    const auto dateStyle = longDate ? icu::DateFormat::kLong : icu::DateFormat::kShort;
    return FormatterCache::shared().formatDate(date, 0, dateStyle, localeKey(locale));
}

std::string ZinqBindingFormatter::formatTime(double date, bool longTime, const std::optional<std::string>& locale) {
    const auto timeStyle = longTime ? icu::DateFormat::kLong : icu::DateFormat::kShort;
    return FormatterCache::shared().formatDate(date, 1, timeStyle, localeKey(locale));
}
