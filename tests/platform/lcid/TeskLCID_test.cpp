/*
 * Checks how a numeric language id is chosen for the user and how ids translate to locale names.
 * For the choice, a temporary root holds an application bundle whose numbered folders are the
 * installed languages, and the AppleLanguages default holds the user's wishes. A search that finds
 * nothing answers 0, and the user-facing call turns that into 1033. The later tests look only at
 * the fixed table and need no bundle.
 */
#include "mac/Bundle.h"
#include "mac/UserDefaults.h"
#include "platform/lcid/TeskLCID.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TeskLCIDTest : public ::testing::Test {
protected:
    void SetUp() override { mac::Bundle::setMainBundlePath(kBundle); }

    // Only adds folders, so repeated calls within a test pile up. The folder's name is the
    // language id in decimal.
    void install(std::initializer_list<std::string> folders) {
        for (const auto& name : folders)
            fs::create_directories(root.host(kBundle + "/Contents/Resources/lcid/" + name));
    }
    // English always stands second in the list. The tables below show that only the first entry is
    // looked at: with 1033 installed, "ja" still finds 0.
    void prefer(const std::string& language) {
        mac::UserDefaults::standard().setObject("AppleLanguages", mac::Value::array({language, "en"}));
    }

    const std::string kBundle = "/Applications/LcidTest.app";
    testsupport::TempRoot root;
};

TEST_F(TeskLCIDTest, UserLanguagePicksTheBestInstalledFit) {
    install({"1033", "1036", "3084"});
    // An exact match comes first, whatever its case: "fr-ca" gives 3084. Without one the bare
    // language decides, so "fr-CH" gives 1036. If that is not installed either, as for "de-DE",
    // the answer is 1033.
    const struct {
        std::string preferred;
        TeskLCID::Lcid user;
    } cases[] = {
        {"fr-CA", 3084}, {"fr-ca", 3084}, {"fr-CH", 1036},   {"fr", 1036},
        {"de-DE", 1033}, {"en-GB", 1033}, {"zh-Hans", 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred);
        prefer(c.preferred);
        EXPECT_EQ(TeskLCID::userLcid(), c.user);
    }
}

TEST_F(TeskLCIDTest, FindPreferredLcidTable) {
    install({"1033", "1046", "11274", "2052"});
    // A language stands for one fixed id, and another region of it is no substitute: "pt-PT" finds
    // nothing although 1046 is installed.
    const struct {
        std::string preferred;
        TeskLCID::Lcid found;
    } cases[] = {
        {"es-419", 11274}, // Latin-American Spanish reads as es_ar
        {"pt-PT", 0},      // "pt" means 2070, which is not installed
        {"pt-BR", 1046},   {"zh-Hans", 2052}, {"zh-Hant-TW", 2052}, {"ja", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred);
        prefer(c.preferred);
        EXPECT_EQ(TeskLCID::findPreferredLcid(), c.found);
    }
    prefer("pt-PT");
    EXPECT_EQ(TeskLCID::userLcid(), 1033);
}

TEST_F(TeskLCIDTest, NoPreferredLanguages) {
    install({"1036"});
    mac::UserDefaults::standard().setObject("AppleLanguages", mac::Value(mac::Array{}));
    EXPECT_EQ(TeskLCID::findPreferredLcid(), 0);
    EXPECT_EQ(TeskLCID::systemLcid(), 0);
    // The fallback 1033 is not checked against the folders; only 1036 is installed here.
    EXPECT_EQ(TeskLCID::userLcid(), 1033);
}

TEST_F(TeskLCIDTest, SystemLcidNeedsNoInstalledLanguage) {
    // A result of 0 means that the table has neither the locale nor its language. "es-419" gives
    // 1034 here, while the search among installed languages reads it as 11274.
    const struct {
        std::string preferred;
        TeskLCID::Lcid system;
    } cases[] = {{"de-DE", 1031}, {"fr-BE", 1036}, {"es-419", 1034}, {"sl-SI", 0}, {"xx", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred);
        prefer(c.preferred);
        EXPECT_EQ(TeskLCID::systemLcid(), c.system);
    }
}

