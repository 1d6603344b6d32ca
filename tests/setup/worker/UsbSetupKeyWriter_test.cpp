// Writing a set-up key on a USB drive the world formats FAT, from an installed product: which items are
// written or kept for each kind of key, the hidden items, the failures, and the installed tool's
// settings left as they were.

#include "setup/worker/MountedDriveHelper.h"

#include "mac/CatalogInfo.h"
#include "mac/Clock.h"
#include "mac/FileFlags.h"
#include "mac/RemovableMedia.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/Versioning.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// SetUp asserts that mounting "KEY" gives this very path, so a path built from it reaches the FAT
// volume and not a plain folder.
constexpr const char* kKey = "/Volumes/KEY";
constexpr const char* kInstalledApp = "/Applications/Tarvolk Rurarud.app";
constexpr const char* kCachedExe = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe";
constexpr const char* kLegal = "/Library/Documentation/Applications/Tarvolk Rurarud/Legal";
constexpr const char* kAutorun = "/private/tmp/source/autorun.inf";
// The contents written here, "fork", are what the tests expect in a companion "._" file the run
// creates, which tells a new companion from one that was there before.
constexpr const char* kForkTemplate = "/Volumes/Tarvolk/Setup.app/Contents/Resources/hiddenforktemplate";

// The versions are pasted into the XML unescaped, so they must hold no markup characters.
std::string infoPlist(const char* shortVersion, const char* version) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleShortVersionString</key><string>") +
           shortVersion + "</string><key>CFBundleVersion</key><string>" + version + "</string></dict></plist>";
}

// Items on the key before the run: path below the key -> contents.
using Items = std::map<std::string, std::string>;

// "KEEP" exists only in bundles put on the key, never in the installed product. Finding it after a
// run means the bundle was left alone; missing it means the bundle was replaced as a whole, not
// merged with the new one.
Items keyApplication(const std::string& name, const char* shortVersion, const char* version) {
    return {{name + "/Contents/Info.plist", infoPlist(shortVersion, version)}, {name + "/Contents/KEEP", "old"}};
}

// Each test starts with a mounted USB key, the source files and the installed tool's settings in
// place, but without the installed application. Tests that need the application call
// installProduct() themselves, which lets one of them check the run without it.
class UsbSetupKeyWriterTest : public simhelper::SharedHelperFixture {
protected:
    void SetUp() override {
        simhelper::HelperFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the rest would go on in a half-built world.
        if (HasFatalFailure())
            return;
        connectedController();
        // Bundle versions, shared settings and mounted media are state outside the fixture object.
        // They are cleared here and again in TearDown, so neither an earlier test nor this one can
        // pass its values on.
        ResetBundleVersionCache();
        HSSettings::resetSharedSettings();
        mac::RemovableMedia::reset();
        ASSERT_EQ(mac::RemovableMedia::mount(
                      "KEY", mac::Value::dictionary(
                                 {{"Removable", true}, {"BusProtocol", "USB"}, {"FilesystemName", "MS-DOS FAT32"}})),
                  kKey);
        root_.writeFile(kForkTemplate, "fork");
        root_.writeFile(kAutorun, "[autorun]\nopen=Rurarud.exe\n");
        root_.writeFile(kCachedExe, "MZ new");
        root_.writeFile(std::string(kLegal) + "/eula.pdf", "new eula");
        // DefaultMode differs from the "Rurarud" expected on the key, while the serial number and
        // SSID are expected there unchanged. That lets a test tell an adapted copy from a plain
        // one.
        root_.writeFile(HSSettings::settingsFilePathForInstalledTool(),
                        "<Settings DefaultMode=\"Lantrove\" ModelName=\"Vd52\" SerialNumber=\"S123\" "
                        "WirelessSSID=\"Home\"/>");
        log_ = std::make_unique<testsupport::AppLog>();
    }
    void TearDown() override {
        mac::RemovableMedia::reset();
        HSSettings::resetSharedSettings();
        ResetBundleVersionCache();
        simhelper::HelperFixture::TearDown();
    }

