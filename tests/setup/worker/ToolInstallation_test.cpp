// Installing the product after a successful run: a fresh install from the package or as a copy of the
// running bundle, the failures that leave nothing behind (or put back what was installed before), the
// replacement decided by serial number and version or by the user, and the settings merge, with the
// helper's and the user's tools in virtual time.

#include "setup/worker/ToolInstallation.h"

#include "WorkerWorld.h"
#include "mac/ClosedCopy.h"
#include "mac/Journal.h"
#include "platform/setup/InstallLocations.h"
#include "services/HSMetrics.h"
#include "support/WrittenItems.h"
#include "world/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace workertest;
namespace fs = std::filesystem;

// These paths are written as the product sees them; the helpers below map them into the temporary
// root.
const std::string kBundle = "/Applications/Tarvolk Rurarud.app";
const std::string kCacheSettings = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
// The Windows program has this name in the cache whether the media call it "Setup.exe" or
// "Rurarud.exe".
const std::string kCacheProgram = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe";
const std::string kDocs = "/Library/Documentation/Applications/Tarvolk Rurarud/Legal/licence.txt";

std::string infoPlist(const std::string& shortVersion, const std::string& version, const std::string& marker) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleShortVersionString</key><string>" +
           shortVersion + "</string><key>CFBundleVersion</key><string>" + version +
           "</string><key>Marker</key><string>" + marker + "</string></dict></plist>\n";
}

// The passwords are derived from the network name, so "HomeNet" gives "HomeNet-key". A test can
// thus tell from one word whose settings a file holds, and search the log for the password. The
// values go into the markup as they are, so callers must pass text that needs no escaping.
std::string settingsFile(const std::string& serial, const std::string& ssid) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings SerialNumber=\"" + serial + "\" WirelessSSID=\"" +
           ssid + "\" WirelessPassword=\"" + ssid + "-key\" AdminPassword=\"" + ssid + "-admin\"></Settings>\n";
}

// The "install" step calls the real install() and keeps its result in outcome_. Tests lay down the
// media and any earlier product, then call freshRun() and run(), and at the end look at the files,
// the pages shown and the log.
class ToolInstallation : public WorkerWorld {
protected:
    // The code starts at -1, so a step that was never reached isn't taken for success. The mode is
    // noted inside the step, right after install() returns, and shows that the run's own settings
    // keep their mode.
    struct Outcome {
        VazavevAduroroErrorCode code = -1;
        std::optional<std::string> settingsMode;
    };

    // Extends the standard tools instead of replacing them, since the run still needs the others.
    mac::Value world() override {
        mac::Value w = WorkerWorld::world();
        mac::Value tools = w["Tools"];
        tools.set("/usr/bin/unzip", "sim/helper/sim-unzip");
        w.set("Tools", tools);
        return w;
    }

