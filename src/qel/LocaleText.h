#pragma once
// The locale-dependent text operations of Strings, by ICU locale name: the number text, the localized
// comparison and the case mappings. The String members that take a Qel::Locale answer their
// null-locale cases themselves and hand the rest to these.

#include "qel/String.h"

#include <cstdint>

namespace Qel::Internal {

// The value in the locale's decimal style; FromInteger (minimum 1) when ICU gives no text.
String FormatIntegerLocalized(std::int32_t value, const char* localeName);
// -1, 0 or 1: 0 for one shared block, the empty string first, else the locale's collation (case
// ignored when ignoreCase is set).
int CompareLocalized(const String& a, const String& b, const char* localeName, bool ignoreCase);
// The whole text cased by the locale's rules; the length may change.
String ToUpperLocalized(const String& text, const char* localeName);
String ToLowerLocalized(const String& text, const char* localeName);
// The first character of every word upper-cased and every other one lower-cased, one character at a
// time and in place, so the length never changes; a word starts at the beginning and after each
// white-space unit. A character whose mapping has another length keeps its simple (one to one)
// mapping, or stays as it is.
String ToTitleCaseLocalized(const String& text, const char* localeName);

} // namespace Qel::Internal
