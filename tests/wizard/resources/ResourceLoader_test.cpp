// The resource loader's lookup by language, its refusals, and texts used as formats.

#include "wizard/resources/ResourceLoader.h"

#include "mac/Bundle.h"
#include "mac/UrlParts.h"
#include "platform/lcid/TeskLCID.h"
#include "platform/xml/ConfigFile.h"
#include "platform/xml/DyvFile.h"
#include "platform/xml/SettingsFile.h"
#include "wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The application's kind of loader: its string file follows the language.
class StringsLoader : public wizard::ResourceLoader {
public:
    // Runs on each setLcid, so the string file is looked up again for the new language. When no
    // file is found, strings becomes null and the two text look-ups below answer with nothing.
    void lcidChanged() override {
        ++changes;
        auto path = pathForResource("resource_strings", "dyv");
        strings = path ? DyvFile::initWithPath(*path) : nullptr;
    }
    std::optional<std::string> localizedStringForID(unsigned id) override {
        return strings ? strings->localizedStringForID(id) : std::nullopt;
    }
    std::optional<std::string> controlTitleStringForID(unsigned id) override {
        return strings ? strings->controlTitleStringForID(id) : std::nullopt;
    }

    // Null until the first setLcid, or when no string file was found.
    std::shared_ptr<DyvFile> strings;
    // Counts the calls of lcidChanged, so a test can tell that each setLcid reached the loader
    // once.
    int changes = 0;
};

class ResourceLoaderTest : public wizardtest::MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        resources = mac::Bundle::main()->resourcePath();
        const fs::path fixtures = fs::path(RS_SOURCE_DIR) / "tests/wizard/fixtures";
        // Copies the fixture tree into the bundle's resource folder under the same relative paths,
        // so a fixture at lcid/1033/settings.xml ends up at lcid/1033/settings.xml below
        // resources.
        for (const auto& entry : fs::recursive_directory_iterator(fixtures)) {
            if (!entry.is_regular_file())
                continue;
            // Binary mode keeps the bytes as they are, with no line-end conversion on the way.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            root_.writeFile(resources + "/" + fs::relative(entry.path(), fixtures).string(), bytes.str());
        }
    }

    std::string resources;
};

TEST_F(ResourceLoaderTest, TheLanguageFolderThenEnglishThenTheBundle) {
    StringsLoader loader;
    loader.setLcid(1036);
    EXPECT_EQ(loader.changes, 1);
    EXPECT_EQ(loader.locale(), "fr_FR");
    const struct {
        const char* name;
        const char* type;
        std::optional<std::string> found; // below the resource folder
    } cases[] = {
        {"resource_strings", "dyv", "lcid/1036/resource_strings.dyv"},
        {"settings", "xml", "lcid/1033/settings.xml"},
        {"config", "xml", "config.xml"},
        {"missing", "xml", std::nullopt},
        {"lcid", "", "lcid"},
    };
    // With 1036 set, the string file comes from the French folder, settings.xml falls back to
    // folder 1033, and config.xml falls back to the resource folder itself. The last case shows
    // that an empty type adds no dot to the name and that a folder can be found as well as a file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = c.found ? std::optional(resources + "/" + *c.found) : std::nullopt;
        EXPECT_EQ(loader.pathForResource(c.name, c.type), expected);
        EXPECT_EQ(loader.urlForResource(c.name, c.type),
                  expected ? std::optional(mac::fileURLForPath(*expected)) : std::nullopt);
    }

    EXPECT_EQ(loader.localizedStringForID(1), "Bienvenue");
    // The fallback to English works by file, not by text. The French string file is found, so text
    // 6, which it lacks, is not sought in the English one.
    EXPECT_EQ(loader.localizedStringForID(6), std::nullopt);
    loader.setLcid(1033);
    EXPECT_EQ(loader.changes, 2);
    EXPECT_EQ(loader.localizedStringForID(6), "English only");
    EXPECT_EQ(loader.localizedStringForID(5), "First line\nSecond line");

    // The files found this way read as the wizard's files.
    auto settings = SettingsFile::initWithPath(*loader.pathForResource("settings", "xml"));
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->valueForSetting("StartPage"), "Welcome");
    // The default settings file gives another value for the same key, which shows that it does not
    // read the file found for the language.
    EXPECT_EQ(SettingsFile::defaultSettingsFile()->valueForSetting("StartPage"), "Unlocalized");
    auto config = ConfigFile::initWithPath(*loader.pathForResource("config", "xml"));
    EXPECT_EQ(config->valueForSwitch("GlobalTrace"), mac::Value("info"));
    EXPECT_TRUE(config->boolValueForSwitch("ShowAllScreens"));
}