    // The base class comes first, because it makes the root that the files go into. An ASSERT that
    // fails there leaves only the base's SetUp(), so the failure has to be asked for here before
    // root_ is used.
    void SetUp() override {
        WorkerWorld::SetUp();
        if (HasFatalFailure())
            return;
        // The run's own settings: its router has the serial number kRouterSerial, against which
        // the replacement test sets the installed tool's serial.
        root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(), settingsFile(kRouterSerial, "HomeNet"));
        root_->writeFile(std::string(kMedia) + "/Setup.exe", "windows program");
        root_->writeFile(std::string(kMedia) + "/Legal/licence.txt", "licence");
        fs::create_directories(root_->host("/Applications"));
        // Done after the files are written, so that settings and preferences held from an earlier
        // test aren't used in place of them.
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        // Captures the fixture and not a worker, so the one registration serves every worker that
        // freshRun() makes.
        steps_->on("install", [this](Worker& w) {
            outcome_.code = install(w);
            if (auto settings = w.settings())
                outcome_.settingsMode = settings->mode();
            return outcome_.code;
        });
    }

    // Call it after the case's files are in place and before run(). It clears the last outcome as
    // well, so a run that fails early can't show the result of the case before.
    void freshRun() {
        outcome_ = {};
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    // Besides a completed run, it requires that no page asked a question without a scripted
    // answer. A test that passes no answers therefore also proves that the user wasn't asked.
    void run(std::vector<PageAnswer> answers = {}) {
        harness_->setScript(std::move(answers));
        ASSERT_TRUE(harness_->run());
        EXPECT_TRUE(harness_->unexpectedQuestions().empty());
    }

    // The package beside the running bundle.
    void writePackage(const std::string& marker, bool withInfo = true) {
        // Names ending in "/" are folders and have no content. The package brings its own
        // "Lantrove" program, so that a test can see it give way to the running bundle's
        // executables. Without Info.plist the archive unpacks but doesn't count as an application
        // bundle.
        mac::Value entries = mac::Value::dictionary({{"Contents/", ""},
                                                     {"Contents/MacOS/", ""},
                                                     {"Contents/MacOS/Lantrove", "packaged tool"},
                                                     {"Contents/Resources/", ""},
                                                     {"Contents/Resources/readme.txt", marker}});
        if (withInfo)
            entries.set("Contents/Info.plist", infoPlist("1.0", "0.0", marker));
        root_->writeFile(std::string(kMedia) + "/Setup.app.zip", sim::makeStoredZip(entries));
    }

    // An installed product: its bundle (version, marker) and its Cache folder's settings.
    void writeInstalled(const std::string& shortVersion, const std::string& version, const std::string& serial) {
        // Each file gets a text that no new install writes, so reading it back later tells whether
        // the old product is still there.
        root_->writeFile(kBundle + "/Contents/Info.plist", infoPlist(shortVersion, version, "installed before"));
        root_->writeFile(kBundle + "/Contents/MacOS/Lantrove", "installed tool");
        root_->writeFile(kCacheSettings, settingsFile(serial, "InstalledNet"));
        root_->writeFile(kCacheProgram, "installed windows program");
    }

    // No product installed and no package on the media.
    void uninstall() {
        // "/Applications" is made again as an empty folder, because the install needs a place to
        // put the bundle. The package is deleted too, so call this before writePackage() and not
        // after it.
        fs::remove_all(root_->host("/Applications"));
        fs::create_directories(root_->host("/Applications"));
        fs::remove_all(root_->host("/Library/Application Support/Tarvolk"));
        fs::remove(root_->host(std::string(kMedia) + "/Setup.app.zip"));
    }

    bool exists(const std::string& path) const { return fs::exists(root_->host(path)); }
    // A missing file reads as an empty string, so a comparison fails with a clear message instead
    // of the read failing.
    std::string read(const std::string& path) const { return exists(path) ? root_->readFile(path) : std::string(); }
    // The mask keeps the special bits as well as the permissions, so equality with 0755 also means
    // no set-user or sticky bit.
    fs::perms mode(const std::string& path) const {
        return fs::status(root_->host(path)).permissions() & fs::perms::mask;
    }
    // The shared copy is dropped first, so that the answer comes from what the run stored and not
    // from an object made earlier.
    bool installedPreference() {
        HSStoredPreferences::resetSharedPreferences();
        return HSStoredPreferences::storedPreferences()->isInstalled();
    }

    Outcome outcome_;
};

TEST_F(ToolInstallation, AFreshInstallFromThePackageOrAsACopyOfTheRunningBundle) {
    struct Case {
        const char* name;
        bool package;
        // This case deletes "Setup.exe" and nothing in the loop puts it back, so it has to stay
        // the last row.
        bool windowsFallback; // only "Rurarud.exe" on the media
    } cases[] = {
        {"no package: the running bundle is copied", false, false},
        {"the package, with the running bundle's executables", true, false},
        {"the Windows program under its other name", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uninstall();
        if (c.package)
            writePackage("from the package");
        if (c.windowsFallback) {
            fs::remove(root_->host(std::string(kMedia) + "/Setup.exe"));
            root_->writeFile(std::string(kMedia) + "/Rurarud.exe", "windows program");
        }
        freshRun();
        run();
        EXPECT_EQ(outcome_.code, 0);
        EXPECT_EQ(harness_->count(kHSCInstallStarted), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallSucceeded), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallFailed), 0u);
        // With nothing installed there is nothing to overwrite, so the question must not appear.
        EXPECT_EQ(harness_->count(kHSCOverwriteInstall), 0u);

        // The bundle: the package's resources with the running bundle's executables, or the copy.
        ASSERT_TRUE(exists(kBundle + "/Contents/Info.plist"));
        // The executable comes from the running bundle in all cases. The package's "Lantrove" must
        // be gone even when the package supplied the rest.
        EXPECT_TRUE(exists(kBundle + "/Contents/MacOS/DeruDediza"));
        EXPECT_EQ(exists(kBundle + "/Contents/MacOS/Lantrove"), false);
        // Compares two truths, so one line covers both ways: the marker must be there with a
        // package and must not be there without one.
        EXPECT_EQ(read(kBundle + "/Contents/Resources/readme.txt") == "from the package", c.package);
        EXPECT_EQ(mode(kBundle), fs::perms(0755));
        // The folder used for unpacking must not outlive a successful install.
        EXPECT_FALSE(exists(GetUnpackingBundlePath()));

        EXPECT_EQ(read(kDocs), "licence");
        EXPECT_EQ(read(kCacheProgram), "windows program");
        EXPECT_EQ(mode(kCacheProgram), fs::perms(0755));
        // The installed tool's settings: the run's values in mode "Tool", readable by their owner alone.
        const std::string installed = read(kCacheSettings);
        EXPECT_NE(installed.find("HomeNet"), std::string::npos);
        EXPECT_NE(installed.find("\"Tool\""), std::string::npos);
        EXPECT_EQ(mode(kCacheSettings), fs::perms(0600));
        // The file on disk says "Tool" while the run's own settings still say "Rurarud": writing
        // the installed copy mustn't change the settings the worker goes on using.
        EXPECT_EQ(outcome_.settingsMode, std::optional<std::string>("Rurarud"));
        EXPECT_EQ(HSSettings::installedToolSettings()->wirelessSSID(), std::optional<std::string>("HomeNet"));

        EXPECT_TRUE(installedPreference());
        mac::Value stamp;
        ASSERT_TRUE(HSMetrics::getStringValueForKey("mx3", HSMetrics::kLantrove, &stamp));
        // The stamp's value depends on the clock, so only its length of 19 characters is compared.
        EXPECT_EQ(stamp.asString().size(), std::string("2026-12-14T18:00:00").size());
        EXPECT_EQ(logText().find("HomeNet-key"), std::string::npos);
    }
}

