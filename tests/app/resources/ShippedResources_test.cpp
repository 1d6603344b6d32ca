// The bundle's own files as shipped: every language's string table against English, the word lists,
// the licence text, the session model, the settings and configuration files and the FAQ pages.

#include "appshell/AppTestSupport.h"

#include "mac/ObjectStore.h"
#include "mac/appkit/RtfReader.h"
#include "platform/xml/ConfigFile.h"
#include "platform/xml/DyvFile.h"
#include "platform/xml/SettingsFile.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Loads files from the resources folder and checks what an edit or a translation could break
// without stopping the build. The bytes are fetched here and handed to the reader for their
// format, or searched directly. A file that cannot be opened comes back as empty text, so it shows
// up in the checks that follow and not as a read error. For string tables English is the
// reference: the ids and conversions of each language are held against it.
std::string shippedBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The format conversions of a text in order (flags, width, precision and length included), so a
// translation that drops, adds or changes one is seen.
std::vector<std::string> conversionsOf(const std::string& text) {
    // For example "%1$@ of %-5.2f" gives "%1$@" and "%-5.2f". The percent sign is among the
    // closing characters so that "%%" is taken as a pair; otherwise "100%% done" would yield a
    // false "% d" from the second sign.
    static const std::regex conversion(
        R"(%(\d+\$)?[-+ #0']*(\d+|\*)?(\.(\d+|\*))?(hh|h|ll|l|q|L|z|j|t)?[@dDiuUxXoOfFeEgGcCsSpaA%])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

std::shared_ptr<DyvFile> shippedTable(int lcid) {
    return DyvFile::initWithDyvData(
        shippedBytes(apptest::resourcesFolder() / "lcid" / std::to_string(lcid) / "resource_strings.dyv"));
}

TEST(ShippedStringTables, everyLanguageFolderHasEnglishsIdsWithTheSameConversions) {
    const auto english = shippedTable(1033);
    ASSERT_TRUE(english);
    std::set<int> folders;
    for (const auto& entry : fs::directory_iterator(apptest::resourcesFolder() / "lcid")) {
        // std::stoi throws on a name that does not start with a number, so the lcid folder may
        // hold nothing but language folders.
        const int lcid = std::stoi(entry.path().filename().string());
        folders.insert(lcid);
        SCOPED_TRACE("LCID " + std::to_string(lcid));
        const auto table = shippedTable(lcid);
        ASSERT_TRUE(table) << "a shipped language folder without a readable string table";
        // An equal count, together with every English id being found below, means the ids are the
        // same: an extra id in a translation would change the count.
        EXPECT_EQ(table->strings().size(), english->strings().size());
        for (const auto& [id, text] : english->strings().dictionaryValue()) {
            SCOPED_TRACE("string " + id);
            const auto translated = table->localizedStringForName(id);
            ASSERT_TRUE(translated);
            EXPECT_FALSE(translated->empty());
            // Compared in order, so a translation that swaps %1$@ and %2$@ fails as well, numbered
            // or not.
            EXPECT_EQ(conversionsOf(*translated), conversionsOf(text.string()));
        }
    }
    // Adding or dropping a language folder fails here until this set is changed with it.
    EXPECT_EQ(folders, (std::set<int>{1031, 1033, 1037}));
}

TEST(ShippedStringTables, holdTheShellsStrings) {
    const auto english = shippedTable(1033);
    ASSERT_TRUE(english);
    for (unsigned id : {1u,     2u,     10003u, 10004u, 10007u, 10008u, 10011u, 10019u, 10080u, 10081u, 10082u,
                        10083u, 10084u, 10085u, 10086u, 10087u, 10088u, 10089u, 10090u, 10099u, 10100u}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(english->localizedStringForID(id));
    }
    // The first menu's titles name the product through the placeholder the shell replaces.
    EXPECT_NE(english->localizedStringForID(10080)->find("@@Title@@"), std::string::npos);
    EXPECT_EQ(english->controlTitleStringForID(10004), "Next");
}

TEST(ShippedWordLists, eachHoldsOverAThousandDistinctPlainWords) {
    const char* names[] = {HSResourceLoader::kSSIDFirstWords, HSResourceLoader::kSSIDSecondWords,
                           HSResourceLoader::kPasswordFirstWords, HSResourceLoader::kPasswordSecondWords};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto words =
            componentsSeperatedByWhiteSpace(shippedBytes(apptest::resourcesFolder() / (std::string(name) + ".dict")));
        const std::set<std::string> distinct(words.begin(), words.end());
        // The set drops repeats, so equal sizes mean that no word is listed twice.
        EXPECT_EQ(distinct.size(), words.size());
        EXPECT_GE(distinct.size(), 1000u);
        // Plain means 2 to 14 ASCII letters; a digit, a hyphen, an accent or a single letter
        // fails.
        for (const auto& word : words)
            EXPECT_TRUE(std::regex_match(word, std::regex("[A-Za-z]{2,14}"))) << word;
    }
}

TEST(ShippedLicence, isReadableRtfOfSeveralScreensInEachLanguage) {
    // Each file is searched for a word of its own language, so an English text copied into another
    // language's folder is noticed.
    const struct {
        const char* file;
        const char* word;
    } licences[] = {
        {"EULA.RTF", "agreement"},
        {"lcid/1031/EULA.RTF", "Vereinbarung"},
        {"lcid/1037/EULA.RTF", "\xD7\x94\xD7\xA1\xD7\x9B\xD7\x9D"}, // "agreement" in Hebrew
    };
    for (const auto& licence : licences) {
        SCOPED_TRACE(licence.file);
        std::string error;
        const auto text = mac::attributedStringFromRTF(shippedBytes(apptest::resourcesFolder() / licence.file), &error);
        ASSERT_TRUE(text) << error;
        // The size counts bytes, so the Hebrew text, with two bytes to a letter in UTF-8, reaches
        // it with fewer letters.
        EXPECT_GT(text->string().size(), 4000u);
        EXPECT_NE(text->string().find("Tarvolk Rurarud"), std::string::npos);
        EXPECT_NE(text->string().find(licence.word), std::string::npos);
    }
}

TEST(ShippedSessionModel, hasTheTwoEntitiesTheWizardUses) {
    std::string error;
    // Two steps that fail separately: the file must be a readable property list, and that list
    // must then describe a model. The error text says which one went wrong.
    const auto plist = mac::readPlistFile(apptest::resourcesFolder() / "session.mom", &error);
    ASSERT_TRUE(plist) << error;
    const auto model = mac::ObjectModel::fromPlist(*plist, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_TRUE(model->entity("Reversible"));
    const auto* persistent = model->entity("Persistent");
    ASSERT_TRUE(persistent);
    // The session refuses a key its model does not know, so without these two attributes flags of
    // these names would not be kept.
    EXPECT_TRUE(persistent->count("userclickednextonfirstpage"));
    EXPECT_TRUE(persistent->count("haveStartedVazavevAduroroThread"));
}

TEST(ShippedSettings, configurationAndSettingsRead) {
    const auto config = ConfigFile::initWithConfigData(shippedBytes(apptest::resourcesFolder() / "config.xml"));
    EXPECT_EQ(config->valueForSwitch("GlobalTrace").asString(), "info");
    const auto settings = SettingsFile::initWithSettingsData(shippedBytes(apptest::resourcesFolder() / "settings.xml"));
    ASSERT_TRUE(settings);
    // The name is the one under which the licence test finds the text, both at the top of the
    // folder and in the language folders.
    EXPECT_EQ(settings->valueForSetting("EulaFile"), "EULA.RTF");
}

TEST(ShippedFaqPages, carryTheAnchorsThePagesLinkTo) {
    for (const char* page : {"TarvolkDidezezFAQ.html", "TarvolkDidezezDslFAQ.html"}) {
        SCOPED_TRACE(page);
        const std::string html = shippedBytes(apptest::resourcesFolder() / page);
        // The quotes are part of the search, so an id that merely starts with one of these names
        // does not count.
        for (const char* anchor : {"NoWireless", "WrongPassword", "NoInternet", "Restart"})
            EXPECT_NE(html.find(std::string("id=\"") + anchor + "\""), std::string::npos) << anchor;
        EXPECT_NE(html.find("scripts/style.css"), std::string::npos);
    }
}

} // namespace
