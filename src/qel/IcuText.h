#pragma once
// Strings to and from ICU's text: both are UTF-16 code units.

#include "qel/String.h"

#include <unicode/unistr.h>

namespace Qel::Internal {

inline String FromIcuText(const icu::UnicodeString& text) {
    return String::FromUtf16LittleEndian(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

// A read-only alias of the String's units; valid while the String lives.
inline icu::UnicodeString ToIcuText(const String& text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.GetBuffer()), text.GetLength());
}

} // namespace Qel::Internal
