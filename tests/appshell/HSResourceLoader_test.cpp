// The application's resource loader over the shipped bundle: language choice, strings, settings,
// word lists and the names made from them.

#include "appshell/AppTestSupport.h"

#include "mac/Bundle.h"
#include "mac/PlatformRoot.h"

#include <set>

namespace {

// Checks word splitting and the shared resource loader against the shipped bundle of a fresh root.
// The base fixture lays out the world and forgets the shared loader, so a test puts its files or
// its stored preference in place before its own first call of resourceLoader(). The language cases
// act earlier still and change the host's language list before the root is built. Generated names
// are checked by their shape and length, since their exact words are not known beforehand.
struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

TEST(WordSplitting, separatesOnRunsOfWhiteSpaceAndLineBreaks) {
    // A run of separators never yields an empty word, and a trailing line break adds none:
    // "amber\r\nbrook\r\n" gives two words. The last row checks that the UTF-8 bytes of Ä and ü,
    // which lie above the ASCII range, are not taken for white space.
    const SplitCase cases[] = {
        {"", {}},
        {" \t\r\n ", {}},
        {"amber", {"amber"}},
        {"amber\r\nbrook\r\n", {"amber", "brook"}},
        {"\tamber\t\tbrook   cedar\n\ndune", {"amber", "brook", "cedar", "dune"}},
        {"  Ämber  Brück ", {"Ämber", "Brück"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(componentsSeperatedByWhiteSpace(c.text), c.words);
    }
}

class HSResourceLoaderTest : public apptest::AppTest {
protected:
    // The world is a parameter so that a derived fixture can hand in its own. It must be complete
    // here, because the base class builds the root from it.
    explicit HSResourceLoaderTest(const mac::Value& world = apptest::worldWith()) : AppTest(world) {}
    std::string resourcePath(const std::string& file) const { return mac::Bundle::main()->resourcePath() + "/" + file; }
};

TEST_F(HSResourceLoaderTest, readsTheEnglishTablesSettingsAndWordLists) {
    auto loader = HSResourceLoader::resourceLoader();
    EXPECT_EQ(loader->lcid(), 1033);
    EXPECT_EQ(loader->locale(), "en_US");
    EXPECT_EQ(loader->localizedStringForID(2u), "Cancel");
    EXPECT_EQ(loader->localizedStringForID(2), "Cancel");
    EXPECT_EQ(loader->controlTitleStringForID(10004u), "Next");
    EXPECT_EQ(loader->valueForSetting("EulaFile"), "EULA.RTF");
    // A setting that holds text, here a file name, reads as false instead of failing.
    EXPECT_FALSE(loader->boolValueForSetting("EulaFile"));
    EXPECT_GE(loader->ssidFirstWords().size(), 1000u);
    EXPECT_GE(loader->passwordSecondWords().size(), 1000u);
    EXPECT_NE(log_.text().find("set lcid = 1033"), std::string::npos);
    // A second request gives the same object, so a change made through one pointer is seen by its
    // other users.
    EXPECT_EQ(HSResourceLoader::resourceLoader(), loader);
}

TEST_F(HSResourceLoaderTest, generatedNamesAreTwoWordsOfTheirLists) {
    auto loader = HSResourceLoader::resourceLoader();
    const std::set<std::string> first(loader->ssidFirstWords().begin(), loader->ssidFirstWords().end());
    const std::string ssid = loader->generateSSID();
    bool split = false;
    // The name has no mark between its words, so each cut is tried, starting at 1 to keep the
    // first half from being empty. "amberbrook" would be found at 5, as "amber" and "brook". An
    // early cut may match the first list by chance, so the search goes on until both halves fit.
    for (std::size_t i = 1; i < ssid.size(); ++i)
        if (first.count(ssid.substr(0, i)))
            split = split ||
                    std::count(loader->ssidSecondWords().begin(), loader->ssidSecondWords().end(), ssid.substr(i)) > 0;
    EXPECT_TRUE(split) << ssid;
    EXPECT_FALSE(loader->generatePassword().empty());
}

TEST_F(HSResourceLoaderTest, guestNameKeepsWithinThirtyTwoUnits) {
    struct Case {
        std::string ssid;
        std::string expected;
    };
    auto loader = HSResourceLoader::resourceLoader();
    const std::string suffix = *loader->localizedStringForID(kGuestSSIDSuffixStringId);
    // The expected names below count on a suffix of six units, so another length stops the test
    // here.
    ASSERT_EQ(suffix.size(), 6u);
    // The limit is 32 units with the suffix whole: 30 + 6 is too long, so 32 - 6 = 26 units of the
    // name stay. 20 + 6 fits, 26 + 6 = 32 just fits, and an empty name leaves the suffix alone.
    const Case cases[] = {
        {std::string(30, 'a'), std::string(26, 'a') + suffix},
        {std::string(20, 'b'), std::string(20, 'b') + suffix},
        {std::string(26, 'c'), std::string(26, 'c') + suffix},
        {"", suffix},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ssid);
        EXPECT_EQ(loader->generateGuestSSIDFromSSID(c.ssid), c.expected);
    }
}

TEST_F(HSResourceLoaderTest, missingOrEmptyWordListsStillGiveANonEmptyNameAndPassword) {
    const std::string lists[] = {HSResourceLoader::kSSIDSecondWords, HSResourceLoader::kPasswordFirstWords};
    // One list exists but holds only white space, the other is removed, so both ways of having no
    // words are covered.
    root_.writeFile(resourcePath(lists[0] + ".dict"), " \r\n\t ");
    // The standard library knows nothing of the platform root, so the bundle path is mapped to the
    // real file first.
    std::filesystem::remove(mac::PlatformRoot::map(resourcePath(lists[1] + ".dict")));
    auto loader = HSResourceLoader::resourceLoader();
    EXPECT_TRUE(loader->ssidSecondWords().empty());
    EXPECT_TRUE(loader->passwordFirstWords().empty());
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        const std::string ssid = loader->generateSSID();
        const std::string password = loader->generatePassword();
        EXPECT_GE(ssid.size(), 8u);
        EXPECT_GE(password.size(), 8u);
        names.insert(ssid);
    }
    // Five draws must give at least two different names, which rules out one fixed fallback name
    // without asking that all five differ.
    EXPECT_GT(names.size(), 1u);
    EXPECT_NE(log_.text().find("word list is missing or empty"), std::string::npos);
}

TEST_F(HSResourceLoaderTest, followsALanguageChange) {
    auto loader = HSResourceLoader::resourceLoader();
    loader->setLcid(1031);
    EXPECT_EQ(loader->localizedStringForID(2u), "Abbrechen");
    // The German suffix has five units, so 32 - 5 = 27 units of the name stay.
    EXPECT_EQ(loader->generateGuestSSIDFromSSID(std::string(30, 'x')), std::string(27, 'x') + "-Gast");
    loader->setLcid(1037);
    EXPECT_EQ(loader->localizedStringForID(2u), "ביטול");
    // The words are shared by every language.
    EXPECT_GE(loader->ssidFirstWords().size(), 1000u);
}

struct LanguageCase {
    const char* name;
    std::vector<std::string> languages;
    // Zero means that no preference is stored.
    int preference;
    int expected;
};

class HSResourceLoaderLanguageTest : public HSResourceLoaderTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    // GetParam() can be read while the base class is still being constructed, because GoogleTest
    // sets the parameter before it makes the fixture.
    HSResourceLoaderLanguageTest()
        : HSResourceLoaderTest(apptest::worldWith([](mac::Value& host) {
              mac::Value languages = mac::Value::array({});
              for (const auto& language : GetParam().languages)
                  languages.append(mac::Value(language));
              host.set("Languages", languages);
          })) {}
};

TEST_P(HSResourceLoaderLanguageTest, choosesAnInstalledLanguage) {
    if (GetParam().preference)
        HSStoredPreferences::storedPreferences()->setLanguagePreference(GetParam().preference);
    EXPECT_EQ(HSResourceLoader::resourceLoader()->lcid(), GetParam().expected);
}

// A stored language wins over the user's list if it is installed: 1031 is used although the user
// lists only "en". 1036 is not installed, so the list decides and "de" gives 1031. With only "fr"
// nothing matches and 1033 is the last resort.
INSTANTIATE_TEST_SUITE_P(
    Languages, HSResourceLoaderLanguageTest,
    ::testing::Values(LanguageCase{"german_user", {"de", "en"}, 0, 1031}, LanguageCase{"hebrew_user", {"he"}, 0, 1037},
                      LanguageCase{"stored_german_for_english_user", {"en"}, 1031, 1031},
                      LanguageCase{"stored_french_not_installed_falls_back", {"de", "en"}, 1036, 1031},
                      LanguageCase{"no_installed_language", {"fr"}, 0, 1033}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