    // The versions equal those of the "current" Setup.app in the cases below and are above the
    // older 0.9 (0.9.7), so the same installation gives both the "leave it" and the "overwrite it"
    // outcome.
    void installProduct() {
        root_.writeFile(std::string(kInstalledApp) + "/Contents/Info.plist", infoPlist("1.0", "1.0.4"));
        root_.writeFile(std::string(kInstalledApp) + "/Contents/MacOS/Rurarud", "installed");
    }
    // Adds to what the key already holds and removes nothing; a loop over cases has to empty the
    // key first.
    void putOnKey(const Items& items) {
        for (const auto& [path, contents] : items)
            root_.writeFile(std::string(kKey) + "/" + path, contents);
    }
    // A missing item gives nullopt, a folder the text "(folder)" and a file its contents. An empty
    // file therefore differs from a missing one, unless the caller folds the two together with
    // value_or("").
    std::optional<std::string> onKey(const std::string& path) const {
        std::error_code ec;
        if (!std::filesystem::exists(root_.host(std::string(kKey) + "/" + path), ec))
            return std::nullopt;
        if (std::filesystem::is_directory(root_.host(std::string(kKey) + "/" + path), ec))
            return std::string("(folder)");
        return root_.readFile(std::string(kKey) + "/" + path);
    }
    // When the flags can't be read the result has all bits set, so a missing file can't pass for
    // one with no flags.
    static std::uint32_t flagsOnKey(const std::string& path) {
        return mac::readFileFlags(std::string(kKey) + "/" + path).value_or(0xFFFFFFFF);
    }

    // The helper's replies are waited for on the clock seam: in virtual time a slow machine lets no
    // deadline pass.
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::unique_ptr<testsupport::AppLog> log_;
};

