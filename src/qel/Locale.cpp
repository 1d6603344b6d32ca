#include "qel/Locale.h"

#include "qel/IcuText.h"
#include "qel/Mutex.h"

#include "mac/UserDefaults.h"

#include <unicode/locid.h>

#include <algorithm>

namespace Qel {

namespace {

// A locale field as text; empty when absent.
String Field(const char* value) {
    return value ? String::FromUtf8(value) : String();
}

// The simulated user's locale setting: "AppleLocale", else the first preferred language.
std::string CurrentIdentifier() {
    try {
        mac::UserDefaults& defaults = mac::UserDefaults::standard();
        std::string identifier = defaults.stringForKey("AppleLocale");
        if (!identifier.empty())
            return identifier;
        const mac::Value languages = defaults.arrayForKey("AppleLanguages");
        if (languages.isArray() && languages.size() > 0 && languages.at(0).isString())
            return languages.at(0).string();
    } catch (const std::exception&) {
        // No readable preferences: the system locale stands in.
    }
    return {};
}

enum class NameOf { Language, Country };

// The name of a locale's language or country as another locale writes it; empty when either locale is
// missing or the locale has no such code.
String DisplayName(const icu::Locale* locale, const icu::Locale* writer, NameOf what) {
    if (!locale || !writer)
        return String();
    icu::UnicodeString name;
    if (what == NameOf::Language)
        return *locale->getLanguage() ? Internal::FromIcuText(locale->getDisplayLanguage(*writer, name)) : String();
    return *locale->getCountry() ? Internal::FromIcuText(locale->getDisplayCountry(*writer, name)) : String();
}

// The available-locale cache: filled on the first call that the platform answers, then unchanged.
struct AvailableLocales {
    Mutex mutex;
    std::vector<Locale> list;
};

AvailableLocales& Available() {
    static AvailableLocales available;
    return available;
}

} // namespace

Locale::Locale(PlatformLocale locale) : locale_(std::move(locale)) {
    if (locale_)
        identifier_ = String::FromUtf8(locale_->getName());
}

Locale Locale::FromIdentifier(const String& identifier) {
    if (identifier.IsEmpty())
        return Locale();
    auto locale = std::make_shared<const icu::Locale>(identifier.ToCFString().c_str());
    if (locale->isBogus())
        return Locale();
    return Locale(std::move(locale));
}

#define QEL_FIXED_LOCALE(name, identifier)                                                                             \
    Locale Locale::name() {                                                                                            \
        return FromIdentifier(String::FromAscii(identifier));                                                          \
    }
#include "qel/FixedLocales.def"
#undef QEL_FIXED_LOCALE

Locale Locale::GetCurrent() {
    const std::string identifier = CurrentIdentifier();
    return identifier.empty() ? GetSystem() : FromIdentifier(String::FromCFString(identifier));
}

Locale Locale::GetSystem() {
    return Locale(std::make_shared<const icu::Locale>(icu::Locale::getRoot()));
}

String Locale::GetLanguageCode() const {
    return IsNull() ? String() : Field(locale_->getLanguage());
}

String Locale::GetCountryCode() const {
    return IsNull() ? String() : Field(locale_->getCountry());
}

String Locale::GetScriptCode() const {
    if (IsNull())
        return String();
    const String script = Field(locale_->getScript());
    return script.EndsWithChar(';') ? script.RemoveFromEnd(1) : script;
}

String Locale::GetLanguageDisplayName() const {
    return DisplayName(locale_.get(), locale_.get(), NameOf::Language);
}

String Locale::GetCountryDisplayName() const {
    return DisplayName(locale_.get(), locale_.get(), NameOf::Country);
}

String Locale::GetEnglishLanguageDisplayName() const {
    return DisplayName(locale_.get(), EnglishUnitedStates().locale_.get(), NameOf::Language);
}

String Locale::GetEnglishCountryDisplayName() const {
    return DisplayName(locale_.get(), EnglishUnitedStates().locale_.get(), NameOf::Country);
}

bool Locale::IsRightToLeft() const {
    return !IsNull() && locale_->isRightToLeft();
}

bool operator==(const Locale& a, const Locale& b) {
    return a.locale_ == b.locale_ || a.identifier_.Equals(b.identifier_);
}

bool operator<(const Locale& a, const Locale& b) {
    return a.identifier_.CompareOrdinal(b.identifier_) < 0;
}

std::vector<Locale> Locale::GetAvailableLocales() {
    AvailableLocales& available = Available();
    MutexLocker lock(available.mutex);
    if (available.list.empty()) {
        std::int32_t count = 0;
        const icu::Locale* platform = icu::Locale::getAvailableLocales(count);
        for (std::int32_t i = 0; platform && i < count; ++i) {
            const Locale locale = FromIdentifier(String::FromUtf8(platform[i].getName()));
            if (locale.IsNull() || *locale.locale_->getVariant() || locale.GetCountryCode().IsEmpty())
                continue;
            auto place = std::lower_bound(available.list.begin(), available.list.end(), locale);
            if (place == available.list.end() || !place->identifier_.Equals(locale.identifier_))
                available.list.insert(place, locale);
        }
    }
    return available.list;
}

} // namespace Qel
