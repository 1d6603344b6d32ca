#include "services/EmailValidator.h"

#include <cstddef>

namespace {

constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxDomain = 255;

} // namespace

EmailValidator& EmailValidator::emailValidator() {
    static EmailValidator shared;
    return shared;
}

bool EmailValidator::isValidDomainCharacter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool EmailValidator::isValidEmailAddressCharacter(char16_t c) {
    return isValidDomainCharacter(c) || c == u'+' || c == u'_';
}

bool EmailValidator::isEmailValid(std::string_view text) const {
    // Every accepted character is ASCII, so the bytes of the UTF-8 text are read one by one: a byte of
    // a longer character (0x80 and above) is no accepted character and ends a part like any other.
    const auto at = [&](std::size_t i) { return static_cast<char16_t>(static_cast<unsigned char>(text[i])); };
    const std::size_t length = text.size();
    if (length == 0)
        return false;

    std::size_t i = 0;
    for (; i < length; ++i) {
        const char16_t c = at(i);
        if (c == u'.') {
            if (i == 0 || at(i - 1) == u'.')
                return false;
        } else if (!isValidEmailAddressCharacter(c)) {
            break;
        }
    }
    const std::size_t localLength = i;
    if (localLength == 0 || localLength > kMaxLocalPart || at(localLength - 1) == u'.')
        return false;
    if (i >= length || at(i) != u'@' || i + 1 >= length)
        return false;

    const std::size_t domainStart = ++i;
    std::size_t dots = 0;
    for (; i < length; ++i) {
        const char16_t c = at(i);
        if (c == u'.') {
            if (i == domainStart || at(i - 1) == u'.')
                return false;
            ++dots;
        } else if (!isValidDomainCharacter(c)) {
            break;
        }
    }
    const std::size_t domainLength = i - domainStart;
    if (domainLength < 1 || domainLength > kMaxDomain || dots == 0)
        return false;
    if (dots == 1 && at(i - 1) == u'.')
        return false;
    return i == length;
}
