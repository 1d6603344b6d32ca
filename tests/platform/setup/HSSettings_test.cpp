// A set-up's Settings.xml: reading the installed tool's file, writing through the helper stand-in,
// the checks before a save, and the settings object's helpers.

#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "platform/setup/HSSettings.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

namespace {

// Goes through the lookup in stages, each adding a file: with neither present the current path is
// the answer, with only the previous file its path is, and with both the current one wins again.
// The writes must stay in this order.
TEST(HSSettingsTest, InstalledToolSettingsFallBackToThePreviousGeneration) {
    testsupport::TempRoot root;
    const std::string current = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
    const std::string previous = "/Library/Application Support/Zorva Systems/Zorva Rurarud/Cache/Settings/Settings.xml";
    EXPECT_EQ(HSSettings::settingsFilePathForInstalledTool(), current);
    root.writeFile(previous, "<?xml version=\"1.0\"?>\n<Settings WirelessSSID=\"Old\"/>");
    EXPECT_EQ(HSSettings::settingsFilePathForInstalledTool(), previous);
    // The declaration, the comment and the CRLF line ends before the root element must not disturb
    // reading. The upper-case "TRUE" counts as true, and the escaped ampersand comes back as a
    // plain one.
    root.writeFile(current, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<!-- Last modified -->\r\n"
                            "<Settings WirelessSSID=\"Home &amp; Garden\" WirelessPassword=\"p@ss\" "
                            "IsAlreadySetUp=\"TRUE\" ModelName=\"R1\"/>");
    // The shared object outlives a test unless it is reset. Resetting first makes the next call
    // read this root's file, and the reset at the end keeps later tests from getting these values.
    HSSettings::resetSharedSettings();
    auto settings = HSSettings::installedToolSettings();
    EXPECT_EQ(settings->wirelessSSID(), "Home & Garden");
    EXPECT_EQ(settings->wirelessPassword(), "p@ss");
    EXPECT_TRUE(settings->isAlreadySetUp());
    EXPECT_EQ(HSSettings::installedToolSettings(), settings) << "one shared object";
    HSSettings::resetSharedSettings();
}

TEST(HSSettingsTest, OnlyASettingsRootElementCounts) {
    testsupport::TempRoot root;
    // The root's name is case-sensitive and the element must be closed; otherwise nothing is taken
    // from the file, not even the SSID. The first case loads, but its "yes" does not count as
    // true, so isAlreadySetUp() is false in all three.
    struct Case {
        const char* text;
        bool loaded;
    } cases[] = {{"<Settings WirelessSSID=\"A\" IsAlreadySetUp=\"yes\"/>", true},
                 {"<settings WirelessSSID=\"A\"/>", false},
                 {"<Settings WirelessSSID=\"A\"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        root.writeFile("/private/tmp/Settings.xml", c.text);
        auto settings = HSSettings::settingsFromFile("/private/tmp/Settings.xml");
        EXPECT_EQ(settings->wirelessSSID().has_value(), c.loaded);
        EXPECT_FALSE(settings->isAlreadySetUp());
        EXPECT_FALSE(settings->wirelessPassword());
    }
    // A missing file still gives an object, just one without values, so callers test the values
    // and not the pointer.
    auto missing = HSSettings::settingsFromFile("/private/tmp/None.xml");
    EXPECT_FALSE(missing->wirelessSSID());
}

TEST(HSSettingsTest, AnOverrideIsReadOnce) {
    testsupport::TempRoot root;
    root.writeFile("/private/tmp/own.xml", "<Settings WirelessSSID=\"Own\"/>");
    root.writeFile("/private/tmp/other.xml", "<Settings WirelessSSID=\"Other\"/>");
    auto settings = HSSettings::settingsFromFile("/private/tmp/own.xml");
    // Replaces the values but not the path that reload() reads, so reloading brings back those of
    // own.xml.
    settings->overrideSettingsFromFile("/private/tmp/other.xml");
    EXPECT_EQ(settings->wirelessSSID(), "Other");
    settings->reload();
    EXPECT_EQ(settings->wirelessSSID(), "Own");
}

} // namespace

namespace {

namespace fs = std::filesystem;

const std::string kCacheSettings = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
// Holds the characters that XML has to escape. Both passwords contain "S3cret", the text looked
// for in the logs; it has no special characters, so escaping cannot hide it from that search. Keep
// it in both if they are changed.
const char* kWifiPassword = "w1f1-S3cret&<\"'";
const char* kAdminPassword = "Adm1n-S3cret";

class HSSettingsWriteTest : public simhelper::SharedHelperFixture {
protected:
    // No helper is connected here. Tests that need one call connectedController() themselves, and
    // the test of helper failures depends on its absence.
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        HSSettings::resetSharedSettings();
    }
    void TearDown() override {
        HSSettings::resetSharedSettings();
        HelperFixture::TearDown();
    }

