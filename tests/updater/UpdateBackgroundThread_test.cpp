// The updater's installer thread on the helper's stand-ins: what it installs, the order of the
// uninstaller job around the bundle, the merge sources, and what a failure leaves behind.

#include "UpdaterWorld.h"

#include "support/WrittenItems.h"

#include <algorithm>

namespace updatertest {
namespace {

// The root element as the merge must leave it with the default layout, the administrator password
// being the installed one. It is compared as text, so another order of the attributes fails too.
const std::string kMergedSettings = "<Settings DefaultMode=\"Rurarud\" AdminPassword=\"installed-admin\" "
                                    "ModelName=\"Vd52\" WirelessSSID=\"HomeNet\" SerialNumber=\"S-100\">";

std::ptrdiff_t indexOf(const std::vector<std::string>& runs, const std::string& prefix) {
    // Searching backwards from position 0 can match only there, so this asks whether the run
    // starts with the prefix. Callers get -1 for no such run, which is below every real index and
    // so can pass a less-than check.
    auto it = std::find_if(runs.begin(), runs.end(), [&](const std::string& run) { return run.rfind(prefix, 0) == 0; });
    return it == runs.end() ? -1 : it - runs.begin();
}

using UpdateBackgroundThreadTest = UpdaterFixture;

TEST_F(UpdateBackgroundThreadTest, InstallsTheRunningBundleAsTheProductWithMergedSettings) {
    // True does not say that anything was installed: later tests get true from runs that leave the
    // old product in place. What happened has to be read from the files, the tool runs and the
    // log.
    ASSERT_TRUE(runInstaller());

    EXPECT_EQ(root_.readFile(kCachedWindowsProgram), "windows program");
    EXPECT_EQ(settingsRootLine(), kMergedSettings);
    EXPECT_EQ(layout_.mode(kInstalledSettings), 0600u);
    EXPECT_FALSE(layout_.exists(kTempFolder));

    // The bundle is the update's, whole: nothing of the old one is left in it.
    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    // One item from each side tells a replacement from a merge: copying into the old folder would
    // bring NewOnly but leave OldOnly.
    EXPECT_TRUE(layout_.exists(kProductBundle + "/Contents/Resources/NewOnly"));
    EXPECT_FALSE(layout_.exists(kProductBundle + "/Contents/Resources/OldOnly"));
    EXPECT_EQ(layout_.mode(kInstalledTool), 0755u);
    EXPECT_EQ(root_.readFile(kLegalNotices + "/vd52.license.notice.pdf"), "notice");
    EXPECT_TRUE(layout_.leftovers("/Applications").empty());
    EXPECT_TRUE(layout_.leftovers(mac::deletingLastPathComponent(kLegalNotices)).empty());

    // The uninstaller job is removed before the bundle is replaced and loaded again afterwards.
    const auto runs = helperToolRuns();
    const auto removed = indexOf(runs, "/bin/launchctl remove com.tarvolk.tarvolkrurarud.uninstaller");
    const auto copied = indexOf(runs, "copy " + kUpdateBundle);
    const auto loaded = indexOf(runs, "/bin/launchctl load -w " + kUninstallerPlist);
    // Only the first index needs this check: a missing removal would be -1 and pass the next
    // comparison, while a missing copy or load is -1 and fails its own.
    ASSERT_GE(removed, 0);
    EXPECT_LT(removed, copied);
    EXPECT_LT(copied, loaded);
    EXPECT_TRUE(uninstallerJob()["Loaded"].asBool());

    EXPECT_TRUE(log_->contains("Update path root - " + kUpdateRoot));
    EXPECT_TRUE(log_->contains("Merged settings XML file:"));
    EXPECT_TRUE(log_->contains("Copied file from " + kUpdateBundle + " to " + kProductBundle));
    // The settings hold passwords: neither file's values reach the log.
    EXPECT_FALSE(log_->contains("installed-admin"));
    EXPECT_FALSE(log_->contains("factory"));
}

// Whatever modes the downloaded update gives its files (open to everyone here), nothing the installer makes or
// changes is writable by anyone but its owner: folders and programs 0755, the legal notices' files 0644, the
// installed settings, which hold passwords, 0600.
TEST_F(UpdateBackgroundThreadTest, NothingItInstallsIsWritableByItsGroupOrOthers) {
    // The order counts: the update's modes are opened first, then the tracker is built, then the
    // installer runs, so that the opening is not taken for the installer's work.
    const testsupport::ScopedUmask usualMask;
    testsupport::OpenToEveryone(root_.host(kUpdateRoot));
    const testsupport::WrittenItems items(root_.host("/"));
    ASSERT_TRUE(runInstaller());

    // Items known to be installed must appear among those tracked; otherwise an empty list of open
    // items could mean that nothing was seen. Tracked paths have no leading slash, hence
    // substr(1).
    const std::vector<std::string> written = items.written();
    for (const std::string& item :
         {kInstalledTool, kLegalNotices + "/vd52.license.notice.pdf", kCachedWindowsProgram, kInstalledSettings})
        EXPECT_NE(std::find(written.begin(), written.end(), item.substr(1)), written.end()) << item;
    EXPECT_EQ(items.openToOthers(), std::vector<std::string>{});

    const struct {
        std::string path;
        unsigned mode;
    } modes[] = {
        {kProductBundle, 0755},        {kProductBundle + "/Contents/MacOS", 0755},
        {kInstalledTool, 0755},        {kProductBundle + "/Contents/Resources/NewOnly", 0755},
        {kLegalNotices, 0755},         {kLegalNotices + "/vd52.license.notice.pdf", 0644},
        {kCachedWindowsProgram, 0755}, {kInstalledSettings, 0600},
    };
    for (const auto& m : modes)
        EXPECT_EQ(layout_.mode(m.path), m.mode) << m.path;
}

TEST_F(UpdateBackgroundThreadTest, TheWindowsProgramIsTakenFromEitherNameOrNothingIsInstalled) {
    // The two programs differ in content, so the cached text tells which was taken: with both
    // there it is "windows program", and the "windows set-up" of Setup.exe is used when the other
    // is missing.
    const struct {
        const char* name;
        bool windowsProgram;
        bool fallback;
        const char* cached; // none: nothing installed
    } cases[] = {
        {"both", true, true, "windows program"},
        {"only Setup.exe", false, true, "windows set-up"},
        {"neither", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts afresh: the last row's Windows programs, cached copy and new bundle
        // would otherwise answer for this one, and its launchctl runs would still be in the
        // journal.
        fs::remove_all(root_.host(kUpdateRoot));
        fs::remove(root_.host(kCachedWindowsProgram));
        layout_.installedProduct();
        layout_.downloadedUpdate(c.windowsProgram, c.fallback);
        mac::Journal::clear();
        ASSERT_TRUE(runInstaller());
        if (c.cached) {
            EXPECT_EQ(root_.readFile(kCachedWindowsProgram), c.cached);
            EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
        } else {
            // The Windows program is settled before the job, the bundle and the settings are
            // touched, so a failure here leaves all three as they were.
            EXPECT_FALSE(layout_.exists(kCachedWindowsProgram));
            EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
            EXPECT_EQ(root_.readFile(kInstalledSettings), kInstalledSettingsText);
            EXPECT_EQ(indexOf(helperToolRuns(), "/bin/launchctl"), -1);
            EXPECT_TRUE(log_->contains("Failed to copy file from " + kUpdateRoot + "/Setup.exe"));
        }
    }
}

TEST_F(UpdateBackgroundThreadTest, InstalledSettingsAreMergedFromTheFirstOfThreePlaces) {
    const std::string oldSupportSettings = kOldBrandSupport + "/Cache/Settings/Settings.xml";
    const std::string oldBundleSettings = kOldBrandBundle + "/Contents/Resources/Cache/Settings/Settings.xml";
    // Each place gets its own password, so the merged value names the file it came from. The rows
    // take the places away from the front, which fixes the order: product, previous support
    // folder, previous bundle.
    auto settingsWith = [](const std::string& password) { return "<Settings AdminPassword=\"" + password + "\"/>"; };
    const struct {
        const char* name;
        bool product, oldSupport, oldBundle;
        const char* password; // the merged one; none: nothing installed
    } cases[] = {
        {"all three", true, true, true, "product"},
        {"previous generation's support folder", false, true, true, "old-support"},
        {"previous generation's bundle", false, false, true, "old-bundle"},
        {"none", false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_.host(kOldBrandBundle));
        fs::remove_all(root_.host(kOldBrandSupport));
        fs::remove(root_.host(kInstalledSettings));
        layout_.installedProduct();
        layout_.downloadedUpdate();
        // Removed a second time, after the layout calls, so that the row's flags alone decide
        // whether the product has settings to merge.
        fs::remove(root_.host(kInstalledSettings));
        if (c.product)
            root_.writeFile(kInstalledSettings, settingsWith("product"));
        if (c.oldSupport)
            root_.writeFile(oldSupportSettings, settingsWith("old-support"));
        if (c.oldBundle)
            root_.writeFile(oldBundleSettings, settingsWith("old-bundle"));
        mac::Journal::clear();
        ASSERT_TRUE(runInstaller());
        EXPECT_FALSE(layout_.exists(kTempFolder));
        if (c.password) {
            // The installed file holds nothing but the password, so DefaultMode and ModelName must
            // come from the update's settings. In the second row the password reads "old-support".
            EXPECT_EQ(settingsRootLine(), "<Settings DefaultMode=\"Rurarud\" AdminPassword=\"" +
                                              std::string(c.password) + "\" ModelName=\"Vd52\">");
            EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
        } else {
            // The updater needs an installed product: nothing is installed, the temporary copy is gone.
            EXPECT_FALSE(layout_.exists(kInstalledSettings));
            EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
            EXPECT_EQ(indexOf(helperToolRuns(), "/bin/launchctl"), -1);
            // The logged failure names the last place tried, the previous generation's bundle.
            EXPECT_TRUE(log_->contains("Failed to load settings file at " + oldBundleSettings));
        }
    }
}

// When the new bundle cannot be put in place, the user must still have the product that was there.
// So both the old bundle and the previous generation stay, while the steps that do not depend on
// the copy go on.
TEST_F(UpdateBackgroundThreadTest, AFailedBundleCopyKeepsTheOldBundleAndThePreviousGeneration) {
    layout_.oldBrandProduct();
    // A link that leads out of the platform root: the copy refuses it.
    fs::create_symlink("../../../../../../../../../../../../etc", root_.host(kUpdateBundle + "/Contents/Escape"));
    ASSERT_TRUE(runInstaller());

    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_TRUE(layout_.exists(kProductBundle + "/Contents/Resources/OldOnly"));
    EXPECT_TRUE(layout_.exists(kOldBrandBundle + "/Contents/Info.plist"));
    EXPECT_TRUE(layout_.exists(kOldBrandSupport + "/Cache/Other"));
    EXPECT_TRUE(layout_.leftovers("/Applications").empty());
    EXPECT_TRUE(log_->contains("Failed to copy file from " + kUpdateBundle + " to " + kProductBundle));
    EXPECT_TRUE(log_->contains("Kept the previous application at " + kOldBrandBundle));
    // The steps after the failed copy still ran: the legal notices, and the job is loaded again.
    EXPECT_EQ(root_.readFile(kLegalNotices + "/vd52.license.notice.pdf"), "notice");
    const auto runs = helperToolRuns();
    EXPECT_GE(indexOf(runs, "/bin/launchctl remove"), 0);
    // The load must follow the copy even when the copy failed. A missing load is -1, which is
    // greater than no index, and fails here.
    EXPECT_GT(indexOf(runs, "/bin/launchctl load -w"), indexOf(runs, "copy " + kUpdateBundle));
    EXPECT_TRUE(uninstallerJob()["Loaded"].asBool());
}

TEST_F(UpdateBackgroundThreadTest, ThePreviousGenerationGoesOnlyWhenItWasThere) {
    // The order of the rounds matters: the first removes the previous generation, so the second
    // runs without it, on the product that the first one installed.
    for (bool oldBrand : {true, false}) {
        SCOPED_TRACE(oldBrand ? "previous generation installed" : "none");
        if (oldBrand)
            layout_.oldBrandProduct();
        root_.writeFile("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Kept", "kept");
        mac::Journal::clear();
        // A log for this round: the first round's deletion line must not be found in the second.
        UpdaterLog log;
        ASSERT_TRUE(runInstaller());
        EXPECT_FALSE(layout_.exists(kOldBrandBundle));
        EXPECT_FALSE(layout_.exists(kOldBrandSupport));
        EXPECT_EQ(log.contains("Delete old .app at: " + kOldBrandBundle), oldBrand);
        // The current product's folder and its new bundle stay.
        EXPECT_TRUE(layout_.exists("/Library/Application Support/Tarvolk/Tarvolk Rurarud/Kept"));
        EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
        const auto removals = helperRemovals();
        // The equality checks both ways: with a previous generation some removal must name it,
        // without one none may.
        EXPECT_EQ(std::any_of(removals.begin(), removals.end(),
                              [](const std::string& path) { return path.find("Zorva") != std::string::npos; }),
                  oldBrand);
    }
}

TEST_F(UpdateBackgroundThreadTest, MovesAndCopiesReplaceTheirDestinationWithoutDeletingItFirst) {
    // The thread is not started here; its file methods are called directly.
    auto thread = std::make_shared<UpdateBackgroundThread>();
    const std::string folder = "/private/tmp/moves";
    root_.writeFile(folder + "/from.txt", "new");
    root_.writeFile(folder + "/to.txt", "old");
    root_.writeFile(folder + "/fromFolder/inside", "new inside");
    root_.writeFile(folder + "/toFolder/oldInside", "old inside");

    // The rows build on each other and must stay in this order: to.txt holds "new" from the first
    // when the third copies it, and the fourth copies the folder that the second moved into place.
    // For a folder, checked is a file within it.
    const struct {
        const char* name;
        bool copy;
        std::string from, to, checked, expected;
    } cases[] = {
        {"file moved over a file", false, folder + "/from.txt", folder + "/to.txt", folder + "/to.txt", "new"},
        {"folder moved over a folder", false, folder + "/fromFolder", folder + "/toFolder", folder + "/toFolder/inside",
         "new inside"},
        {"file copied into a missing folder", true, folder + "/to.txt", folder + "/made/copy.txt",
         folder + "/made/copy.txt", "new"},
        {"folder copied over a folder", true, folder + "/toFolder", folder + "/made", folder + "/made/inside",
         "new inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        EXPECT_TRUE(c.copy ? thread->copyFile(c.from, c.to) : thread->moveFile(c.from, c.to));
        EXPECT_EQ(root_.readFile(c.checked), c.expected);
        EXPECT_EQ(layout_.mode(c.checked), 0755u);
        EXPECT_TRUE(layout_.leftovers(folder).empty());
        // Only what was set aside is removed, once the new item stands in its place.
        for (const std::string& removed : helperRemovals())
            EXPECT_NE(removed, c.to);
        // A copy leaves its source and a move does not, so the source must exist exactly when the
        // row is a copy.
        EXPECT_EQ(c.copy, layout_.exists(c.from));
    }
    // The destination folders were replaced, not merged: oldInside went with the second row, and
    // copy.txt, made by the third, with the fourth.
    EXPECT_FALSE(layout_.exists(folder + "/toFolder/oldInside"));
    EXPECT_FALSE(layout_.exists(folder + "/made/copy.txt"));

    // A failed move or copy leaves the destination as it was.
    root_.writeFile(folder + "/kept.txt", "kept");
    EXPECT_FALSE(thread->moveFile(folder + "/missing", folder + "/kept.txt"));
    EXPECT_FALSE(thread->copyFile(folder + "/missing", folder + "/kept.txt"));
    EXPECT_EQ(root_.readFile(folder + "/kept.txt"), "kept");
    EXPECT_TRUE(log_->contains("Failed to move file from " + folder + "/missing to " + folder + "/kept.txt"));
    EXPECT_TRUE(log_->contains("Failed to copy file from " + folder + "/missing to " + folder + "/kept.txt"));
    EXPECT_TRUE(layout_.leftovers(folder).empty());

    // Deleting: nothing there is done at once; an item is removed through the helper.
    mac::Journal::clear();
    EXPECT_TRUE(thread->deletePath(folder + "/missing"));
    EXPECT_TRUE(helperRemovals().empty());
    EXPECT_TRUE(thread->deletePath(folder + "/kept.txt"));
    EXPECT_EQ(helperRemovals(), std::vector<std::string>{folder + "/kept.txt"});
    EXPECT_TRUE(log_->contains("Deleting file at " + folder + "/kept.txt"));
}

TEST_F(UpdateBackgroundThreadTest, UninstallerJobCommandsLogTheirFailures) {
    auto thread = std::make_shared<UpdateBackgroundThread>();
    EXPECT_TRUE(thread->disableUninstallDaemon());
    EXPECT_FALSE(uninstallerJob().isDictionary());
    // The job is gone after the first call, and removing it again is reported as a failure.
    EXPECT_FALSE(thread->disableUninstallDaemon());
    EXPECT_TRUE(log_->contains("disableUninstallDaemon : launchCtlWithArgs task failed!"));
    EXPECT_TRUE(thread->enableUninstallDaemon());
    EXPECT_TRUE(uninstallerJob()["Loaded"].asBool());
    // Removal goes by the job's label and needs no plist, so it still succeeds; loading is given
    // the plist's path and fails without the file.
    fs::remove(root_.host(kUninstallerPlist));
    EXPECT_TRUE(thread->disableUninstallDaemon());
    EXPECT_FALSE(thread->enableUninstallDaemon());
    EXPECT_TRUE(log_->contains("enableUninstallDaemon : launchCtlWithArgs task failed!"));
}

} // namespace
} // namespace updatertest
