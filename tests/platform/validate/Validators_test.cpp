// Address, number, name and character-class validators.

#include "platform/validate/Validators.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Text is optional because the address validators tell an absent string from an empty one:
// std::nullopt and "" are separate rows in the tables below.
struct AddressCase {
    std::optional<std::string> text;
    bool expected;
};

std::string show(const std::optional<std::string>& text) {
    return text ? "\"" + *text + "\"" : "(absent)";
}

TEST(IsValidIPv4Address, RefusesBroadcastLinkLocalAndTheFirstLoopbackBlock) {
    const AddressCase cases[] = {
        {"192.168.1.1", true}, {"127.0.1.1", true},        {"224.0.0.1", true},       {"1.2.3.004", true},
        {"240.0.0.1", true},   {"127.1.0.0", true},        {"0.0.0.1", true},         {"169.253.255.255", true},
        {"0.0.0.0", false},    {"255.255.255.255", false}, {"169.254.3.4", false},    {"169.254.0.0", false},
        {"127.0.0.1", false},  {"127.0.0.255", false},     {"127.0.0.0", false},      {"1.2.3", false},
        {"1.2.3.4.5", false},  {"1.2.3.256", false},       {"1..2.3", false},         {"1.2.3.-4", false},
        {"1.2.3.+4", false},   {" 1.2.3.4", false},        {"1.2.3.4 ", false},       {"1.2.3.", false},
        {"a.b.c.d", false},    {"1.2.3.4\xC2\xA0", false}, {"1.2.3.\xD9\xA4", false}, // Arabic-Indic four
        {"", false},           {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        EXPECT_EQ(IsValidIPv4Address(c.text, false), c.expected);
    }
}

TEST(IsValidIPv4Address, AllowEmptyAdmitsAbsentEmptyAndZeroOnly) {
    // The flag relaxes nothing else: link-local, broadcast, loopback and incomplete addresses stay
    // refused, as the last five rows show.
    const AddressCase cases[] = {
        {std::nullopt, true},       {"", true},           {"0.0.0.0", true}, {"10.0.0.1", true}, {"169.254.3.4", false},
        {"255.255.255.255", false}, {"127.0.0.1", false}, {"1.2.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        EXPECT_EQ(IsValidIPv4Address(c.text, true), c.expected);
    }
}

TEST(IsValidSubnetMaskString, OnesMustFormOneRunFromTheTop) {
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"255.255.255.0", true},  {"255.255.255.252", true},  {"128.0.0.0", true}, {"255.255.255.254", true},
        {"255.255.254.0", true},  {"255.255.255.255", false}, {"0.0.0.0", false},  {"255.255.0.255", false},
        {"255.0.255.0", false},   {"255.255.255", false},     {"0.0.0.1", false},  {"255.255.255.256", false},
        {"254.255.255.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidSubnetMaskString(c.text), c.expected);
    }
}

// Both bounds are inclusive, and a number too large for 32 bits is clamped before it is compared.
// 12345678901 becomes 2147483647, so it fails against a maximum of 2147483646 but passes when the
// maximum is 2147483647 itself; the negative side does the same at -2147483648.
TEST(IsIntegerInRange, SignsDigitsAndSaturation) {
    // The lowest bound is written -2147483647 - 1 because the literal 2147483648 does not fit an
    // int before the minus is applied. The row with 13 digits, "0000000000042", shows that
    // overflow must be judged by value and not by the length of the text.
    const struct {
        std::string text;
        int32_t min, max;
        bool expected;
    } cases[] = {
        {"-5", -10, 10, true},
        {"-5", 0, 10, false},
        {"007", 0, 255, true},
        {"255", 0, 255, true},
        {"256", 0, 255, false},
        {"", 0, 255, false},
        {"-", -10, 10, false}, // a sign without digits is no number
        {"--5", -10, 10, false},
        {"+5", 0, 10, false},
        {"5.0", 0, 10, false},
        {" 5", 0, 10, false},
        {"12345678901", 0, 2147483646, false},
        {"12345678901", 0, 2147483647, true}, // saturates at the limit
        {"-12345678901", -2147483647 - 1, 0, true},
        {"-12345678901", -2147483647, 0, false},
        {"0000000000042", 0, 42, true},
        {"\xD9\xA4", 0, 10, false}, // only 0 to 9 are digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in [" + std::to_string(c.min) + ", " + std::to_string(c.max) + "]");
        EXPECT_EQ(IsIntegerInRange(c.text, c.min, c.max), c.expected);
    }
    EXPECT_TRUE(IsIntegerFrom1To120("120"));
    EXPECT_FALSE(IsIntegerFrom1To120("0"));
    EXPECT_TRUE(IsDottedQuadString("0.0.0.0"));
    EXPECT_FALSE(IsDottedQuadString("0.0.0"));
}

TEST(IsSameSubnetString, ComparesTheMaskedParts) {
    EXPECT_TRUE(IsSameSubnetString("192.168.1.10", "255.255.255.0", "192.168.1.200"));
    EXPECT_FALSE(IsSameSubnetString("192.168.1.10", "255.255.255.0", "192.168.2.1"));
    EXPECT_TRUE(IsSameSubnetString("10.1.2.3", "255.0.0.0", "10.200.0.1"));
    EXPECT_FALSE(IsSameSubnetString("192.168.1.10", "255.0.255.0", "192.168.1.11")); // invalid mask
    EXPECT_FALSE(IsSameSubnetString("0.0.0.0", "255.255.255.0", "0.0.0.1"));         // invalid address
    EXPECT_FALSE(IsSameSubnetString("192.168.1.10", "255.255.255.0", "169.254.1.1"));
}

TEST(IsPublicIPv4Address, PrivateRangesAreSeenOnTheText) {
    const AddressCase cases[] = {
        {"172.16.0.1", false}, {"172.31.255.255", false}, {"172.32.0.1", true},  {"172.15.0.1", true},
        {"10.1.1.1", false},   {"192.168.0.1", false},    {"8.8.8.8", true},     {"010.1.1.1", true},
        {"0.0.0.0", false},    {"169.254.1.1", false},    {std::nullopt, false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        EXPECT_EQ(IsPublicIPv4Address(c.text), c.expected);
    }
}

// A name needs a first character that is not a space, though a trailing space is accepted. The
// extras widen the set of characters, with std::nullopt adding none, and they are matched as UTF-8
// text: the two bytes C3 A9 admit one accented letter.
TEST(IsValidNameString, LettersDigitsSpacesAndExtras) {
    const struct {
        std::string text;
        std::optional<std::string> extra;
        bool expected;
    } cases[] = {
        {"My Router 2", std::nullopt, true},
        {" Router", std::nullopt, false},
        {"   ", std::nullopt, false},
        {"", std::nullopt, false},
        {"Router-1", std::nullopt, false},
        {"Router-1", "-", true},
        {"\t\n", "\t\n", false}, // only white space, even where the extras admit it
        {"a\tb", "\t", true},
        {"Caf\xC3\xA9", std::nullopt, false},
        {"Caf\xC3\xA9", "\xC3\xA9", true},
        {"Router ", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + show(c.extra));
        EXPECT_EQ(IsValidNameString(c.text, c.extra), c.expected);
    }
}

// The bool argument says whether a space is admitted, and it admits no other white space: a tab
// stays refused with true.
TEST(CharacterClasses, TableOfClassTests) {
    EXPECT_TRUE(IsHexString("09afAF"));
    // Only hex digits count, so the x of a 0x prefix makes the text fail.
    EXPECT_FALSE(IsHexString("0x1"));
    EXPECT_TRUE(IsHexCharacter(u'f'));
    EXPECT_FALSE(IsHexCharacter(u'g'));
    EXPECT_TRUE(IsAlphanumericString("abcXYZ019", false));
    EXPECT_FALSE(IsAlphanumericString("abc XYZ", false));
    EXPECT_TRUE(IsAlphanumericString("abc XYZ", true));
    EXPECT_FALSE(IsAlphanumericCharacter(u'_', true));
    EXPECT_TRUE(IsAlphanumericCharacter(u' ', true));
    EXPECT_TRUE(IsPrintableAsciiString("!~{}", false));
    EXPECT_FALSE(IsPrintableAsciiString("a b", false));
    EXPECT_TRUE(IsPrintableAsciiString("a b", true));
    EXPECT_FALSE(IsPrintableAsciiString("a\x7F", true));
    EXPECT_FALSE(IsPrintableAsciiString("caf\xC3\xA9", true));
    EXPECT_FALSE(IsPrintableAsciiCharacter(u'\t', true));
    EXPECT_FALSE(IsPrintableAsciiCharacter(u' ', false));
    EXPECT_TRUE(IsFileNameSafeString("setup.log", false));
    EXPECT_FALSE(IsFileNameSafeString("set up.log", false));
    EXPECT_TRUE(IsFileNameSafeString("set up.log", true));
    EXPECT_FALSE(IsFileNameSafeString("a/b", true));
    // The euro sign takes three bytes in UTF-8 and is compared as one character.
    EXPECT_TRUE(StringConsistsOfCharactersInString("\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC"));
    EXPECT_FALSE(StringConsistsOfCharactersInString("ab", "a"));
    // The text and the permitted set hold the same byte, yet the answer is false, because a lone
    // lead byte cannot be decoded.
    EXPECT_FALSE(StringConsistsOfCharactersInString("\xC3", "\xC3")); // not UTF-8
}

// A class test asks whether some character falls outside the class, and an empty text has none.
// Callers that need at least one character must check for that separately; IsValidNameString does
// refuse "".
TEST(CharacterClasses, EmptyTextPassesEveryClass) {
    const CharacterClass* classes[] = {
        &CharacterClass::decimalDigits(),  &CharacterClass::hex(),
        &CharacterClass::alphanumeric(),   &CharacterClass::alphanumericWithSpace(),
        &CharacterClass::printableAscii(), &CharacterClass::printableAsciiWithSpace(),
        &CharacterClass::fileNameSafe(),   &CharacterClass::fileNameSafeWithSpace(),
        &CharacterClass::nameCharacters(),
    };
    for (const CharacterClass* characters : classes)
        EXPECT_TRUE(StringConsistsOfCharacters("", *characters));
    EXPECT_TRUE(StringConsistsOfCharactersInString("", ""));
}

// The printable characters without the space run from 0x21 to 0x7E, which is 126 - 33 + 1 = 94,
// and the space makes 95. Counting up to 0x1FF also catches a class that lets in characters beyond
// ASCII.
TEST(CharacterClasses, PrintableAsciiHoldsExactly94And95Characters) {
    int printable = 0, withSpace = 0;
    for (char16_t c = 0; c < 0x200; ++c) {
        printable += IsPrintableAsciiCharacter(c, false) ? 1 : 0;
        withSpace += IsPrintableAsciiCharacter(c, true) ? 1 : 0;
    }
    EXPECT_EQ(printable, 94);
    EXPECT_EQ(withSpace, 95);
}

} // namespace
