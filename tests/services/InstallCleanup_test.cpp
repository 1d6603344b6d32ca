// Which generation is installed, and the clean-up of earlier installs through the helper stand-in.

#include "services/InstallCleanup.h"

#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "platform/setup/InstallLocations.h"
#include "services/HSMetrics.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"
#include "support/HelperFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;

// The product paths and the old maker path end in a slash, so the tests append names such as
// "Temp/Settings.xml" directly. The removal checks compare whole strings, so a trailing slash
// matters there too.
const std::string kProduct = kProductFolderPath;
const std::string kMaker = kMakerFolderPath;
const std::string kOldProduct = kOldBrandProductFolderPath;
const std::string kOldMaker = kOldBrandMakerFolderPath;
const std::string kBundle = "/Applications/Tarvolk Rurarud.app";
const std::string kOldBundle = "/Applications/Zorva Rurarud.app";

// Gives the tests a temporary root for Mac paths and a connected helper. What the clean-up did is
// checked in two ways: by what is left on disk, and by the removal requests in the journal.
class InstallCleanupTest : public simhelper::SharedHelperFixture {
protected:
    // A fatal failure in the base SetUp() leaves only that function, so it is checked here before
    // the controller is connected to a helper that may not be there.
    void SetUp() override {
        HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        connectedController();
    }

    // symlink_status() does not follow links, so a link whose target is gone still counts as
    // existing.
    bool exists(const std::string& macPath) const { return fs::exists(fs::symlink_status(root_.host(macPath))); }
    void file(const std::string& macPath) const { root_.writeFile(macPath, "x"); }
    void folder(const std::string& macPath) const { fs::create_directories(root_.host(macPath)); }

    // The Mac paths the helper was asked to remove, in order.
    std::vector<std::string> removals() const {
        // The journal collects calls until it is cleared, so a test clears it just before the step
        // it wants to examine. Other helper commands are skipped, and the path is the first
        // argument of each RemovePath: call.
        std::vector<std::string> out;
        for (const auto& call : mac::Journal::entries("HelperCommand"))
            if (call["Selector"].asString() == "RemovePath:")
                out.push_back(call["Arguments"].at(0).asString());
        return out;
    }
};

