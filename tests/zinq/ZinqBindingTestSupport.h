#pragma once
// A delegate that publishes a fixed set of names and records every name it was asked for, plus pinning of ICU's
// locale and time zone for tests whose texts depend on them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zinq/binding/ZinqBinding.h"
#include "zinq/binding/ZinqBindingDelegate.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

class RecordingDelegate : public ZinqBindingDelegate {
public:
    RecordingDelegate() = default;
    explicit RecordingDelegate(std::map<std::string, std::string> values) : values(std::move(values)) {}

    std::optional<std::string> resolveBinding(const std::string& name) override {
        asked.push_back(name);
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> asked;
};

// Evaluates one attribute (with its "~") against `delegate`.
inline std::optional<std::string> evaluateAttribute(const std::string& attribute,
                                                    const std::shared_ptr<ZinqBindingDelegate>& delegate = nullptr) {
    ZinqBinding binding(attribute, delegate);
    return binding.evaluate();
}

class PinnedLocale {
public:
    PinnedLocale(const char* locale, const char* timeZone)
        : locale_(icu::Locale::getDefault()), timeZone_(icu::TimeZone::createDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    }
    ~PinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale_, status);
        icu::TimeZone::adoptDefault(timeZone_);
    }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

private:
    icu::Locale locale_;
    icu::TimeZone* timeZone_;
};