    // Gives a value to each of the seven attributes the saved file can show below. The SSID mixes
    // an ampersand, quotes, angle brackets and a non-ASCII letter to exercise escaping and
    // encoding together.
    HSSettings filled() const {
        HSSettings settings;
        settings.setMode(std::string("Tool"));
        settings.setModelName(std::string("C300"));
        settings.setWirelessSSID(std::string("Home & \"Garden\" <5G> Café"));
        settings.setWirelessPassword(std::string(kWifiPassword));
        settings.setAdminPassword(std::string(kAdminPassword));
        settings.setSerialNumber(std::string("SN0012345"));
        settings.setAlreadySetUp(true);
        return settings;
    }
    // The mask drops the file type but keeps the set-id and sticky bits, so equality with 0600
    // rules those out too. If stat fails, the zeroed struct gives 0 and the comparison fails.
    unsigned mode(const std::string& macPath) const {
        struct stat st {};
        ::stat(root_.host(macPath).c_str(), &st);
        return st.st_mode & 07777;
    }
    // Everything the program and the stand-ins wrote down: the application log, the console and the
    // journal.
    std::string everyLog(const testsupport::AppLog& log) const {
        std::ifstream journal(mac::Journal::file(), std::ios::binary);
        std::stringstream all;
        all << journal.rdbuf();
        return log.text() + systemLog() + all.str();
    }
};

TEST_F(HSSettingsWriteTest, ASavedFileReadsBackEqualWithItsHeaderInTheTablesOrder) {
    testsupport::AppLog log;
    // The file header carries the time of the save, so the clock has to be fixed before saving for
    // the text to be predictable.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    // 2011-07-04 20:05:09 UTC: 1:05:09 PM in the world's zone (America/Los_Angeles).
    mac::Clock::setVirtualWallStart(std::chrono::system_clock::time_point{} + std::chrono::seconds{1309809909});
    connectedController();

    const HSSettings settings = filled();
    ASSERT_TRUE(settings.saveToPath(kCacheSettings));
    // Compared byte for byte: attribute order, CRLF after the first two lines, no line end after
    // the root element, and the accented letter written as it is while the five special characters
    // are escaped.
    EXPECT_EQ(root_.readFile(kCacheSettings),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<!-- Last modified by Setup.app (1.0.0.0) on 07/04/2011 at 01:05:09 PM -->\r\n"
              "<Settings DefaultMode=\"Tool\" ModelName=\"C300\" "
              "WirelessSSID=\"Home &amp; &quot;Garden&quot; &lt;5G&gt; Café\" "
              "WirelessPassword=\"w1f1-S3cret&amp;&lt;&quot;&apos;\" AdminPassword=\"Adm1n-S3cret\" "
              "SerialNumber=\"SN0012345\" IsAlreadySetUp=\"true\"></Settings>");
    // The file holds passwords in plain text, so only its owner may read or write it.
    EXPECT_EQ(mode(kCacheSettings), 0600u);

    auto back = HSSettings::settingsFromFile(kCacheSettings);
    // Compared with the object that was saved and not with literals, which makes this a check of
    // the round trip: whatever escaping does on writing, reading has to undo.
    EXPECT_EQ(back->mode(), settings.mode());
    EXPECT_EQ(back->modelName(), settings.modelName());
    EXPECT_EQ(back->wirelessSSID(), settings.wirelessSSID());
    EXPECT_EQ(back->wirelessPassword(), settings.wirelessPassword());
    EXPECT_EQ(back->adminPassword(), settings.adminPassword());
    EXPECT_EQ(back->serialNumber(), settings.serialNumber());
    EXPECT_TRUE(back->isAlreadySetUp());
    EXPECT_EQ(back->filePath(), kCacheSettings);

    // The two lines that must be there are checked first. They show that the log really was
    // captured, without which finding no password in it would mean nothing.
    const std::string logs = everyLog(log);
    EXPECT_NE(logs.find("[Info] Saving settings:"), std::string::npos) << logs;
    EXPECT_NE(logs.find("[Info] Loading settings at " + kCacheSettings + "."), std::string::npos);
    for (const char* secret : {"S3cret"})
        EXPECT_EQ(logs.find(secret), std::string::npos) << "a password reached a log:\n" << logs;
    // The description comes from the object that was read back, which does hold both passwords.
    EXPECT_EQ(back->description().find("S3cret"), std::string::npos);
}

TEST_F(HSSettingsWriteTest, EmptyTextsAndFalseAreLeftOut) {
    connectedController();
    HSSettings settings = filled();
    // An empty text, a missing value and false are three ways for an attribute to be left out.
    // After reading back, an empty SSID has become a missing one, so the file does not keep that
    // difference.
    settings.setWirelessSSID(std::string(""));
    settings.setSerialNumber(std::nullopt);
    settings.setAlreadySetUp(false);
    ASSERT_TRUE(settings.saveToPath(kCacheSettings));
    const std::string text = root_.readFile(kCacheSettings);
    EXPECT_EQ(text.find("WirelessSSID"), std::string::npos);
    EXPECT_EQ(text.find("SerialNumber"), std::string::npos);
    EXPECT_EQ(text.find("IsAlreadySetUp"), std::string::npos);
    auto back = HSSettings::settingsFromFile(kCacheSettings);
    EXPECT_EQ(back->wirelessSSID(), std::nullopt);
    EXPECT_FALSE(back->isAlreadySetUp());
    // Leaving attributes out must not affect those that remain.
    EXPECT_EQ(back->modelName(), "C300");
}

TEST_F(HSSettingsWriteTest, ASaveReplacesTheWholeFileThroughTheHelper) {
    connectedController();
    // The old file has an admin password that the new settings lack. Its absence afterwards shows
    // that a save does not merge with what was there.
    root_.writeFile(kCacheSettings, "<Settings WirelessSSID=\"Old\" AdminPassword=\"old\"/>");
    HSSettings settings;
    settings.setWirelessSSID(std::string("New"));
    // save() takes no path and writes to the one set here.
    settings.setFilePath(kCacheSettings);
    ASSERT_TRUE(settings.save());
    auto back = HSSettings::settingsFromFile(kCacheSettings);
    EXPECT_EQ(back->wirelessSSID(), "New");
    EXPECT_EQ(back->adminPassword(), std::nullopt);
    // Without this flag the loop would pass even if no write had gone through the helper, since
    // its checks run only for matching calls.
    bool wrote = false;
    for (const auto& call : mac::Journal::entries("HelperCommand"))
        if (call["Selector"].asString() == "WriteData:to:ensurePath:withPermissions:") {
            wrote = true;
            // Argument 1 is the target path; argument 3 is the permissions, passed as the octal
            // digits in text form.
            EXPECT_EQ(call["Arguments"].at(1).asString(), kCacheSettings);
            EXPECT_EQ(call["Arguments"].at(3).asString(), "600");
        }
    EXPECT_TRUE(wrote);
    // No temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_.host(kCacheSettings).parent_path()))
        ++entries;
    // The single entry is Settings.xml itself.
    EXPECT_EQ(entries, 1u);
}

TEST_F(HSSettingsWriteTest, PathsThatCannotBeWrittenAreRefusedWithTheirLogLine) {
    testsupport::AppLog log;
    root_.writeFile("/Volumes/ReadOnly/Settings/keep", "");
    // The folder can be listed and entered but not written to. Full rights are given back at the
    // end so that the temporary root can be removed; the checks in between are EXPECTs, which do
    // not return early and skip that step.
    fs::permissions(root_.host("/Volumes/ReadOnly/Settings"), fs::perms::owner_read | fs::perms::owner_exec);
    // The check climbs to the nearest folder that exists. In the second case Missing is absent, so
    // the message names its parent; in the third no folder of the path exists, so it ends at the
    // root and names "/".
    struct Case {
        std::string path;
        std::string line;
    } cases[] = {
        {"", "[Error] Could not save settings! Invalid (nil) path string!"},
        {"/Volumes/ReadOnly/Settings/Missing/Settings.xml",
         "[Error] Could not save settings! Existing path: /Volumes/ReadOnly/Settings is not writeable"},
        {"/NoSuchFolder/Deeper/Settings.xml", "[Error] Could not save settings at /!"},
    };
    const HSSettings settings = filled();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Asking and saving must agree: both refuse the same paths.
        EXPECT_FALSE(settings.canSaveToPath(c.path));
        EXPECT_FALSE(settings.saveToPath(c.path));
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }
    EXPECT_TRUE(settings.canSaveToPath(kCacheSettings)) << "the nearest existing folder is writable";
    // The refusals come before the helper is called, and asking about a good path does not call it
    // either, not even to create the missing folders.
    EXPECT_TRUE(mac::Journal::entries("HelperCommand").empty());
    fs::permissions(root_.host("/Volumes/ReadOnly/Settings"), fs::perms::owner_all);
}

