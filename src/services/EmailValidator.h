#pragma once
// The e-mail address check of the success page: a narrow syntax check on ASCII characters (no quoting,
// no comments, no international characters, no address literals). One shared instance serves the
// process.

#include <string>
#include <string_view>

class EmailValidator {
public:
    // The shared instance, made at the first call.
    static EmailValidator& emailValidator();

    // Whether the text (UTF-8) is an acceptable address: a local part of 1 to 64 address characters
    // with single inner dots, "@", and a domain of 1 to 255 domain characters with single inner dots,
    // at least one dot, a lone dot not being the last character, and nothing after it.
    bool isEmailValid(std::string_view text) const;

    // "A"-"Z", "a"-"z", "0"-"9", "-" and ".".
    static bool isValidDomainCharacter(char16_t c);
    // The domain characters, "+" and "_".
    static bool isValidEmailAddressCharacter(char16_t c);
};
