// The String operations that follow a locale; the null locale answers here, the rest is ICU's work
// by the locale's name.

#include "qel/Locale.h"
#include "qel/LocaleText.h"
#include "qel/String.h"

#include <unicode/locid.h>

namespace Qel {

namespace {

const char* NameOf(const Locale& locale) {
    return locale.GetPlatformLocale()->getName();
}

} // namespace

String String::FromIntegerLocalized(std::int32_t value, const Locale& locale) {
    return locale.IsNull() ? String() : Internal::FormatIntegerLocalized(value, NameOf(locale));
}

int String::CompareLocalized(const String& other, const Locale& locale, std::uint32_t flags) const {
    return locale.IsNull() ? 0 : Internal::CompareLocalized(*this, other, NameOf(locale), (flags & 1) != 0);
}

String String::ToUpper(const Locale& locale) const {
    return locale.IsNull() ? *this : Internal::ToUpperLocalized(*this, NameOf(locale));
}

String String::ToLower(const Locale& locale) const {
    return locale.IsNull() ? *this : Internal::ToLowerLocalized(*this, NameOf(locale));
}

String String::ToTitleCase(const Locale& locale) const {
    return locale.IsNull() ? *this : Internal::ToTitleCaseLocalized(*this, NameOf(locale));
}

} // namespace Qel
