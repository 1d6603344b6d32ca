// The stored preferences against a temporary root and the helper stand-in.

#include "services/HSStoredPreferences.h"

#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;

// What the date getters return when the file holds no date or a text that does not parse.
const mac::Date k1970 = mac::Date::fromUnix(0);
// 2011-07-04 20:05:09 UTC: 13:05:09 in the world's zone (America/Los_Angeles, daylight time).
const mac::Date kJuly4 = mac::Date::fromUnix(1309809909);

// Looks at the file and replaces it behind the back of HSStoredPreferences, so a test can tell
// what an object holds in memory from what is on disk.
class HSStoredPreferencesTest : public simhelper::SharedHelperFixture {
protected:
    std::optional<mac::Value> file() const {
        return mac::readPlistFile(root_.host(HSStoredPreferences::preferencesFilePath()));
    }
    // Makes the folder itself, so tests that begin with this need no helper for their saves. The
    // ASSERT ends just this function, not the calling test.
    void writeFile(const mac::Value& dictionary) {
        fs::create_directories(root_.host(HSStoredPreferences::preferencesFilePath()).parent_path());
        ASSERT_TRUE(mac::writePlistFile(root_.host(HSStoredPreferences::preferencesFilePath()), dictionary));
    }
};

TEST_F(HSStoredPreferencesTest, WithoutAFileEverythingHasItsDefaultAndTheFirstSaveWritesIt) {
    EXPECT_EQ(HSStoredPreferences::preferencesFilePath(),
              "/Library/Application Support/Tarvolk/Tarvolk Rurarud/com.tarvolk.didezez.plist");
    HSStoredPreferences prefs;
    EXPECT_EQ(prefs.lastUpdateCheck(), k1970);
    EXPECT_EQ(prefs.lastFirmwareUpdateCheck(), k1970);
    EXPECT_EQ(prefs.getLanguagePreference(), 0);
    EXPECT_EQ(prefs.getFirmwareCRC(), 0u);
    EXPECT_FALSE(prefs.isInstalled());
    EXPECT_FALSE(prefs.previouslyDidezezed());
    EXPECT_FALSE(prefs.getSkipPreemptiveUpdateCheck());
    EXPECT_FALSE(prefs.shouldHideRegisterMessage());
    EXPECT_EQ(prefs.lastEULAHash(), std::nullopt);
    EXPECT_EQ(prefs.getRouterMACAddress(), std::nullopt);
    // A key that is not set gives a null value, not false.
    EXPECT_TRUE(prefs.valueForPreference("ShowWelcomePopupOnToolLaunch").isNull());
    // With no file to load, a new object counts as changed; that is why the first save writes
    // although nothing was set.
    EXPECT_TRUE(prefs.isDirty());

    // The folder is missing as well, and the save needs the helper to make it.
    connectedController();
    EXPECT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.isDirty());
    ASSERT_TRUE(file());
    // Defaults are not written out: the file is an empty dictionary.
    EXPECT_EQ(*file(), mac::Value(mac::Dictionary{}));
}