TEST_F(UsbSetupKeyWriterTest, EachKindOfKeyGetsWhatItLacksOrWhatIsOlder) {
    struct Case {
        const char* what;
        Items before;
        // Path below the key -> contents afterwards ("(folder)" for a folder, "" for missing).
        Items after;
        const char* logged;
    };
    // These extras are older than the sources. With a current application they must survive, with
    // an older one they must be replaced, so their contents show which way the run went.
    const Items keyExtras = {{"autorun.inf", "old autorun"}, {"Legal/eula.pdf", "old eula"}};
    Items currentSetup = keyApplication("Setup.app", "1.0", "1.0.4");
    currentSetup.insert(keyExtras.begin(), keyExtras.end());
    Items currentSetupWithExe = currentSetup;
    currentSetupWithExe["Setup.exe"] = "MZ old";
    Items olderRurarud = keyApplication("Rurarud.app", "0.9", "0.9.7");
    olderRurarud.insert(keyExtras.begin(), keyExtras.end());
    olderRurarud["Rurarud.exe"] = "MZ old";

    // The program on the key takes its name from the application found there: beside a current
    // Setup.app the cached Rurarud.exe arrives as Setup.exe, while a blank key gets Rurarud.exe.
    // With a current application only the missing program is added, and "autorun.inf" and "Legal"
    // keep their old contents.
    const Case cases[] = {
        {"a blank key",
         {},
         {{"Rurarud.app/Contents/MacOS/Rurarud", "installed"},
          {"Rurarud.exe", "MZ new"},
          {"._Rurarud.exe", "fork"},
          {"autorun.inf", "[autorun]\nopen=Rurarud.exe\n"},
          {"._autorun.inf", "fork"},
          {"Legal/eula.pdf", "new eula"},
          {"._Legal", ""},
          {"._Settings", "fork"}},
         "Copying PC 'exe' - /Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe to "
         "/Volumes/KEY/Rurarud.exe"},
        {"a current Setup.app with everything",
         currentSetupWithExe,
         {{"Setup.app/Contents/KEEP", "old"},
          {"Setup.app/Contents/MacOS/Rurarud", ""},
          {"Setup.exe", "MZ old"},
          {"._Setup.exe", ""},
          {"autorun.inf", "old autorun"},
          {"Legal/eula.pdf", "old eula"},
          {"Rurarud.app", ""}},
         "Newer or current version of .app found on drive, choosing to leave it"},
        {"a current Setup.app without Setup.exe",
         currentSetup,
         {{"Setup.app/Contents/KEEP", "old"},
          {"Setup.exe", "MZ new"},
          {"._Setup.exe", "fork"},
          {"autorun.inf", "old autorun"},
          {"Legal/eula.pdf", "old eula"}},
         "Copying PC 'exe' - /Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe to "
         "/Volumes/KEY/Setup.exe"},
        {"an older Rurarud.app",
         olderRurarud,
         {{"Rurarud.app/Contents/KEEP", ""},
          {"Rurarud.app/Contents/MacOS/Rurarud", "installed"},
          {"Rurarud.exe", "MZ new"},
          {"autorun.inf", "[autorun]\nopen=Rurarud.exe\n"},
          {"Legal/eula.pdf", "new eula"}},
         "Older version of .app found on drive, choosing to overwrite it"},
    };
    installProduct();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The key's folder is emptied for each case; otherwise a Rurarud.app written for the blank
        // key would still be there when the Setup.app cases expect none.
        std::filesystem::remove_all(root_.host(kKey));
        std::filesystem::create_directories(root_.host(kKey));
        putOnKey(c.before);
        EXPECT_TRUE(MountedDriveHelper::writeHotspotToPath(kKey, kAutorun));
        EXPECT_EQ(onKey(".metadata_never_index"), "J316");
        for (const auto& [path, contents] : c.after) {
            SCOPED_TRACE(path);
            // A missing item reads as "" here, which is how the table's empty strings come to mean
            // "must not exist".
            EXPECT_EQ(onKey(path).value_or(""), contents);
        }
        EXPECT_TRUE(log_->contains(c.logged));
        // The settings: the installed tool's, in the key's mode, in a folder hidden on the Mac.
        const auto saved = HSSettings::settingsFromFile(std::string(kKey) + "/Settings/Settings.xml");
        // The installed settings say "Lantrove", so "Rurarud" shows the mode was changed for the
        // key, while the next two values show the rest was carried over.
        EXPECT_EQ(saved->mode(), "Rurarud");
        EXPECT_EQ(saved->serialNumber(), "S123");
        EXPECT_EQ(saved->wirelessSSID(), "Home");
        // The hidden flag belongs to the companion only; the folder itself must keep flags of 0.
        EXPECT_EQ(flagsOnKey("._Settings"), mac::kUserHiddenFlag);
        EXPECT_EQ(flagsOnKey("Settings"), 0u);
    }
    // Hidden on Windows: "autorun.inf" and every companion; the application and the program are not.
    EXPECT_EQ(flagsOnKey("autorun.inf"), mac::kUserHiddenFlag);
    EXPECT_EQ(flagsOnKey("._autorun.inf"), mac::kUserHiddenFlag);
    EXPECT_EQ(flagsOnKey("._Rurarud.exe"), mac::kUserHiddenFlag);
    EXPECT_EQ(flagsOnKey("Rurarud.exe"), 0u);
    // The shared installed-tool settings keep their own mode.
    EXPECT_EQ(HSSettings::installedToolSettings()->mode(), "Lantrove");
}

