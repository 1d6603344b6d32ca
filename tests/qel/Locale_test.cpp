// Locales: identifiers and codes, display names, writing direction, equality and order, the available
// list, and the current locale from the simulated user's settings.

#include "qel/Locale.h"

#include "QelTestSupport.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

using Qel::Locale;
using QelTest::S;

// Either separator is accepted and the identifier comes back with underscores. The parts are found
// by their form and not by position: "zh-Hans" has a script and no country, while the digits in
// "en_029" count as a country code.
TEST(Locale, IdentifiersAndCodes) {
    struct Case {
        const char* identifier;
        const char* canonical;
        const char* language;
        const char* country;
        const char* script;
    } cases[] = {
        {"en_US", "en_US", "en", "US", ""},
        {"en-US", "en_US", "en", "US", ""},
        {"az-Latn_AZ", "az_Latn_AZ", "az", "AZ", "Latn"},
        {"zh-Hans", "zh_Hans", "zh", "", "Hans"},
        {"de", "de", "de", "", ""},
        {"en_029", "en_029", "en", "029", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const Locale locale = Locale::FromIdentifier(S(c.identifier));
        ASSERT_FALSE(locale.IsNull());
        EXPECT_EQ(locale.GetIdentifier(), S(c.canonical));
        EXPECT_EQ(locale.GetLanguageCode(), S(c.language));
        EXPECT_EQ(locale.GetCountryCode(), S(c.country));
        EXPECT_EQ(locale.GetScriptCode(), S(c.script));
    }
    // A null locale answers each getter with an empty string, so callers may ask without checking
    // first.
    const Locale null;
    // An empty identifier gives a null locale, although the system locale further down has an
    // empty identifier without being null. IsNull is therefore the test to use, not the
    // identifier.
    EXPECT_TRUE(Locale::FromIdentifier(S("")).IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(null.GetIdentifier(), S(""));
    EXPECT_EQ(null.GetLanguageCode(), S(""));
    EXPECT_EQ(null.GetCountryCode(), S(""));
    EXPECT_EQ(null.GetScriptCode(), S(""));
    EXPECT_EQ(null.GetLanguageDisplayName(), S(""));
    EXPECT_EQ(null.GetEnglishCountryDisplayName(), S(""));
    EXPECT_FALSE(null.IsRightToLeft());
    EXPECT_TRUE(Locale(Qel::PlatformLocale()).IsNull());

    // The system locale is the root locale: not null, with an empty identifier.
    EXPECT_FALSE(Locale::GetSystem().IsNull());
    EXPECT_EQ(Locale::GetSystem().GetIdentifier(), S(""));
}

// The plain display names are in the locale's own language, and the English variants are in
// English whatever the locale.
TEST(Locale, DisplayNamesAndWritingDirection) {
    const Locale german = Locale::GermanGermany();
    EXPECT_EQ(german.GetLanguageDisplayName(), S("Deutsch"));
    EXPECT_EQ(german.GetCountryDisplayName(), S("Deutschland"));
    EXPECT_EQ(german.GetEnglishLanguageDisplayName(), S("German"));
    EXPECT_EQ(german.GetEnglishCountryDisplayName(), S("Germany"));
    EXPECT_EQ(Locale::FrenchCanada().GetCountryDisplayName(), S("Canada"));
    EXPECT_EQ(Locale::JapaneseJapan().GetLanguageDisplayName(), S("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
    // No country: no country name.
    EXPECT_EQ(Locale::FromIdentifier(S("de")).GetCountryDisplayName(), S(""));

    EXPECT_TRUE(Locale::HebrewIsrael().IsRightToLeft());
    EXPECT_TRUE(Locale::ArabicSaudiArabia().IsRightToLeft());
    EXPECT_TRUE(Locale::PersianIran().IsRightToLeft());
    EXPECT_FALSE(Locale::EnglishUnitedStates().IsRightToLeft());
    EXPECT_FALSE(Locale::ChineseTaiwan().IsRightToLeft());
}

TEST(Locale, FixedLocalesAreTheirIdentifiers) {
// The included list expands this macro once per entry, so a locale added there is tested without a
// change here. The identifier is printed on failure because the entries share one source line.
#define QEL_FIXED_LOCALE(name, identifier)                                                                             \
    EXPECT_EQ(Locale::name(), Locale::FromIdentifier(S(identifier))) << identifier;                                    \
    EXPECT_EQ(Locale::name().GetIdentifier(), S(identifier));
#include "qel/FixedLocales.def"
#undef QEL_FIXED_LOCALE
}

TEST(Locale, EqualityAndOrder) {
    const Locale a = Locale::FromIdentifier(S("en_US"));
    const Locale b = Locale::FromIdentifier(S("en-US"));
    // The platform objects differ although the locales are equal, so equality rests on the
    // identifiers and not on the object behind them.
    EXPECT_NE(a.GetPlatformLocale(), b.GetPlatformLocale());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Locale::EnglishUnitedKingdom());
    EXPECT_FALSE(a == Locale());
    EXPECT_TRUE(Locale() == Locale());
    // Ordinal order of the identifiers: upper case before lower case, the root locale first.
    EXPECT_TRUE(Locale::EnglishUnitedKingdom() < a);
    // Equal locales are not less than each other, as sorting requires.
    EXPECT_FALSE(a < b);
    // The fourth character decides: "Z" is 90 and "_" is 95, so en_ZA comes first.
    EXPECT_TRUE(Locale::FromIdentifier(S("en_ZA")) < Locale::FromIdentifier(S("en__POSIX")));
    EXPECT_TRUE(Locale::GetSystem() < Locale::FromIdentifier(S("af")));
    EXPECT_FALSE(a < Locale());
}

TEST(Locale, AvailableLocalesAreSortedUniqueAndHaveACountry) {
    const std::vector<Locale> locales = Locale::GetAvailableLocales();
    // An empty list would pass the loop below without checking anything.
    ASSERT_GT(locales.size(), 100u);
    for (std::size_t i = 0; i < locales.size(); ++i) {
        SCOPED_TRACE(locales[i].GetIdentifier().ToCFString());
        EXPECT_FALSE(locales[i].GetCountryCode().IsEmpty());
        if (i > 0) {
            // Strictly less than its neighbour proves both claims at once, since a duplicate would
            // compare as 0.
            EXPECT_LT(locales[i - 1].GetIdentifier().CompareOrdinal(locales[i].GetIdentifier()), 0);
        }
    }
    EXPECT_NE(std::find(locales.begin(), locales.end(), Locale::EnglishUnitedStates()), locales.end());
    // A bare language has no country and is left out, even though a locale can be made from it.
    EXPECT_EQ(std::find(locales.begin(), locales.end(), Locale::FromIdentifier(S("en"))), locales.end());
    // The list is made once and handed out as copies.
    EXPECT_EQ(Locale::GetAvailableLocales().size(), locales.size());
}

// Each block has a world of its own, which is gone before the next is set up. With no "Locale"
// setting the first language decides.
TEST(Locale, TheCurrentLocaleIsTheSimulatedUsers) {
    {
        testsupport::TempRoot root(QelTest::WorldWithHost({{"Languages", mac::Value::array({"de", "en"})}}));
        EXPECT_EQ(Locale::GetCurrent().GetIdentifier(), S("de"));
    }
    {
        testsupport::TempRoot root(
            QelTest::WorldWithHost({{"Languages", mac::Value::array({"de", "en"})}, {"Locale", "fr_CA"}}));
        // An explicit "Locale" setting wins over the list of languages.
        EXPECT_EQ(Locale::GetCurrent(), Locale::FrenchCanada());
    }
    {
        // With neither a language nor a locale set, the result is the root locale, which is not
        // null and has an empty identifier.
        testsupport::TempRoot root(QelTest::WorldWithHost({{"Languages", mac::Value::array({})}}));
        EXPECT_FALSE(Locale::GetCurrent().IsNull());
        EXPECT_EQ(Locale::GetCurrent().GetIdentifier(), S(""));
    }
}