// Each row sets one preference on a fresh object. The check before save() shows whether the setter
// wrote by itself, the one after it that both kinds end up with the same file. Dates are stored as
// text in the local zone, so 20:05:09 UTC becomes 13:05:09 -0700.
TEST_F(HSStoredPreferencesTest, SomeSettersSaveAtOnceAndTheOthersWithTheNextSave) {
    struct Case {
        const char* key;
        std::function<void(HSStoredPreferences&)> set;
        bool savesAtOnce;
        mac::Value stored;
    } cases[] = {
        {"LastUpdateCheck", [](auto& p) { p.setLastUpdateCheck(kJuly4); }, true, "2011-07-04 13:05:09 -0700"},
        {"LastFirmwareCheck", [](auto& p) { p.setLastFirmwareUpdateCheck(kJuly4); }, true, "2011-07-04 13:05:09 -0700"},
        {"LastEULAHash", [](auto& p) { p.setLastEULAHash(std::string("ab12")); }, true, "ab12"},
        {"FirmwareCRC", [](auto& p) { p.setFirmwareCRC(4000000000u); }, true, 4000000000u},
        {"Language", [](auto& p) { p.setLanguagePreference(1036); }, true, 1036},
        {"SkipPreemptiveUpdateCheck", [](auto& p) { p.setSkipPreemptiveUpdateCheck(true); }, true, true},
        {"RouterMACAddress", [](auto& p) { p.setRouterMACAddress(std::string("00:1B:63:0A:0B:0C")); }, true,
         "00:1B:63:0A:0B:0C"},
        {"PreviouslyDidezezed", [](auto& p) { p.setPreviouslyDidezezed(true); }, false, true},
        {"PreviouslyDidezezedWirelessly", [](auto& p) { p.setPreviouslyDidezezedWirelessly(true); }, false, true},
        {"HideFirstExitPopup", [](auto& p) { p.setHideFirstExitPopup(true); }, false, true},
        {"HideRegisterMessage", [](auto& p) { p.setHideRegisterMessage(true); }, false, true},
        {"HideFirmwareUpdateOptIn", [](auto& p) { p.setHideFirmwareUpdateOptInMessage(true); }, false, true},
        {"ShowFirmwareUpdateState", [](auto& p) { p.setShowFirmwareUpdateState(true); }, false, true},
        {"Installed", [](auto& p) { p.setInstalled(true); }, false, true},
        {"EjectQuorinKeyPath", [](auto& p) { p.setEjectQuorinKeyPath(std::string("/Volumes/KEY")); }, false,
         "/Volumes/KEY"},
        {"ShowWelcomePopupOnToolLaunch", [](auto& p) { p.setValue(true, "ShowWelcomePopupOnToolLaunch"); }, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Resets the file for each row, so the key of the row before is gone. "Kept" stands for an
        // entry the object has no setter for and must carry through a save.
        writeFile(mac::Value::dictionary({{"Kept", "yes"}}));
        HSStoredPreferences prefs;
        ASSERT_FALSE(prefs.isDirty());
        c.set(prefs);
        // For a setter that waits, the file has no such key yet and the lookup gives a null value.
        EXPECT_EQ((*file())[c.key], c.savesAtOnce ? c.stored : mac::Value());
        EXPECT_EQ(prefs.isDirty(), !c.savesAtOnce);
        // Also true for the setters that saved at once, where nothing is left to write.
        EXPECT_TRUE(prefs.save());
        EXPECT_EQ(*file(), mac::Value::dictionary({{"Kept", "yes"}, {c.key, c.stored}}));
    }
}

TEST_F(HSStoredPreferencesTest, TypedGettersReadWhatTheFileHolds) {
    // Written with other forms than the setters use: a date at -0400, where 16:05:09 is again
    // 20:05:09 UTC, a text that is no date, and "YES" in place of a boolean, which still reads as
    // true. The CRC 3735928559 lies above the signed 32-bit maximum and must come back unsigned.
    writeFile(mac::Value::dictionary({{"LastUpdateCheck", "2011-07-04 16:05:09 -0400"},
                                      {"LastFirmwareCheck", "yesterday"},
                                      {"UpdateMACAddressOverride", "00:11:22:33:44:55"},
                                      {"UpdateSoftwareVersionOverride", "9.9.9.9"},
                                      {"Language", 1031},
                                      {"FirmwareCRC", 3735928559u},
                                      {"Installed", true},
                                      {"HideRegisterMessage", "YES"},
                                      {"ShowCreateUsbOnToolLaunch", true}}));
    HSStoredPreferences prefs;
    EXPECT_EQ(prefs.lastUpdateCheck(), kJuly4) << "the same instant written in another zone";
    EXPECT_EQ(prefs.lastFirmwareUpdateCheck(), k1970) << "not a date";
    EXPECT_EQ(prefs.updateMACAddressOverride(), "00:11:22:33:44:55");
    EXPECT_EQ(prefs.updateSoftwareVersionOverride(), "9.9.9.9");
    EXPECT_EQ(prefs.getLanguagePreference(), 1031);
    EXPECT_EQ(prefs.getFirmwareCRC(), 3735928559u);
    EXPECT_TRUE(prefs.isInstalled());
    EXPECT_TRUE(prefs.shouldHideRegisterMessage());
    EXPECT_EQ(prefs.valueForPreference("ShowCreateUsbOnToolLaunch"), mac::Value(true));

    // A date goes back and forth to the second.
    prefs.setLastUpdateCheck(mac::Date::fromUnix(1309809909.75));
    // The stored text has no fractions, so 1309809909.75 comes back as 1309809909, from this
    // object as well as from one that reads the file again.
    EXPECT_EQ(prefs.lastUpdateCheck(), kJuly4);
    HSStoredPreferences reread;
    EXPECT_EQ(reread.lastUpdateCheck(), kJuly4);
}

TEST_F(HSStoredPreferencesTest, LanguageZeroAndNoneRemoveTheirKeysAndSave) {
    writeFile(mac::Value::dictionary({{"Language", 1033}, {"LastEULAHash", "ab"}, {"RouterMACAddress", "x"}}));
    HSStoredPreferences prefs;
    // Zero stands for no language preference, so it removes the key just as nullopt does for the
    // two texts. None of the three calls needs a save() after it.
    prefs.setLanguagePreference(0);
    prefs.setLastEULAHash(std::nullopt);
    prefs.setRouterMACAddress(std::nullopt);
    // The file stays, as an empty dictionary, when its last key goes.
    EXPECT_EQ(*file(), mac::Value(mac::Dictionary{}));
    EXPECT_FALSE(prefs.isDirty());
    EXPECT_EQ(prefs.getLanguagePreference(), 0);
}

TEST_F(HSStoredPreferencesTest, ASaveWithoutChangesWritesNothing) {
    writeFile(mac::Value::dictionary({{"Installed", false}}));
    HSStoredPreferences prefs;
    prefs.setInstalled(true);
    // Leaves the object clean, which the next part depends on: a dirty one would write its own
    // dictionary over the other process's change.
    EXPECT_TRUE(prefs.save());
    // Another process changes the file; a save with nothing new leaves its change alone.
    writeFile(mac::Value::dictionary({{"Installed", true}, {"FromTheTool", 1}}));
    EXPECT_TRUE(prefs.save());
    EXPECT_TRUE((*file())["FromTheTool"].asBool());
    // The object does not follow the file by itself; the new key shows up in it after a reload.
    prefs.reload();
    EXPECT_EQ(prefs.valueForPreference("FromTheTool"), mac::Value(1));
    EXPECT_FALSE(prefs.isDirty());
}

TEST_F(HSStoredPreferencesTest, AFailedWriteStaysDirtyAndTheNextSaveRetries) {
    testsupport::AppLog log;
    // The object loads an intact file and starts clean, so it is setInstalled alone that makes it
    // dirty.
    writeFile(mac::Value::dictionary({}));
    HSStoredPreferences prefs;
    // A folder where the file belongs: the write cannot replace it.
    fs::remove(root_.host(HSStoredPreferences::preferencesFilePath()));
    // Writing a file below the path turns the path into a folder, and one that is not empty. The
    // real file had to be removed first to make room for it.
    root_.writeFile(HSStoredPreferences::preferencesFilePath() + "/blocker", "");
    prefs.setInstalled(true);
    EXPECT_FALSE(prefs.save());
    EXPECT_TRUE(prefs.isDirty());
    EXPECT_TRUE(
        log.contains("[Error] Could not write the stored preferences at " + HSStoredPreferences::preferencesFilePath()))
        << log.text();

    // remove would refuse a folder with something in it, so this takes remove_all. The following
    // save succeeds without the value being set again, because the failed one kept the change.
    fs::remove_all(root_.host(HSStoredPreferences::preferencesFilePath()));
    EXPECT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.isDirty());
    EXPECT_EQ(*file(), mac::Value::dictionary({{"Installed", true}}));

    // Without the helper a missing folder cannot be made: nothing is written, the change waits.
    fs::remove_all(root_.host("/Library/Application Support/Tarvolk"));
    // Needed to make the object dirty again; a clean one would return true from save() without
    // trying to write.
    prefs.setHideFirstExitPopup(true);
    EXPECT_FALSE(prefs.save());
    EXPECT_TRUE(prefs.isDirty());
    connectedController();
    EXPECT_TRUE(prefs.save());
    // Installed is back although its file was deleted: a save writes everything the object holds,
    // not just the latest change.
    EXPECT_EQ(*file(), mac::Value::dictionary({{"Installed", true}, {"HideFirstExitPopup", true}}));
}

