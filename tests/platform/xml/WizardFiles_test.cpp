// The wizard's string, settings and configuration files: their reading rules and broken files.

#include "platform/xml/ConfigFile.h"
#include "platform/xml/DyvFile.h"
#include "platform/xml/ResourceReaders.h"
#include "platform/xml/SettingsFile.h"

#include "mac/Bundle.h"
#include "mac/UrlParts.h"
#include "support/AppLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Adds the declaration and the LocalizableStrings root that DyvFile looks for, so a test lists
// just its entries.
std::string stringFile(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LocalizableStrings>\n" + entries + "</LocalizableStrings>\n";
}

// Combines a temporary file tree with access to the application log, which the tests search for
// the warnings the readers leave.
class WizardFilesTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& contents) {
        const std::string macPath = "/Library/Application Support/wizardfiles/" + name;
        root.writeFile(macPath, contents);
        return macPath;
    }

    testsupport::TempRoot root;
    testsupport::AppLog log;
};

// A percent sign with all the digits after it becomes %@, so %12 is one placeholder and not %1
// followed by a 2. %s is converted too, while %d and a lone percent sign stay. Doubling is no
// escape: in %%1 the second sign and the digit are replaced and the first remains. A CR LF pair
// becomes one newline, but a single CR is kept. The break element must be spelled exactly
// <LineBreak/>, unlike in ReadLocalizedStringTable, which also takes lower case.
TEST(WizardText, PlaceholdersLineBreaksAndPercentSigns) {
    const struct {
        const char* baseText;
        const char* shown;
    } cases[] = {
        {"Join %1 with %2", "Join %@ with %@"},
        {"%12 then %3x", "%@ then %@x"},
        {"Signal at 100%", "Signal at 100%"},
        {"%d routers", "%d routers"},
        {"Name: %s", "Name: %@"},
        {"%%1", "%%@"},
        {"one<LineBreak/>two", "one\ntwo"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\rtwo\n", "one\rtwo\n"},
        {"<linebreak/>", "<linebreak/>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseText);
        EXPECT_EQ(SanitizedWizardText(c.baseText), c.shown);
    }
}

TEST_F(WizardFilesTest, AStringFileIsReadByNumberAndName) {
    // The line break in entry 101 is written as character references because an XML parser turns a
    // literal line break inside an attribute into a space.
    const std::string path = write("resource_strings.dyv", stringFile(R"(
  <LocalizableString RcFileId="100" BaseText="one&lt;LineBreak/&gt;two"/>
  <LocalizableString RcFileId="101" BaseText="one&#13;&#10;two"/>
  <LocalizableString RcFileId="102" BaseText="&amp;Next &gt;" Comment="ignored"/>
  <LocalizableString RcFileId="103" BaseText="Join %1"/>
  <LocalizableString BaseText="no id"/>
  <LocalizableString RcFileId="104"/>
  <LocalizableString RcFileId="105" BaseText="first"/>
  <LocalizableString RcFileId="105" BaseText="second"/>
  <LocalizableString RcFileId=" 106" BaseText="spaced id"/>
  <Other RcFileId="107" BaseText="other element"/>
)"));
    auto file = DyvFile::initWithPath(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->localizedStringForID(100), "one\ntwo");
    EXPECT_EQ(file->localizedStringForID(101), "one\ntwo");
    EXPECT_EQ(file->localizedStringForID(102), "&Next >");
    // A control title loses the ampersand that the plain string keeps: "&Next >" becomes "Next >".
    EXPECT_EQ(file->controlTitleStringForID(102), "Next >");
    EXPECT_EQ(file->localizedStringForID(103), "Join %@");
    // An entry without BaseText is not stored, so both lookups give no value instead of an empty
    // string.
    EXPECT_EQ(file->localizedStringForID(104), std::nullopt);
    EXPECT_EQ(file->controlTitleStringForID(104), std::nullopt);
    EXPECT_EQ(file->localizedStringForID(105), "second");
    // The id is stored as written, with its leading space, so the number 106 does not find it and
    // only the name " 106" does. ReadLocalizedStringTable would trim it.
    EXPECT_EQ(file->localizedStringForID(106), std::nullopt);
    EXPECT_EQ(file->localizedStringForName(" 106"), "spaced id");
    EXPECT_EQ(file->controlTitleStringForName("102"), "Next >");
    EXPECT_EQ(file->localizedStringForID(107), std::nullopt);
    // The stored ids are 100, 101, 102, 103, 105 and " 106"; the two entries with id 105 count
    // once.
    EXPECT_EQ(file->strings().size(), 6u);

    // Path, file URL and raw data are three ways into the same reading rules and have to give
    // equal tables.
    auto viaUrl = DyvFile::initWithURL(mac::fileURLForPath(path));
    ASSERT_TRUE(viaUrl);
    EXPECT_EQ(viaUrl->strings(), file->strings());
    auto viaData = DyvFile::initWithDyvData(root.readFile(path));
    ASSERT_TRUE(viaData);
    EXPECT_EQ(viaData->strings(), file->strings());
}

// A string table larger than any a translator writes (the shipped ones are about 30 KB), as someone who
// can write the resources would make it: refused before it is read, with a warning naming the file and the
// bound; one at the bound is read. Both readers of string tables alike.
TEST_F(WizardFilesTest, AStringTableLargerThanTheBoundIsRefusedUnread) {
    // A string file of exactly size bytes: one string, and a comment to fill it.
    const auto paddedFile = [](std::uintmax_t size) {
        const std::string head = "<LocalizableStrings><LocalizableString RcFileId=\"1\" BaseText=\"Hello\"/><!--";
        const std::string tail = "--></LocalizableStrings>";
        // The size must be at least that of head and tail together, since the unsigned subtraction
        // would wrap below it. The filler is a plain letter because a double hyphen is not allowed
        // within an XML comment.
        return head + std::string(static_cast<std::size_t>(size) - head.size() - tail.size(), 'x') + tail;
    };
    // The rows are built from the readers' own constant, so they move with it. The bound itself is
    // still accepted and one byte more is refused.
    const std::uintmax_t bound = kMaximumStringTableBytes;
    const struct {
        const char* name;
        std::uintmax_t size;
        bool read;
    } cases[] = {
        {"20 MB", std::uintmax_t{20} << 20, false},
        {"one byte past the bound", bound + 1, false},
        {"at the bound", bound, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("resource_strings.dyv", paddedFile(c.size));
        // The log keeps growing over the rows. Remembering its text here lets the row look at just
        // what its own two reads added.
        const std::string before = log.text();
        const std::shared_ptr<DyvFile> file = DyvFile::initWithPath(path);
        const mac::Value table = ReadLocalizedStringTable(path);
        const std::string added = log.text().substr(before.size());
        if (c.read) {
            ASSERT_TRUE(file);
            EXPECT_EQ(file->localizedStringForID(1), "Hello");
            EXPECT_EQ(table["1"].asString(), "Hello");
            // A file of exactly the permitted size must not leave even a warning.
            EXPECT_EQ(added, "");
            continue;
        }
        EXPECT_FALSE(file);
        EXPECT_EQ(table.size(), 0u);
        const std::string why = "\"" + path + "\": the file is " + std::to_string(c.size) + " bytes, more than the " +
                                std::to_string(bound) + " it may have";
        // The two readers word their messages alike apart from the name of what they read, so each
        // one's own line is looked for.
        for (const char* what : {"the string file", "string table"})
            EXPECT_NE(added.find(std::string("Could not read ") + what + " " + why), std::string::npos) << added;
    }
}

// An empty element gives "" while a missing one gives no value, and the last of two elements with
// one name wins. Entities are decoded in the text.
TEST_F(WizardFilesTest, ASettingsFileMapsElementNamesToTheirText) {
    const std::string path = write("settings.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Settings>
  <DefaultMode>Router</DefaultMode>
  <Empty/>
  <Repeated>first</Repeated>
  <Repeated>second</Repeated>
  <Escaped>a &amp; b</Escaped>
</Settings>
)");
    auto file = SettingsFile::initWithPath(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->valueForSetting("DefaultMode"), "Router");
    EXPECT_EQ(file->valueForSetting("Empty"), "");
    EXPECT_EQ(file->valueForSetting("Repeated"), "second");
    EXPECT_EQ(file->valueForSetting("Escaped"), "a & b");
    EXPECT_EQ(file->valueForSetting("Missing"), std::nullopt);

    // Must come before the file is written: with no settings.xml among the bundle's resources
    // there is no default object at all.
    EXPECT_FALSE(SettingsFile::defaultSettingsFile());
    root.writeFile(mac::Bundle::main()->resourcePath() + "/settings.xml", "<Settings><A>1</A></Settings>");
    auto bundled = SettingsFile::defaultSettingsFile();
    ASSERT_TRUE(bundled);
    EXPECT_EQ(bundled->valueForSetting("A"), "1");
}

// The state is compared without regard to case, so "ON" and "oN" are true and any other word, such
// as "yes", is false. A bool switch without a state is stored as false, but a trace switch without
// a level is not stored. The switches of every diagnostics element are gathered, which is why
// Second is found.
TEST_F(WizardFilesTest, AConfigFileGivesBoolAndTraceSwitches) {
    const std::string path = write("config.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<configuration>
  <diagnostics>
    <switches>
      <bool_switch name="Upper" state="ON"/>
      <bool_switch name="Mixed" state="oN"/>
      <bool_switch name="Off" state="off"/>
      <bool_switch name="Yes" state="yes"/>
      <bool_switch name="NoState"/>
      <bool_switch state="on"/>
      <trace_switch name="GlobalTrace" level="verbose"/>
      <trace_switch name="NoLevel"/>
      <other name="Other" state="on"/>
    </switches>
  </diagnostics>
  <diagnostics><switches><bool_switch name="Second" state="on"/></switches></diagnostics>
</configuration>
)");
    auto file = ConfigFile::initWithPath(path);
    ASSERT_TRUE(file);
    // An empty value stands for a switch that is not in the table. Asking for the bool of such a
    // switch, or of a trace switch that holds text, gives false.
    const struct {
        const char* name;
        mac::Value value;
        bool boolValue;
    } cases[] = {
        {"Upper", true, true},  {"Mixed", true, true},     {"Off", false, false},
        {"Yes", false, false},  {"NoState", false, false}, {"GlobalTrace", "verbose", false},
        {"NoLevel", {}, false}, {"Other", {}, false},      {"Second", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file->valueForSwitch(c.name), c.value);
        EXPECT_EQ(file->boolValueForSwitch(c.name), c.boolValue);
    }
    // Upper, Mixed, Off, Yes, NoState, GlobalTrace and Second. The nameless switch, NoLevel and
    // the unknown element are left out.
    EXPECT_EQ(file->switches().size(), 7u);
}

// A missing or broken file: no string or settings object, an empty switch table, one warning naming it.
TEST_F(WizardFilesTest, BrokenFilesGiveTheDefaultAndOneLogLine) {
    // A null pointer and an empty string are different rows: the first writes no file and is
    // logged as one that cannot be opened, the second writes a file of no bytes. The row with an
    // external entity expects the whole document to be refused, not the entity to be left blank.
    const struct {
        const char* label;
        const char* contents; // null: no file at all
        const char* logged;
    } cases[] = {
        {"missing", nullptr, "the file cannot be opened"},
        {"empty", "", "the file is empty"},
        {"not XML", "this is not markup", "Could not parse"},
        {"truncated", "<LocalizableStrings><LocalizableString RcFileId=\"1\"", "Could not parse"},
        {"two roots", "<a/><b/>", "Could not parse"},
        {"binary", "\x01\x02\xff\xfe", "Could not parse"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>", "Could not parse"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh name for each row keeps one row's file from being found by the next, which
        // matters most for a row that expects no file.
        const std::string name = "broken" + std::to_string(index++);
        const std::string path = "/Library/Application Support/wizardfiles/" + name;
        if (c.contents)
            write(name, c.contents);
        const std::string before = log.text();
        EXPECT_FALSE(DyvFile::initWithPath(path));
        EXPECT_FALSE(SettingsFile::initWithPath(path));
        auto config = ConfigFile::initWithPath(path);
        // Unlike the other two, ConfigFile returns an object even for a broken file, so callers
        // can ask for a switch without a null check and get false.
        ASSERT_TRUE(config);
        EXPECT_EQ(config->switches().size(), 0u);
        EXPECT_FALSE(config->boolValueForSwitch("GlobalTrace"));
        const std::string added = log.text().substr(before.size());
        // Each of the three readers has to name its own kind of file together with the quoted
        // path; the reason is checked once below, for all of them.
        for (const char* what : {"the string file", "the settings file", "the configuration file"}) {
            EXPECT_NE(added.find(std::string(what) + " \"" + path + "\""), std::string::npos) << what << "\n" << added;
        }
        EXPECT_NE(added.find(c.logged), std::string::npos) << added;
    }
    EXPECT_FALSE(DyvFile::initWithDyvData(""));
    EXPECT_FALSE(SettingsFile::initWithSettingsData("<Settings>"));
    // The URL form takes files only. An http address gives no string file, and ConfigFile answers
    // text that is no URL with an empty table.
    EXPECT_FALSE(DyvFile::initWithURL("http://127.0.0.1/resource_strings.dyv"));
    EXPECT_EQ(ConfigFile::initWithURL("not a url")->switches().size(), 0u);
}

// Well-formed files of another shape: an object with nothing in it, and a line saying why.
TEST_F(WizardFilesTest, FilesWithAnotherRootHoldNothing) {
    // The elements the readers look for are all present, but one level too deep. This shows that
    // the root's own name is checked and that no reader searches further down for it.
    const std::string path =
        write("other-root.xml", "<ResourceStrings><LocalizableString RcFileId=\"1\" BaseText=\"x\"/>"
                                "<Settings/><configuration/></ResourceStrings>");
    auto strings = DyvFile::initWithPath(path);
    // The object exists because the file was parsed; it is merely empty. The broken files above
    // give no object for strings and settings.
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->strings().size(), 0u);
    auto settings = SettingsFile::initWithPath(path);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->settings().size(), 0u);
    EXPECT_EQ(ConfigFile::initWithPath(path)->switches().size(), 0u);
    EXPECT_TRUE(log.contains("has no LocalizableStrings root"));
    EXPECT_TRUE(log.contains("has no Settings root"));
    EXPECT_TRUE(log.contains("has no configuration root"));
}

} // namespace
