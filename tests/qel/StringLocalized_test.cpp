// The String operations that take a Locale: the null locale's answers and the locale's own rules.

#include "qel/Locale.h"
#include "qel/String.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::Locale;
using Qel::String;
using QelTest::S;

TEST(StringLocalized, TheNullLocale) {
    const String text = S("Grüße aus Köln");
    const Locale null;
    EXPECT_EQ(String::FromIntegerLocalized(1234567, null), S(""));
    EXPECT_EQ(text.CompareLocalized(S("a"), null), 0);
    // Unchanged, the same block.
    EXPECT_EQ(text.ToUpper(null).GetBuffer(), text.GetBuffer());
    EXPECT_EQ(text.ToLower(null).GetBuffer(), text.GetBuffer());
    EXPECT_EQ(text.ToTitleCase(null).GetBuffer(), text.GetBuffer());
}

TEST(StringLocalized, TheLocalesRules) {
    EXPECT_EQ(String::FromIntegerLocalized(1234567, Locale::GermanGermany()), S("1.234.567"));
    EXPECT_EQ(String::FromIntegerLocalized(-1234567, Locale::EnglishUnitedStates()), S("-1,234,567"));
    // Swedish sorts "ä" after "z"; German does not.
    EXPECT_EQ(S("ä").CompareLocalized(S("z"), Locale::SwedishSweden()), 1);
    EXPECT_EQ(S("ä").CompareLocalized(S("z"), Locale::GermanGermany()), -1);
    EXPECT_NE(S("Case").CompareLocalized(S("case"), Locale::EnglishUnitedStates()), 0);
    EXPECT_EQ(S("Case").CompareLocalized(S("case"), Locale::EnglishUnitedStates(), 1), 0);
    // Turkish dotted and dotless i.
    EXPECT_EQ(S("istanbul").ToUpper(Locale::TurkishTurkey()), S("İSTANBUL"));
    EXPECT_EQ(S("istanbul").ToUpper(Locale::EnglishUnitedStates()), S("ISTANBUL"));
    EXPECT_EQ(S("ISTANBUL").ToLower(Locale::TurkishTurkey()), S("ıstanbul"));
    EXPECT_EQ(S("straße").ToUpper(Locale::GermanGermany()), S("STRASSE"));
    EXPECT_EQ(S("hello wORLD").ToTitleCase(Locale::EnglishUnitedStates()), S("Hello World"));
}