TEST_F(TeskLCIDTest, InstalledLanguagesAreNumberedFolders) {
    // Leading digits are enough for a folder to count, so "3084x" is read as 3084, while "abc"
    // yields no number.
    install({"1033", "1040", "abc", "3084x"});
    root.writeFile(kBundle + "/Contents/Resources/lcid/1031", "a plain file");
    std::vector<TeskLCID::Lcid> installed = TeskLCID::installedLcids();
    // Directory order is not defined, so the ids are sorted before they are compared.
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, (std::vector<TeskLCID::Lcid>{1033, 1040, 3084}));

    // An installed id is returned as asked. Zero or an id that is not installed falls back to the
    // user's language, here 3084.
    EXPECT_EQ(TeskLCID::preferredUserLcid(1040), 1040);
    prefer("fr-CA");
    EXPECT_EQ(TeskLCID::preferredUserLcid(0), 3084);
    EXPECT_EQ(TeskLCID::preferredUserLcid(1031), 3084); // not installed
}

TEST_F(TeskLCIDTest, NoBundleFolderMeansNoInstalledLanguages) {
    EXPECT_TRUE(TeskLCID::installedLcids().empty());
    prefer("fr-FR");
    EXPECT_EQ(TeskLCID::userLcid(), 1033);
}

TEST(TeskLCIDTable, LookupsBothWays) {
    // Region and script fall away when the full name is unknown: "fr_BE" is looked up as "fr" and
    // gives 1036. An unknown language gives 0.
    const struct {
        std::string locale;
        TeskLCID::Lcid lcid;
    } byLocale[] = {
        {"pt", 2070},      {"zh", 2052},    {"es", 1034},     {"fr", 1036},    {"en", 1033}, {"it", 1040},
        {"nb", 1044},      {"nn", 2068},    {"ar", 1025},     {"si", 1060},    {"sl_SI", 0}, {"fr_BE", 1036},
        {"zh_Hans", 2052}, {"pt_BR", 1046}, {"es_AR", 11274}, {"si_SI", 1060}, {"", 0},      {"xx_YY", 0},
    };
    for (const auto& c : byLocale) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(TeskLCID::lcidForLocale(c.locale), c.lcid);
    }
    EXPECT_EQ(TeskLCID::localeForLcid(1060), std::optional<std::string>("si_SI"));
    EXPECT_EQ(TeskLCID::localeForLcid(1027), std::nullopt);
    EXPECT_EQ(TeskLCID::regionCodeForLcid(1027), std::nullopt);
    EXPECT_EQ(TeskLCID::languageCodeForLcid(1027), std::nullopt);
    EXPECT_EQ(TeskLCID::languageCodeForLcid(11274), std::optional<std::string>("es"));
    EXPECT_EQ(TeskLCID::regionCodeForLcid(11274), std::optional<std::string>("AR"));
    EXPECT_EQ(TeskLCID::resourcePathForLcid(3084), "lcid/3084");
}

TEST(TeskLCIDTable, EveryRowRoundTrips) {
    const auto& table = TeskLCID::lcidToLocaleMapping();
    ASSERT_EQ(table.size(), 34u);
    for (const auto& [lcid, locale] : table) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(TeskLCID::lcidForLocale(locale), lcid);
        // The two side tables are keyed by the id written as decimal text, and language and region
        // joined by an underscore must give back the locale.
        EXPECT_EQ(TeskLCID::lcidToLanguageCodeMapping().at(std::to_string(lcid)) + "_" +
                      TeskLCID::lcidToRegionCodeMapping().at(std::to_string(lcid)),
                  locale);
    }
    // 34 locales and 30 bare languages make 64 keys, so none of them may coincide.
    EXPECT_EQ(TeskLCID::localeToLcidMapping().size(), 34u + 30u); // each locale plus each of the 30 languages
}

TEST(TeskLCIDTable, DisplayNamesAreNativeWhateverTheDefaultLocale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale previous = icu::Locale::getDefault();
    // With a Japanese default, a name that followed the default locale would show up at once.
    icu::Locale::setDefault(icu::Locale("ja_JP"), status);
    EXPECT_EQ(TeskLCID::displayNameForLcid(1031), "Deutsch (Deutschland)");
    // The literal is split because the letter "a" after \xA7 would otherwise be read as a further
    // hexadecimal digit.
    EXPECT_EQ(TeskLCID::displayNameForLcid(1036), "fran\xC3\xA7"
                                                  "ais (France)");
    EXPECT_EQ(TeskLCID::displayNameForLcid(1033), "English (United States)");
    EXPECT_FALSE(TeskLCID::displayNameForLcid(1057).empty());
    EXPECT_EQ(TeskLCID::displayNameForLcid(9999), "9999");
    EXPECT_EQ(TeskLCID::displayNameForLcid(0), "0");
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    icu::Locale::setDefault(previous, status);
}

} // namespace