// Whatever modes the set-up media give their files (open to everyone here), nothing the install makes or
// changes is writable by anyone but its owner: folders and programs 0755, the documentation's files 0644,
// the installed settings, which hold passwords, 0600.
TEST_F(ToolInstallation, NothingItInstallsIsWritableByItsGroupOrOthers) {
    // Held for the whole test, so that the expected modes don't hang on the umask of whoever runs
    // it.
    const testsupport::ScopedUmask usualMask;
    const std::string docs = "/Library/Documentation/Applications/Tarvolk Rurarud/Legal";
    const std::string cache = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache";
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "from the package" : "a copy of the running bundle");
        uninstall();
        if (package)
            writePackage("from the package");
        // Comes after writePackage(), so that the archive is opened up too. The record of existing
        // items is taken next and must precede the run, because written() is judged against it.
        testsupport::OpenToEveryone(root_->host(kMedia));
        const testsupport::WrittenItems items(root_->host("/"));
        freshRun();
        // At every step of the install's own copies, nothing in the cache or the bundle is open to others.
        std::vector<std::string> reachable;
        int steps = 0;
        // Looks at the trees in the middle of the install, since correct modes at the end wouldn't
        // show a moment when a file was open. The mask 022 stands for writing by group and others;
        // reading is allowed. Findings are collected here and checked after the run.
        mac::setCopyStepObserverForTesting([&](int, const std::string&) {
            ++steps;
            for (const std::string& top : {cache, kBundle})
                for (const std::string& item : testsupport::ReachableByOthers(root_->host(top), 022))
                    reachable.push_back(top + "/" + item);
        });
        run();
        // The observer refers to variables of this loop pass, so it is removed before the ASSERT
        // below can leave the test. An ASSERT failing inside run() returns from run() alone, so
        // this line is still reached.
        mac::setCopyStepObserverForTesting({});
        ASSERT_EQ(outcome_.code, 0);
        // If the observer had never been called, the empty list below would prove nothing.
        EXPECT_GT(steps, 0);
        EXPECT_EQ(reachable, std::vector<std::string>{});

        const std::vector<std::string> written = items.written();
        // The list of written items holds paths relative to the root, so the leading "/" is cut
        // off before the search. Finding these four shows that the check for open items covered
        // the real install.
        for (const std::string& item : {kBundle + "/Contents/MacOS/DeruDediza", docs + "/licence.txt",
                                        cache + "/Rurarud.exe", cache + "/Settings/Settings.xml"})
            EXPECT_NE(std::find(written.begin(), written.end(), item.substr(1)), written.end()) << item;
        EXPECT_EQ(items.openToOthers(), std::vector<std::string>{});

        // Files in the bundle get 0755 like programs, Info.plist included, while a documentation
        // file gets 0644. The settings are the strictest, with no access for group or others.
        const struct {
            std::string path;
            unsigned mode;
        } modes[] = {
            {kBundle, 0755},
            {kBundle + "/Contents", 0755},
            {kBundle + "/Contents/MacOS", 0755},
            {kBundle + "/Contents/MacOS/DeruDediza", 0755},
            {kBundle + "/Contents/Info.plist", 0755},
            {docs, 0755},
            {docs + "/licence.txt", 0644},
            {cache, 0755},
            {cache + "/Rurarud.exe", 0755},
            {cache + "/Settings", 0755},
            {cache + "/Settings/Settings.xml", 0600},
        };
        for (const auto& m : modes)
            EXPECT_EQ(mode(m.path), fs::perms(m.mode)) << m.path;
    }
}

