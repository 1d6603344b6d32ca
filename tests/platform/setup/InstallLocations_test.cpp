// Install locations, folder creation through the helper stand-in, and the settings file header.

#include "platform/setup/InstallLocations.h"

#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/Journal.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;

// The tests judge ensurePathExists by two traces: the commands the journal recorded for the
// helper, and the mode bits really set in the temporary root. A test that needs the helper calls
// connectedController first; without that call folders can be neither created nor opened.
class InstallLocationsTest : public simhelper::SharedHelperFixture {
protected:
    // An empty selector, the default, returns the recorded helper commands unfiltered, which lets
    // a test show that there were none at all.
    std::vector<mac::Value> helperCalls(const std::string& selector = {}) const {
        std::vector<mac::Value> out;
        for (const auto& call : mac::Journal::entries("HelperCommand"))
            if (selector.empty() || call["Selector"].asString() == selector)
                out.push_back(call);
        return out;
    }
    // The result of stat is not looked at; st starts zeroed, so a path that does not exist reads
    // as mode 0.
    unsigned mode(const std::string& macPath) const {
        struct stat st {};
        ::stat(root_.host(macPath).c_str(), &st);
        return st.st_mode & 07777;
    }
};

TEST(InstallLocationPaths, AreTheFixedTexts) {
    EXPECT_EQ(GetApplicationBundlePath(), "/Applications/Tarvolk Rurarud.app");
    EXPECT_EQ(GetOldBrandApplicationBundlePath(), "/Applications/Zorva Rurarud.app");
    EXPECT_EQ(GetInstalledToolExecutablePath(), "/Applications/Tarvolk Rurarud.app/Contents/MacOS/Lantrove");
    EXPECT_EQ(GetCacheFolderPath(), "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/");
}

// No controller is connected here, so success also shows that the check for an existing writable
// folder comes before any need of the helper.
TEST_F(InstallLocationsTest, AnExistingWritableFolderNeedsNoHelper) {
    root_.writeFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/keep", "");
    EXPECT_TRUE(ensurePathExists(kProductFolderPath));
    EXPECT_TRUE(helperCalls().empty());
}

TEST_F(InstallLocationsTest, MissingFoldersAreCreatedThroughTheHelper) {
    connectedController();
    EXPECT_TRUE(ensurePathExists(kTempFolderPath));
    bool isDirectory = false;
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath(kTempFolderPath, &isDirectory));
    EXPECT_TRUE(isDirectory);
    // One command carries the full path, although several folders may be missing; the helper is
    // not asked once per level.
    auto calls = helperCalls("EnsurePath:");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front()["Arguments"].at(0).asString(), kTempFolderPath);
    EXPECT_TRUE(helperCalls("ChangeFileModes:withMode:recursively:").empty()) << "the new folders are writable";
}

TEST_F(InstallLocationsTest, AClosedFolderIsOpenedWithoutTouchingWhatItHolds) {
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings";
    root_.writeFile(folder + "/Settings.xml", "<Settings/>");
    // The file gets mode 0640, which the checks at the end expect to find unchanged.
    fs::permissions(root_.host(folder + "/Settings.xml"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The folder gets 0550: it can be read and entered but not written, even by its owner.
    fs::permissions(root_.host(folder),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec);
    // If the folder were still writable, ensurePathExists would have nothing to change and the
    // rest would prove nothing, so the test stops here.
    ASSERT_FALSE(mac::FileManager::isWritableFileAtPath(folder));
    connectedController();

    EXPECT_TRUE(ensurePathExists(folder));
    EXPECT_EQ(mode(folder), 0755u) << "writable by its owner alone";
    EXPECT_EQ(mode(folder + "/Settings.xml"), 0640u) << "a settings file is never opened wider";
    auto changes = helperCalls("ChangeFileModes:withMode:recursively:");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["Arguments"].at(0).asString(), folder);
    EXPECT_EQ(changes[0]["Arguments"].at(1).asString(), "755");
    // The third argument is the recursive flag. Being false, it confines 755 to the folder itself
    // and leaves Settings.xml at 0640.
    EXPECT_FALSE(changes[0]["Arguments"].at(2).asBool());
}

TEST_F(InstallLocationsTest, FailuresAreLoggedAndAnswerFalse) {
    testsupport::AppLog log;
    // The empty path is refused with its own message, before anything is created.
    EXPECT_FALSE(ensurePathExists(""));
    EXPECT_TRUE(log.contains("[Error] ensurePathExists: invalid path!")) << log.text();

    // No helper connection: nothing can be created or opened.
    EXPECT_FALSE(ensurePathExists(kUpdateFolderPath));
    EXPECT_TRUE(log.contains("ensurePathExists: failed to create path!")) << log.text();

    root_.writeFile("/private/tmp/closed/file", "");
    // Mode 0500 makes an existing folder unwritable, so creation is not the problem and the
    // failure comes from the permission step.
    fs::permissions(root_.host("/private/tmp/closed"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(ensurePathExists("/private/tmp/closed"));
    EXPECT_TRUE(log.contains("ensurePathExists: failed to set permissions")) << log.text();
    // Without write permission on the folder its file could not be deleted, so the owner's rights
    // are given back before the temporary root goes away.
    fs::permissions(root_.host("/private/tmp/closed"), fs::perms::owner_all);
}

TEST_F(InstallLocationsTest, TheSettingsHeaderNamesTheBundleItsVersionAndTheLocalTime) {
    // Virtual time has to be on before its start is set; the header holds seconds, so the real
    // clock would give a different text on each run.
    mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    // 2011-07-04 20:05:09 UTC is 1:05:09 PM in the world's zone (America/Los_Angeles, daylight time).
    mac::Clock::setVirtualWallStart(std::chrono::system_clock::time_point{} + std::chrono::seconds{1309809909});
    // The zone is seven hours behind UTC in July, so 20:05:09 becomes 13:05:09, written on a
    // twelve-hour clock as 01:05:09 PM. Both lines end in CR LF.
    EXPECT_EQ(MakeSettingsXmlHeader(),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<!-- Last modified by Setup.app (1.0.0.0) on 07/04/2011 at 01:05:09 PM -->\r\n");
}

} // namespace
