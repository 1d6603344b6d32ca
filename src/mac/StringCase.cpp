/*
 * Hands the text to ICU as UTF-16, lowers it there and converts back.
 */
#include "mac/StringCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace mac {

std::string lowercaseString(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

} // namespace mac
