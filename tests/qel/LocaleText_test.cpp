/*
 * Checks how integers are formatted and how strings are compared and changed in case under a named
 * locale. Each call receives the locale identifier as an argument, so the results do not depend on
 * the user's settings. Results whose exact characters or length matter are compared as UTF-16
 * units, the others as strings.
 */
#include "qel/LocaleText.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::String;
using QelTest::S;
using QelTest::U;
using QelTest::Units;
namespace Internal = Qel::Internal;

TEST(LocaleText, IntegersInTheLocaleStyle) {
    EXPECT_EQ(Internal::FormatIntegerLocalized(1234567, "en_US"), S("1,234,567"));
    EXPECT_EQ(Internal::FormatIntegerLocalized(-42, "en_US"), S("-42"));
    const String german = Internal::FormatIntegerLocalized(1234567, "de_DE");
    EXPECT_EQ(german, S("1.234.567"));
}

TEST(LocaleText, LocalizedComparison) {
    const String a = S("a");
    EXPECT_EQ(Internal::CompareLocalized(a, a, "en_US", false), 0);
    // A default-constructed string sorts before one with text, in either argument position.
    EXPECT_EQ(Internal::CompareLocalized(String(), a, "en_US", false), -1);
    EXPECT_EQ(Internal::CompareLocalized(a, String(), "en_US", false), 1);
    // Unlike the ordinal order, a collation puts "a" before "B" and an accented e among the e's.
    EXPECT_EQ(Internal::CompareLocalized(S("a"), S("B"), "en_US", false), -1);
    // The accent does not decide here: the first letters count as the same, and then "t" comes
    // before "z". By code unit U+00E9 would sort after "e".
    EXPECT_EQ(Internal::CompareLocalized(U(u"\u00E9t\u00E9"), S("ezz"), "en_US", false), -1);
    EXPECT_NE(Internal::CompareLocalized(S("Case"), S("case"), "en_US", false), 0);
    EXPECT_EQ(Internal::CompareLocalized(S("Case"), S("case"), "en_US", true), 0);
    // Swedish sorts "ä" after "z".
    EXPECT_EQ(Internal::CompareLocalized(U(u"\u00E4"), S("z"), "sv_SE", false), 1);
}

TEST(LocaleText, CaseMappings) {
    // Six units become seven, so the result cannot be written into a buffer of the input's length.
    EXPECT_EQ(Units(Internal::ToUpperLocalized(U(u"stra\u00DFe"), "de_DE")), u"STRASSE"); // longer
    // Turkish pairs the dotted i with U+0130 and the dotless U+0131 with "I", so both directions
    // differ from English.
    EXPECT_EQ(Units(Internal::ToUpperLocalized(S("istanbul"), "tr_TR")), u"\u0130STANBUL");
    EXPECT_EQ(Units(Internal::ToLowerLocalized(S("I"), "en_US")), u"i");
    EXPECT_EQ(Units(Internal::ToLowerLocalized(S("I"), "tr_TR")), u"\u0131");
    EXPECT_TRUE(Internal::ToUpperLocalized(String(), "en_US").IsEmpty());
}

TEST(LocaleText, TitleCaseKeepsTheLength) {
    EXPECT_EQ(Units(Internal::ToTitleCaseLocalized(S("hELLO wORLD\tagain"), "en_US")), u"Hello World\tAgain");
    // "ß" would become "SS": it keeps a one-to-one mapping instead, so the length stays.
    const String street = U(u"\u00DFtra\u00DFe");
    const String titled = Internal::ToTitleCaseLocalized(street, "de_DE");
    EXPECT_EQ(titled.GetLength(), street.GetLength());
    // Skips the first unit, whose exact form is left open here; only the length and the rest are
    // fixed.
    EXPECT_EQ(Units(titled).substr(1), u"tra\u00DFe");
    // The letter takes two UTF-16 units, which must be mapped together as one character.
    EXPECT_EQ(Units(Internal::ToTitleCaseLocalized(U(u"\U00010428x"), "en_US")), u"\U00010400x"); // Deseret
}