// The marker goes on the key before the application is copied, so it is there even though the run
// fails. The failed copy ends the run, hence no program, "autorun.inf" or settings, on a blank key
// as well as on one with an older application.
TEST_F(UsbSetupKeyWriterTest, WithoutTheInstalledProductOnlyTheMarkerIsWritten) {
    for (const Items& before : {Items{}, keyApplication("Rurarud.app", "0.9", "0.9.7")}) {
        // The size, 0 or 2, tells the two cases apart in a failure message.
        SCOPED_TRACE(before.size());
        std::filesystem::remove_all(root_.host(kKey));
        std::filesystem::create_directories(root_.host(kKey));
        putOnKey(before);
        EXPECT_FALSE(MountedDriveHelper::writeHotspotToPath(kKey, kAutorun));
        EXPECT_EQ(onKey(".metadata_never_index"), "J316");
        EXPECT_EQ(onKey("Rurarud.exe"), std::nullopt);
        EXPECT_EQ(onKey("autorun.inf"), std::nullopt);
        EXPECT_EQ(onKey("Settings"), std::nullopt);
        EXPECT_TRUE(log_->contains("[Error] Copy failed!: Source did not exist at: /Applications/Tarvolk Rurarud.app"));
    }
}

// Each case takes away one source and checks the item just before and the item that needed it.
// Together they pin the order: application, then program, then "autorun.inf".
TEST_F(UsbSetupKeyWriterTest, FailuresOfLaterStepsStopTheRunThere) {
    installProduct();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* logged;
        const char* lastWritten; // below the key; the next item is missing
        const char* notWritten;
    };
    const Case cases[] = {
        {"no Windows program in the cache", [&] { std::filesystem::remove(root_.host(kCachedExe)); },
         "[Error] Copy failed!: Source did not exist at: /Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/"
         "Rurarud.exe",
         "Rurarud.app", "Rurarud.exe"},
        {"no autorun.inf to copy", [&] { std::filesystem::remove(root_.host(kAutorun)); },
         "[Error] Copy failed!: Source did not exist at: /private/tmp/source/autorun.inf", "Rurarud.exe",
         "autorun.inf"},
        {"no legal documents (no failure)", [&] { std::filesystem::remove_all(root_.host(kLegal)); },
         "Legal documentation folder did not exist at: /Library/Documentation/Applications/Tarvolk Rurarud/Legal",
         "Settings", "Legal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the key emptied, the item in lastWritten can only come from this case's run.
        std::filesystem::remove_all(root_.host(kKey));
        std::filesystem::create_directories(root_.host(kKey));
        c.arrange();
        // Missing legal documents are the exception: they are logged, but the run still returns
        // true and the settings are still written. The other two cases must return false.
        const bool legalOnly = std::string(c.notWritten) == "Legal";
        EXPECT_EQ(MountedDriveHelper::writeHotspotToPath(kKey, kAutorun), legalOnly);
        EXPECT_TRUE(log_->contains(c.logged));
        EXPECT_TRUE(onKey(c.lastWritten).has_value());
        EXPECT_FALSE(onKey(c.notWritten).has_value());
        // Put back what was taken away.
        root_.writeFile(kCachedExe, "MZ new");
        root_.writeFile(kAutorun, "[autorun]\nopen=Rurarud.exe\n");
        root_.writeFile(std::string(kLegal) + "/eula.pdf", "new eula");
    }
}

TEST_F(UsbSetupKeyWriterTest, AnExistingCompanionIsLoggedAndTheRunGoesOn) {
    installProduct();
    // The companion is there before the run creates its own. It must keep its contents, and the
    // failure must stop neither the hiding of "autorun.inf" nor the later companion of "Settings".
    putOnKey({{"._autorun.inf", "someone else's"}});
    EXPECT_TRUE(MountedDriveHelper::writeHotspotToPath(kKey, kAutorun));
    EXPECT_TRUE(log_->contains("[Error] fork replace failed"));
    EXPECT_EQ(onKey("._autorun.inf"), "someone else's");
    EXPECT_EQ(flagsOnKey("autorun.inf"), mac::kUserHiddenFlag);
    EXPECT_EQ(onKey("._Settings"), "fork");
}

