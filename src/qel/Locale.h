#pragma once
// Qel::Locale: a shared reference to a platform locale (an immutable ICU locale), or the null locale.
// It answers the locale's identifier, codes, display names and writing direction, and its Windows
// language code identifier (LCID) from the library's own table of 227 identifiers; an identifier or
// LCID the table lacks is asked of the platform (ICU's LCID mapping), traced, and learnt when it does
// not clash with a pair the table holds. The current locale is the simulated user's ("AppleLocale",
// else the first of "AppleLanguages").

#include "qel/String.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <vector>

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace Qel {

// The platform's locale, shared by every holder and never changed after it is made.
using PlatformLocale = std::shared_ptr<const icu::Locale>;

class Locale {
public:
    // The null locale.
    Locale() = default;
    // The platform locale; null gives the null locale.
    explicit Locale(PlatformLocale locale);

    // Empty text gives the null locale; otherwise the platform's locale for the identifier, which it
    // canonicalises ("en-US" is en_US).
    static Locale FromIdentifier(const String& identifier);
#define QEL_FIXED_LOCALE(name, identifier) static Locale name();
#include "qel/FixedLocales.def"
#undef QEL_FIXED_LOCALE
    // The simulated user's locale.
    static Locale GetCurrent();
    // The platform's root locale (its identifier is empty).
    static Locale GetSystem();

    bool IsNull() const {
        return locale_ == nullptr;
    }
    String GetIdentifier() const {
        return identifier_;
    }
    String GetLanguageCode() const;
    String GetCountryCode() const;
    // Without a trailing ";".
    String GetScriptCode() const;
    // Written in the locale itself.
    String GetLanguageDisplayName() const;
    String GetCountryDisplayName() const;
    // Written in en_US.
    String GetEnglishLanguageDisplayName() const;
    String GetEnglishCountryDisplayName() const;
    bool IsRightToLeft() const;

    // The platform's locales that have a country and no variant, sorted by identifier, each once.
    static std::vector<Locale> GetAvailableLocales();
    // 0 when neither the table nor the platform knows the identifier.
    std::uint32_t GetLcid() const;
    // The first identifier with the LCID in the table's order, else the platform's; null for 999 or less.
    static Locale FromLcid(std::uint32_t lcid);

    const PlatformLocale& GetPlatformLocale() const {
        return locale_;
    }

    // The same platform object, or equal identifiers.
    friend bool operator==(const Locale& a, const Locale& b);
    // Identifiers in ordinal order.
    friend bool operator<(const Locale& a, const Locale& b);

private:
    PlatformLocale locale_;
    String identifier_;
};

} // namespace Qel
