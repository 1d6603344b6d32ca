#include "services/EmailValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A domain of exactly n characters: letters with a dot before the last three.
std::string domainOf(std::size_t n) {
    std::string domain(n - 4, 'd');
    return domain + ".com";
}

TEST(EmailValidator, AcceptsAndRefusesAddressesByTheirSyntax) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"a@b.c", true},
        {"first.last+tag_x-y@my-host.example", true},
        {"A.b.C@Example.COM", true},
        {"a@b.c.", true},    // two dots, the second one last
        {"a@b.", false},     // the only dot is the last character
        {"a@bc", false},     // no dot in the domain
        {".a@b.c", false},   // the local part begins with a dot
        {"a.@b.c", false},   // ... ends with one
        {"a..b@b.c", false}, // ... holds two in a row
        {"a@.b.c", false},   // the domain begins with a dot
        {"a@b..c", false},   // ... holds two in a row
        {"@b.c", false},     // empty local part
        {"a@", false},       // nothing after the "@"
        {"a", false},        // no "@"
        {"", false},
        {"a@b.c@d.e", false}, // a second "@" after the domain
        {"a b@c.d", false},   // a space
        {"a@b.c ", false},
        {" a@b.c", false},
        {"a@b_c.d", false}, // "_" and "+" only before the "@"
        {"a@b+c.d", false},
        {"a!b@c.d", false},
        {"a\"b@c.d", false},
        {"j\xC3\xB6rg@b.c", false}, // a character outside ASCII
        {"a@b\xC3\xA9.c", false},
        {"a@[127.0.0.1]", false},
        {std::string(64, 'l') + "@b.c", true},
        {std::string(65, 'l') + "@b.c", false},
        {"a@" + domainOf(255), true},
        {"a@" + domainOf(256), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EmailValidator::emailValidator().isEmailValid(c.text), c.valid);
    }
    EXPECT_EQ(&EmailValidator::emailValidator(), &EmailValidator::emailValidator());
}

TEST(EmailValidator, CharacterClasses) {
    for (char16_t c : std::u16string(u"AZaz09-."))
        EXPECT_TRUE(EmailValidator::isValidDomainCharacter(c)) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"+_@ !\u00e9"))
        EXPECT_FALSE(EmailValidator::isValidDomainCharacter(c)) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"AZaz09-.+_"))
        EXPECT_TRUE(EmailValidator::isValidEmailAddressCharacter(c)) << static_cast<int>(c);
    for (char16_t c : std::u16string(u"@ !\"(),:;<>[\\]\u00e9"))
        EXPECT_FALSE(EmailValidator::isValidEmailAddressCharacter(c)) << static_cast<int>(c);
}

} // namespace