// A bundle does not change while the program runs: what a look-up finds, a path or nothing, holds until the
// language is set again.
TEST_F(ResourceLoaderTest, ALookUpHoldsUntilTheLanguageIsSetAgain) {
    wizard::ResourceLoader loader;
    loader.setLcid(1036);
    // This miss is remembered. The file written next would match through the English fallback, yet
    // the same question still gets nothing.
    EXPECT_EQ(loader.pathForResource("late", "xml"), std::nullopt);
    root_.writeFile(resources + "/lcid/1033/late.xml", "<late/>");
    EXPECT_EQ(loader.pathForResource("late", "xml"), std::nullopt);
    EXPECT_EQ(loader.urlForResource("late", "xml"), std::nullopt);
    // Setting the same number again must also drop the remembered results, so setLcid cannot skip
    // its work when the value is unchanged.
    loader.setLcid(1036);
    const std::string english = resources + "/lcid/1033/late.xml";
    EXPECT_EQ(loader.pathForResource("late", "xml"), english);
    // A better match now exists for the current language, but the remembered English path stays
    // the answer for both the path and the URL.
    root_.writeFile(resources + "/lcid/1036/late.xml", "<tard/>");
    EXPECT_EQ(loader.pathForResource("late", "xml"), english);
    EXPECT_EQ(loader.urlForResource("late", "xml"), mac::fileURLForPath(english));
    loader.setLcid(1033);
    EXPECT_EQ(loader.pathForResource("late", "xml"), english);
    // Coming back to 1036 looks the file up afresh. The English path remembered under 1036 earlier
    // does not return, and the French file is found at last.
    loader.setLcid(1036);
    EXPECT_EQ(loader.pathForResource("late", "xml"), resources + "/lcid/1036/late.xml");
}

TEST_F(ResourceLoaderTest, ANameThatCouldLeaveTheFoldersIsRefusedAndLogged) {
    root_.writeFile("/Volumes/Tarvolk/secret.xml", "<Settings/>");
    wizard::ResourceLoader loader;
    loader.setLcid(1033);
    // Both the name and the type are checked. The second case names a file that does exist, so it
    // is refused for its slashes and not for being absent. The case a..b shows that two dots are
    // refused even inside a name without any separator.
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"../../../secret", "xml"},
        {"lcid/1033/settings", "xml"},
        {"..", ""},
        {"settings", "../xml"},
        {"settings", "x/ml"},
        {"", "xml"},
        {"a..b", "xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " . " + c.type);
        // The log keeps the messages of the earlier cases, so only the text added after this point
        // is searched for this case's refusal.
        const std::string before = log_.text();
        EXPECT_EQ(loader.pathForResource(c.name, c.type), std::nullopt);
        EXPECT_EQ(loader.urlForResource(c.name, c.type), std::nullopt);
        const std::string added = log_.text().substr(before.size());
        EXPECT_NE(added.find("Refused the resource \"" + std::string(c.name) + "\" of type \"" + c.type + "\""),
                  std::string::npos)
            << added;
    }
    // The same resource under its plain name is still found after the refusals.
    EXPECT_TRUE(loader.pathForResource("settings", "xml"));
}

TEST_F(ResourceLoaderTest, TextsBecomeFormatsOnlyThroughTheCheckedPath) {
    StringsLoader loader;
    loader.setLcid(1033);
    EXPECT_EQ(loader.formattedStringForID(2, std::string("Den"), std::string("Kestrel")),
              "Join Den with the password Kestrel");
    // Fewer arguments than placeholders, or a conversion the text brought along: the text as it stands.
    EXPECT_EQ(loader.formattedStringForID(2, std::string("Den")), "Join %@ with the password %@");
    // A string does not fit %d, so the text comes back unfilled, while the integer 4 on the next
    // line fits and is put in.
    EXPECT_EQ(loader.formattedStringForID(3, std::string("Den")), "Signal %d of 5");
    EXPECT_EQ(loader.formattedStringForID(3, 4), "Signal 4 of 5");
    // An unknown ID gives nothing at all, not an empty text.
    EXPECT_EQ(loader.formattedStringForID(99, 4), std::nullopt);

    EXPECT_EQ(loader.controlTitleStringForID(4), "  <Continue>  ");
    // The reference form drops the outer spaces and the angle brackets that the title itself
    // keeps.
    EXPECT_EQ(loader.controlReferenceStringForID(4), "Continue");
    EXPECT_EQ(loader.controlReferenceStringForID(99), std::nullopt);
    // The base loader has no strings.
    wizard::ResourceLoader plain;
    EXPECT_EQ(plain.localizedStringForID(1), std::nullopt);
    // The reference and formatted forms depend on the texts a loader supplies, so without any they
    // give nothing too.
    EXPECT_EQ(plain.controlReferenceStringForID(4), std::nullopt);
    EXPECT_EQ(plain.formattedStringForID(1), std::nullopt);
}

TEST_F(ResourceLoaderTest, TheStartingLanguageIsThePreferredInstalledOne) {
    wizard::ResourceLoader loader;
    // No setLcid has been called yet, so this is the value the constructor chose.
    EXPECT_EQ(loader.lcid(), TeskLCID::userLcid());
    // A number with no known locale and no folder of its own is accepted. The locale is then empty
    // and look-ups go on to folder 1033.
    loader.setLcid(4242);
    EXPECT_EQ(loader.locale(), "");
    EXPECT_EQ(loader.pathForResource("settings", "xml"), resources + "/lcid/1033/settings.xml");
}

} // namespace