TEST_F(InstallCleanupTest, AFolderIsEmptyWhenItHoldsNothingOrOnlyAFinderFile) {
    // Only a regular file named exactly .DS_Store, directly inside the folder, is overlooked. A
    // folder of that name, the same file one level down, or an empty sub-folder each make the
    // folder count as filled.
    const struct {
        const char* name;
        std::function<void(const std::string&)> fill;
        bool empty;
    } cases[] = {
        {"nothing", [](const std::string&) {}, true},
        {"only .DS_Store", [this](const std::string& f) { file(f + "/.DS_Store"); }, true},
        {".DS_Store and a file",
         [this](const std::string& f) {
             file(f + "/.DS_Store");
             file(f + "/Settings.xml");
         },
         false},
        {"one empty sub-folder", [this](const std::string& f) { folder(f + "/Cache"); }, false},
        {".DS_Store only below a sub-folder", [this](const std::string& f) { file(f + "/Cache/.DS_Store"); }, false},
        {"a folder named .DS_Store", [this](const std::string& f) { folder(f + "/.DS_Store"); }, false},
        {"one other file", [this](const std::string& f) { file(f + "/DS_Store"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole maker folder is cleared, so that neither contents nor leftovers of the
        // previous case influence the next one.
        fs::remove_all(root_.host("/Library/Application Support/Tarvolk"));
        folder(kProduct);
        c.fill(kProduct);
        EXPECT_EQ(IsFolderEmpty(kProduct), c.empty);
        RemoveFolderIfEmpty(kProduct);
        // RemoveFolderIfEmpty() must agree with IsFolderEmpty(): a folder holding just .DS_Store
        // is deleted together with that file, all others stay.
        EXPECT_EQ(exists(kProduct), !c.empty);
    }
    // A missing path and a plain file are both "not empty", so false does not prove that the
    // folder exists.
    EXPECT_FALSE(IsFolderEmpty("/Library/Application Support/None"));
    file("/private/tmp/plain");
    EXPECT_FALSE(IsFolderEmpty("/private/tmp/plain"));
}

TEST_F(InstallCleanupTest, EachCleanupSetRemovesExactlyItsPaths) {
    // The first three functions ask for nothing because every folder they look at is filled.
    // CleanupTempFolder() empties Temp and then removes it, but stops there, as Cache and the
    // plist still occupy the product folder. The two RemoveApplicationSupportFolder variants take
    // the product folder whatever it holds, then the maker folder that this leaves empty.
    const struct {
        const char* name;
        void (*run)();
        std::vector<std::string> removed; // asked of the helper, in order
    } cases[] = {
        {"RemoveEmptyProductFolders", RemoveEmptyProductFolders, {}},
        {"RemoveEmptyOldBrandFolders", RemoveEmptyOldBrandFolders, {}},
        {"RemoveEmptyTempFolders", RemoveEmptyTempFolders, {}},
        {"CleanupTempFolder", CleanupTempFolder, {kProduct + "Temp/Settings.xml", kProduct + "Temp/"}},
        {"RemoveCacheFolder", RemoveCacheFolder, {kProduct + "Cache/"}},
        {"RemoveOldBrandCacheFolder", RemoveOldBrandCacheFolder, {kOldProduct + "Cache"}},
        {"RemoveApplicationSupportFolder", RemoveApplicationSupportFolder, {kProduct, kMaker}},
        {"RemoveOldBrandApplicationSupportFolder", RemoveOldBrandApplicationSupportFolder, {kOldProduct, kOldMaker}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are rebuilt for every case, because the functions really delete and a later
        // one would otherwise find its folders gone.
        fs::remove_all(root_.host("/Library/Application Support/Tarvolk"));
        fs::remove_all(root_.host("/Library/Application Support/Zorva Systems"));
        // Every folder a set looks at, each holding something the sets never remove unless asked.
        file(kProduct + "Temp/Settings.xml");
        file(kProduct + "Cache/firmware.bin");
        file(kProduct + "com.tarvolk.didezez.plist");
        file(kOldProduct + "Cache/old.bin");
        file(kOldProduct + "old.plist");
        mac::Journal::clear();
        c.run();
        // Compared as a list, so order counts: contents before their folder, product before maker.
        EXPECT_EQ(removals(), c.removed);
    }

    // With nothing else in them, the folders above go too, innermost first.
    fs::remove_all(root_.host("/Library/Application Support/Tarvolk"));
    file(kProduct + "Temp/Settings.xml");
    // This file does not stop the climb: once Temp is gone the product folder counts as empty,
    // which in turn empties the maker folder, giving four requests in all.
    file(kProduct + ".DS_Store");
    mac::Journal::clear();
    testsupport::AppLog log;
    CleanupTempFolder();
    EXPECT_EQ(removals(),
              (std::vector<std::string>{kProduct + "Temp/Settings.xml", kProduct + "Temp/", kProduct, kMaker}));
    EXPECT_FALSE(exists(kMaker));
    EXPECT_TRUE(log.contains("Removing files at " + kProduct + "Temp/Settings.xml"));
    EXPECT_TRUE(log.contains("Cleaning up " + kProduct + "Temp/ because it's empty"));

    // Nothing there: nothing asked, nothing logged.
    mac::Journal::clear();
    RemoveApplicationSupportFolder();
    RemoveOldBrandCacheFolder();
    EXPECT_TRUE(removals().empty());
}

TEST_F(InstallCleanupTest, TheInstalledGenerationIsTheCurrentProductsWhenBothAreThere) {
    EXPECT_FALSE(IsAnyApplicationInstalled());
    EXPECT_EQ(GetInstalledApplicationPath(), std::nullopt);
    // The old bundle is created first and alone, so its path is returned. Adding the current
    // bundle then changes the answer, which shows that the current one takes precedence.
    folder(kOldBundle);
    EXPECT_TRUE(IsOldBrandApplicationInstalled());
    EXPECT_FALSE(IsApplicationInstalled());
    EXPECT_EQ(GetInstalledApplicationPath(), kOldBundle);
    folder(kBundle);
    EXPECT_EQ(GetInstalledApplicationPath(), kBundle);
    EXPECT_TRUE(IsAnyApplicationInstalled());

    EXPECT_FALSE(IsRunningInstalledApplication());
    // The first path differs from the installed one only in the case of "applications" and is not
    // accepted: the comparison is case-sensitive.
    for (const std::string& running : {std::string("/applications/Tarvolk Rurarud.app"), kBundle}) {
        mac::Bundle::setMainBundlePath(running);
        EXPECT_EQ(IsRunningInstalledApplication(), running == kBundle) << running;
    }
    mac::Bundle::setMainBundlePath("");
}

TEST_F(InstallCleanupTest, DeletingTheOldApplicationPrefersThePreviousGeneration) {
    folder(kBundle + "/Contents/MacOS");
    folder(kOldBundle + "/Contents/MacOS");
    file(kProduct + "Temp/Settings.xml");
    file(kOldProduct + "Cache/old.bin");
    // A file of something else under the old maker folder, which must keep that folder alive after
    // the product folder is removed.
    file(kOldMaker + "other/readme.txt");
    testsupport::AppLog log;
    mac::Journal::clear();
    DeleteOldApplication();
    EXPECT_FALSE(exists(kOldBundle));
    EXPECT_TRUE(exists(kBundle));
    EXPECT_TRUE(log.contains("Delete old .app at: " + kOldBundle));
    // One request covers the old product folder with its Cache. The old bundle is gone as well but
    // does not appear here, so it was not removed through RemovePath:.
    EXPECT_EQ(removals(), std::vector<std::string>{kOldProduct});
    EXPECT_TRUE(exists(kOldMaker + "other/readme.txt"));
    EXPECT_TRUE(exists(kProduct + "Temp/Settings.xml"));
}

TEST_F(InstallCleanupTest, DeletingTheCurrentApplicationKeepsThisRunsPreferencesAndMetrics) {
    // Only the current bundle exists this time, so DeleteOldApplication() falls through to it.
    folder(kBundle + "/Contents/MacOS");
    const std::string preferences = HSStoredPreferences::preferencesFilePath();
    const std::string metrics = HSMetrics::metricsFilePath();
    root_.writeFile(preferences, "prefs");
    root_.writeFile(metrics, "metrics");
    file(kProduct + "Temp/Settings.xml");
    file(kProduct + "Cache/firmware.bin");
    file(kProduct + "old-log.txt");
    mac::Journal::clear();
    DeleteOldApplication();
    EXPECT_FALSE(exists(kBundle));
    EXPECT_EQ(root_.readFile(preferences), "prefs");
    EXPECT_EQ(root_.readFile(metrics), "metrics");
    // Directory iteration has no defined order, so names are gathered in a set. Both kept files
    // lie directly in the product folder.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(root_.host(kProduct)))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{mac::lastPathComponent(preferences), mac::lastPathComponent(metrics)}));
    const auto removed = removals();
    // The product folder is cleared entry by entry, since removing it whole would take the two
    // kept files too. The requests therefore name each entry without a trailing slash, and neither
    // the product nor the maker folder is among them.
    EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
              (std::set<std::string>{kProduct + "Cache", kProduct + "Temp", kProduct + "old-log.txt"}));

    // Without the two files the whole product folder goes, and the maker folder with it.
    folder(kBundle);
    fs::remove(root_.host(preferences));
    fs::remove(root_.host(metrics));
    DeleteOldApplication();
    EXPECT_FALSE(exists(kMaker));

    // No bundle at all: nothing happens.
    file(kProduct + "Temp/Settings.xml");
    mac::Journal::clear();
    DeleteOldApplication();
    EXPECT_TRUE(removals().empty());
    EXPECT_TRUE(exists(kProduct + "Temp/Settings.xml"));
}

} // namespace