TEST_F(ToolInstallation, AFailedInstallLeavesNeitherBundleNorCacheFolder) {
    // The three rows fail at different places: while unpacking, on looking at what was unpacked,
    // and on copying the Windows program. The last has no package, so there the bundle is a copy
    // of the running one.
    struct Case {
        const char* name;
        const char* package; // "" none, "broken" not a zip, "no-info" a zip without Info.plist
        bool windowsProgram;
        const char* logLine;
    } cases[] = {
        {"unzip refuses the package", "broken", true, "unzip could not unpack"},
        {"the package holds no bundle", "no-info", true, "holds no application bundle"},
        {"no Windows program", "", false, "Install failed to copy from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uninstall();
        if (std::string(c.package) == "broken")
            root_->writeFile(std::string(kMedia) + "/Setup.app.zip", "this is no archive");
        else if (std::string(c.package) == "no-info")
            writePackage("without info", false);
        // Removed in every case and written again only where wanted, so the state doesn't depend
        // on the row before.
        fs::remove(root_->host(std::string(kMedia) + "/Setup.exe"));
        if (c.windowsProgram)
            root_->writeFile(std::string(kMedia) + "/Setup.exe", "windows program");
        freshRun();
        run();
        EXPECT_EQ(outcome_.code, kVAErrorInstallToolFailed);
        EXPECT_EQ(harness_->count(kHSCInstallFailed), 1u);
        EXPECT_EQ(harness_->count(kHSCInstallSucceeded), 0u);
        // The code returned by the step must also arrive as the worker's last error, which is how
        // the rest of the run learns of the failure.
        ASSERT_TRUE(worker_->lastError());
        EXPECT_EQ(worker_->lastError()->code(), kVAErrorInstallToolFailed);
        // The bundle, the unpacking folder and the cache folder must all be gone, whichever step
        // failed, and the product must not be recorded as installed.
        EXPECT_FALSE(exists(kBundle));
        EXPECT_FALSE(exists(GetUnpackingBundlePath()));
        EXPECT_FALSE(exists(GetCacheFolderPath()));
        EXPECT_FALSE(installedPreference());
        const std::string log = logText();
        EXPECT_NE(log.find(c.logLine), std::string::npos);
        EXPECT_NE(log.find("Install failed along the way"), std::string::npos);
    }
}

TEST_F(ToolInstallation, AnInstalledCopyIsReplacedOnlyWhenNewerOrWhenTheUserSaysSo) {
    struct Case {
        const char* name;
        std::string shortVersion, version; // the installed bundle's (the running one is 1.0.0.0)
        std::string serial;                // the installed tool's router
        std::vector<PageAnswer> answers;
        bool replaced;
        bool merged; // the installed settings took the run's values
        const char* logLine;
    } cases[] = {
        {"same router, older",
         "0.9",
         "1.0",
         kRouterSerial,
         {},
         true,
         true,
         "Installed version (0.9.1.0) is older than new version (1.0.0.0)."},
        {"same router, same version",
         "1.0",
         "0.0",
         kRouterSerial,
         {},
         false,
         true,
         "Installed version (1.0.0.0) is not older than new version (1.0.0.0)."},
        {"same router, newer",
         "2.0",
         "1.0",
         kRouterSerial,
         {},
         false,
         true,
         "Installed version (2.0.1.0) is not older than new version (1.0.0.0)."},
        {"another router, the user replaces it",
         "2.0",
         "1.0",
         "TVK99Z9999ZZ99Z",
         {PageAnswer::overwriteInstall(true)},
         true,
         true,
         "No previous install or user chose to overwrite"},
        {"another router, the user keeps it",
         "0.9",
         "1.0",
         "TVK99Z9999ZZ99Z",
         {PageAnswer::overwriteInstall(false)},
         false,
         false,
         "Serial number of device and installed tool did not match, won't overwrite Settings.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are removed and then laid down again by writeInstalled(), so that nothing a
        // previous row installed is mixed into this one.
        fs::remove_all(root_->host("/Applications"));
        fs::remove_all(root_->host("/Library/Application Support/Tarvolk"));
        writeInstalled(c.shortVersion, c.version, c.serial);
        freshRun();
        run(c.answers);
        // Keeping the installed copy is a success too, so the code is 0 in every row.
        EXPECT_EQ(outcome_.code, 0);
        // The number of scripted answers is also the expected number of questions: none for the
        // same router, one for another.
        EXPECT_EQ(harness_->count(kHSCOverwriteInstall), c.answers.size());
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        // The start and success pages belong to a real replacement. Merging settings into a kept
        // copy shows neither.
        EXPECT_EQ(harness_->count(kHSCInstallStarted), c.replaced ? 1u : 0u);
        EXPECT_EQ(harness_->count(kHSCInstallSucceeded), c.replaced ? 1u : 0u);
        EXPECT_EQ(read(kBundle + "/Contents/Info.plist").find("installed before") == std::string::npos, c.replaced);
        EXPECT_EQ(read(kCacheProgram), c.replaced ? "windows program" : "installed windows program");
        const std::string settings = read(kCacheSettings);
        // The two names exclude each other: a merged file has lost "InstalledNet", and a kept one
        // has gained nothing of "HomeNet".
        EXPECT_EQ(settings.find("HomeNet") != std::string::npos, c.merged);
        EXPECT_EQ(settings.find("InstalledNet") != std::string::npos, !c.merged);
        if (c.merged) {
            // Checked only after a merge, because otherwise the file is still the one written by
            // the test, with whatever mode that gave it.
            EXPECT_EQ(mode(kCacheSettings), fs::perms(0600));
        }
        EXPECT_EQ(HSSettings::installedToolSettings()->wirelessSSID(),
                  std::optional<std::string>(c.merged ? "HomeNet" : "InstalledNet"));
        // Neither a settings file in the product folder nor the set-aside folder may be left once
        // the install is over.
        EXPECT_FALSE(exists(std::string(kProductFolderPath) + "Settings.xml"));
        EXPECT_FALSE(exists(GetSetAsideFolderPath()));
        // The preference is set even when the old copy stays, since a product is installed either
        // way.
        EXPECT_TRUE(installedPreference());
        EXPECT_NE(logText().find(c.logLine), std::string::npos);
    }
}

TEST_F(ToolInstallation, AFailedReplacementPutsThePreviousInstallBack) {
    // An older copy for the same router is replaced without a question, so the run gets as far as
    // the copying, where the missing "Setup.exe" makes it fail.
    writeInstalled("0.9", "1.0", kRouterSerial);
    fs::remove(root_->host(std::string(kMedia) + "/Setup.exe"));
    freshRun();
    run();
    EXPECT_EQ(outcome_.code, kVAErrorInstallToolFailed);
    EXPECT_EQ(harness_->count(kHSCInstallFailed), 1u);
    // Bundle, executable, settings and Windows program are all checked, because the previous
    // install has to come back whole. "InstalledNet" also shows that the run's settings weren't
    // merged.
    EXPECT_NE(read(kBundle + "/Contents/Info.plist").find("installed before"), std::string::npos);
    EXPECT_EQ(read(kBundle + "/Contents/MacOS/Lantrove"), "installed tool");
    EXPECT_NE(read(kCacheSettings).find("InstalledNet"), std::string::npos);
    EXPECT_EQ(read(kCacheProgram), "installed windows program");
    EXPECT_FALSE(exists(GetSetAsideFolderPath()));
}

TEST_F(ToolInstallation, CancelAtTheOverwriteQuestionChangesNothing) {
    // The foreign serial number is what brings up the question that is then cancelled.
    writeInstalled("0.9", "1.0", "TVK99Z9999ZZ99Z");
    freshRun();
    run({PageAnswer::cancel(kHSCOverwriteInstall)});
    EXPECT_EQ(harness_->count(kHSCInstallStarted), 0u);
    EXPECT_NE(read(kBundle + "/Contents/Info.plist").find("installed before"), std::string::npos);
    EXPECT_NE(read(kCacheSettings).find("InstalledNet"), std::string::npos);
    // Differs from answering no, after which the preference is true: a cancel ends the install
    // before anything is recorded.
    EXPECT_FALSE(installedPreference());
}

} // namespace