TEST_F(HSSettingsWriteTest, HelperFailuresAreReportedAndLeaveTheFileAlone) {
    testsupport::AppLog log;
    const HSSettings settings = filled();
    // No helper: the missing folders cannot be made.
    EXPECT_FALSE(settings.saveToPath(kCacheSettings));
    EXPECT_TRUE(log.contains("[Error] Could not save settings! Could not create path to file!")) << log.text();

    // The folder exists but the helper cannot write.
    root_.writeFile(kCacheSettings, "<Settings WirelessSSID=\"Kept\"/>");
    EXPECT_FALSE(settings.saveToPath(kCacheSettings));
    // The line break is part of the search. The earlier message starts with the same words and
    // goes on after them, so without the break this check would already be met by the first
    // failure.
    EXPECT_TRUE(log.contains("[Error] Could not save settings!\n")) << log.text();
    // A failed write must leave the previous content whole, neither emptied nor partly replaced.
    EXPECT_EQ(root_.readFile(kCacheSettings), "<Settings WirelessSSID=\"Kept\"/>");
}

TEST_F(HSSettingsWriteTest, TheSetUpKeysSettingsLieBesideTheRunningApplication) {
    testsupport::AppLog log;
    EXPECT_EQ(HSSettings::settingsFilePathForSiblingSettings(), "/Volumes/Tarvolk/Settings/Settings.xml");
    // The object is returned and kept even though its file could not be loaded. A file that
    // appears later is therefore not noticed until the shared settings are reset, as is done
    // below.
    auto missing = HSSettings::siblingSettings();
    EXPECT_EQ(missing->modelName(), std::nullopt);
    EXPECT_TRUE(log.contains("[Info] Couldn't load Settings at path: /Volumes/Tarvolk/Settings/Settings.xml"));
    EXPECT_EQ(HSSettings::siblingSettings(), missing) << "one shared object";

    root_.writeFile("/Volumes/Tarvolk/Settings/Settings.xml", "<Settings ModelName=\"C300\" DefaultMode=\"Rurarud\"/>");
    HSSettings::resetSharedSettings();
    EXPECT_EQ(HSSettings::siblingSettings()->modelName(), "C300");
}

