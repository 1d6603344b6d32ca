#pragma once
// Letter case of the platform's strings (NSString's lowercaseString): full Unicode case mapping
// without regard to locale, on UTF-8 text. Bytes that are not UTF-8 come out as U+FFFD.

#include <string>

namespace mac {

std::string lowercaseString(const std::string& text);

} // namespace mac