TEST_F(HSStoredPreferencesTest, TheSharedObjectIsMadeOnce) {
    // The file has to be in place, and an object left by an earlier test dropped, before the first
    // request, since that is when the shared object loads its values.
    writeFile(mac::Value::dictionary({{"Language", 1041}}));
    HSStoredPreferences::resetSharedPreferences();
    auto shared = HSStoredPreferences::storedPreferences();
    EXPECT_EQ(shared, HSStoredPreferences::storedPreferences());
    EXPECT_EQ(shared->getLanguagePreference(), 1041);
    EXPECT_EQ(shared->stressTestSerialNumber(), std::nullopt);
    EXPECT_FALSE(shared->skipInternetCheck());
    // Filled beforehand, so the checks can tell that the call clears both and does not merely
    // leave them alone.
    std::optional<std::string> user = "u", password = "p";
    shared->getPPPoEUsername(&user, &password);
    EXPECT_EQ(user, std::nullopt);
    EXPECT_EQ(password, std::nullopt);
    // The shared object outlives the test, so it is dropped here to keep this root's values out of
    // later tests.
    HSStoredPreferences::resetSharedPreferences();
}

// The form is fixed: two-digit fields, a space before the time and a signed offset at the end. The
// offset is taken off to reach UTC, so 01:35:09 +0530 on 5 July is 20:05:09 on 4 July. Dates must
// exist: 29 February parses for 2012 but is refused for 2011, not moved to 1 March, and so are
// month 13 and hour 24.
TEST(StoredPreferenceDates, OnlyTheStandardTextParses) {
    struct Case {
        const char* text;
        std::optional<double> unix;
    } cases[] = {
        {"2011-07-04 20:05:09 +0000", 1309809909},   {"2011-07-04 13:05:09 -0700", 1309809909},
        {"2011-07-05 01:35:09 +0530", 1309809909},   {"1970-01-01 00:00:00 +0000", 0},
        {"1969-12-31 23:59:59 +0000", -1},           {"2012-02-29 00:00:00 +0000", 1330473600},
        {"2011-02-29 00:00:00 +0000", std::nullopt}, {"2011-13-01 00:00:00 +0000", std::nullopt},
        {"2011-07-04 24:00:00 +0000", std::nullopt}, {"2011-07-04 20:05:09", std::nullopt},
        {"2011-7-4 20:05:09 +0000", std::nullopt},   {"2011-07-04T20:05:09 +0000", std::nullopt},
        {"2011-07-04 20:05:09 *0000", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = ParseStoredPreferenceDateText(c.text);
        // Stops the test on a mismatch, so a parsed date below means that c.unix holds a value and
        // may be dereferenced.
        ASSERT_EQ(date.has_value(), c.unix.has_value());
        if (date) {
            EXPECT_EQ(date->toUnix(), *c.unix);
        }
    }
}

} // namespace