TEST(HSSettingsHelpers, SerialSuffixAdapterModesAndDescription) {
    HSSettings settings;
    // A missing serial number or password is given as an empty string here, not as a missing
    // value.
    EXPECT_EQ(settings.serialNumberSuffixOfLength(5), "");
    EXPECT_EQ(settings.adminPasswordUTF8(), "");
    // A length beyond the serial gives all of it, and zero or less gives nothing. Length counts
    // characters, not bytes: the last 3 characters of "Zé12" are "é12", which take 4 bytes in
    // UTF-8, whereas cutting 3 bytes would split the accented letter.
    struct Suffix {
        const char* serial;
        int n;
        const char* expected;
    } suffixes[] = {{"SN0012345", 5, "12345"}, {"ABC", 5, "ABC"}, {"ABC", 3, "ABC"}, {"ABC", 0, ""},
                    {"ABC", -2, ""},           {"Zé12", 3, "é12"}};
    for (const auto& s : suffixes) {
        SCOPED_TRACE(std::string(s.serial) + " " + std::to_string(s.n));
        settings.setSerialNumber(std::string(s.serial));
        EXPECT_EQ(settings.serialNumberSuffixOfLength(s.n), s.expected);
    }

    // Four names count as adapter modes, matched with case, so "adaptersetup" does not; nor does
    // having no mode.
    struct Mode {
        std::optional<std::string> mode;
        bool adapter;
    } modes[] = {{"AdapterSetup", true},
                 {"AdapterSetupResume", true},
                 {"AdapterSetupUninstall", true},
                 {"AdapterSetupTempUninstall", true},
                 {"Rurarud", false},
                 {"Tool", false},
                 {"adaptersetup", false},
                 {std::nullopt, false}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode.value_or("(none)"));
        settings.setMode(m.mode);
        EXPECT_EQ(settings.isAdapterMode(), m.adapter);
    }

    settings.setFilePath("/Volumes/Tarvolk/Settings/Settings.xml");
    settings.setMode(std::string("Rurarud"));
    settings.setAdminPassword(std::string("secret-admin"));
    EXPECT_EQ(settings.adminPasswordUTF8(), "secret-admin");
    const std::string description = settings.description();
    // Position 0 means that the description begins with the path line.
    EXPECT_EQ(description.rfind("Settings at path: /Volumes/Tarvolk/Settings/Settings.xml\n", 0), 0u) << description;
    EXPECT_EQ(description.find("secret-admin"), std::string::npos);
    // The password that was set shows only as "(set)", and the missing wireless password as
    // "(N/A)". The flag is listed even when false, unlike in the saved file.
    for (const char* piece :
         {"DefaultMode", "Rurarud", "WirelessPassword", "(N/A)", "(set)", "IsAlreadySetUp", "false"})
        EXPECT_NE(description.find(piece), std::string::npos) << piece << "\n" << description;

    // Clears the values but keeps the path, so the object still knows which file it belongs to.
    settings.clearSettings();
    EXPECT_EQ(settings.mode(), std::nullopt);
    EXPECT_EQ(settings.filePath(), "/Volumes/Tarvolk/Settings/Settings.xml");
}

} // namespace