TEST_F(UsbSetupKeyWriterTest, LockedItemsOnTheKeyAreUnlockedAndReplaced) {
    installProduct();
    // The version has to be older, since a current application would be left in place and its
    // locks never put to the test.
    putOnKey(keyApplication("Rurarud.app", "0.9", "0.9.7"));
    putOnKey({{"Settings/Settings.xml", "<Settings/>"}});
    // Both the folders and the files in them are locked, as either kind could block the
    // replacement. The assertion stops the test if a lock wasn't set, since it would then prove
    // nothing.
    for (const char* item : {"Rurarud.app", "Rurarud.app/Contents/KEEP", "Settings", "Settings/Settings.xml"})
        ASSERT_TRUE(mac::setNodeLocked(std::string(kKey) + "/" + item, true)) << item;
    EXPECT_TRUE(MountedDriveHelper::writeHotspotToPath(kKey, kAutorun));
    EXPECT_EQ(onKey("Rurarud.app/Contents/KEEP"), std::nullopt);
    // The file put on the key had no mode at all, so "Rurarud" shows that the locked file was
    // really rewritten.
    EXPECT_EQ(HSSettings::settingsFromFile(std::string(kKey) + "/Settings/Settings.xml")->mode(), "Rurarud");
    // Unreadable flags fall back to 1, because a fallback of 0 would pass for an unlocked folder.
    EXPECT_EQ(mac::readNodeFlags(std::string(kKey) + "/Settings").value_or(1) & mac::kNodeLockedMask, 0);
}

TEST_F(UsbSetupKeyWriterTest, HidingOnWindowsNeedsAFileTheVolumeCanFlag) {
    putOnKey({{"a.txt", "a"}});
    root_.writeFile("/private/tmp/b.txt", "b");
    struct Case {
        std::optional<std::string> path;
        std::optional<std::uint32_t> flags;
        const char* logged;
    };
    // A file outside the key can be flagged too. A missing file and an absent path each log their
    // own error, and the missing one must still have no flags afterwards, so nothing was created
    // in its place.
    const Case cases[] = {
        {std::string(kKey) + "/a.txt", mac::kUserHiddenFlag, nullptr},
        {"/private/tmp/b.txt", mac::kUserHiddenFlag, nullptr},
        {std::string(kKey) + "/missing", std::nullopt,
         "[Error] markFileAsHiddenOnPC - Failed to hide file /Volumes/KEY/missing. Error: 0x2"},
        {std::nullopt, std::nullopt, "[Error] markFileAsHiddenOnPC - No file at (null)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)"));
        MountedDriveHelper::markFileAsHiddenOnPC(c.path);
        // The last case has no path, so there is nothing to read flags from.
        if (c.path) {
            EXPECT_EQ(mac::readFileFlags(*c.path), c.flags);
        }
        if (c.logged) {
            EXPECT_TRUE(log_->contains(c.logged));
        }
    }
    // Without a path the call must end quietly, before any attempt at a companion could log a
    // failure.
    MountedDriveHelper::markFileAsHidden(std::nullopt);
    EXPECT_FALSE(log_->contains("fork replace failed"));
}

TEST_F(UsbSetupKeyWriterTest, FreeSpaceAndTheFileManagersErrorHandler) {
    EXPECT_GT(MountedDriveHelper::freeSpaceForFileSystemAtPath(kKey), 0u);
    // A path that doesn't exist gives 0, not an error, so a caller sees it just like a full
    // volume.
    EXPECT_EQ(MountedDriveHelper::freeSpaceForFileSystemAtPath("/Volumes/NOPE/x"), 0u);
    MountedDriveHelper helper;
    // The handler logs the error and answers false, which tells the file manager to stop. The
    // dictionary has no "ToPath", and the log shows that as "(null)".
    EXPECT_FALSE(helper.fileManagerShouldProceedAfterError(
        mac::Value::dictionary({{"Error", "Permission denied"}, {"Path", "/Volumes/KEY/a"}})));
    EXPECT_TRUE(log_->contains("[Error] File manager reported error: Permission denied, Path: /Volumes/KEY/a, ToPath: "
                               "(null) (not always reported on error - may be (null))"));
}

} // namespace
