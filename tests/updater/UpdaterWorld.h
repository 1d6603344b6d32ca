#pragma once
// A laid-out Mac for the updater: an installed product (bundle with its management tool, installed
// settings, the uninstaller job loaded), a downloaded update in the product's Update folder whose
// application is the running bundle, the helper's stand-ins and virtual time. The application log is
// opened as the updater's.
#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/FileManager.h"
#include "mac/Host.h"
#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/Workspace.h"
#include "mac/WorldState.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/InstallLocations.h"
#include "platform/setup/Versioning.h"
#include "services/BackgroundThread.h"
#include "services/HSStoredPreferences.h"
#include "setup/update/UpdateWorld.h"
#include "support/HelperFixture.h"
#include "updater/UpdateBackgroundThread.h"
#include "updater/UpdaterBuild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace updatertest {

namespace fs = std::filesystem;

// The world with one screen of the given size: the private display's, so a centred window is wholly on it.
inline mac::Value withOneScreen(mac::Value world, int width, int height) {
    mac::Value host = world["Host"];
    host.set("Screens", mac::Value::array(
                            {mac::Value::dictionary({{"Width", mac::Value(width)}, {"Height", mac::Value(height)}})}));
    world.set("Host", host);
    return world;
}

inline const std::string kProductBundle = "/Applications/Tarvolk Rurarud.app";
inline const std::string kInstalledTool = kProductBundle + "/Contents/MacOS/Lantrove";
inline const std::string kUpdateRoot = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Update";
inline const std::string kUpdateBundle = kUpdateRoot + "/Rurarud.app";
inline const std::string kInstalledSettings =
    "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Settings/Settings.xml";
inline const std::string kCachedWindowsProgram =
    "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Cache/Rurarud.exe";
inline const std::string kTempFolder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp";
inline const std::string kLegalNotices = "/Library/Documentation/Applications/Tarvolk Rurarud/Legal";
inline const std::string kOldBrandBundle = "/Applications/Zorva Rurarud.app";
inline const std::string kOldBrandSupport = "/Library/Application Support/Zorva Systems/Zorva Rurarud";
inline const std::string kUninstallerPlist = "/Library/LaunchDaemons/com.tarvolk.tarvolkrurarud.uninstaller.plist";
inline constexpr const char* kEulaHash = "eula-2014-03";

inline const std::string kInstalledSettingsText =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<Settings ModelName=\"Vd52\" AdminPassword=\"installed-admin\" "
    "WirelessSSID=\"HomeNet\" SerialNumber=\"S-100\"/>\r\n";
inline const std::string kUpdateSettingsText = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<Settings "
                                               "DefaultMode=\"Rurarud\" AdminPassword=\"factory\" ModelName=\"Vd52\">"
                                               "<Note/></Settings>\r\n";

// The application log of the updater, opened afresh at Verbose.
class UpdaterLog {
public:
    UpdaterLog() { InitUpdaterLogging(kTeskLogVerbose); }
    static std::string path() {
        return TeskLogDirectory("Tarvolk", "Tarvolk Rurarud") + "/tarvolk.tarvolkrurarud.updater.log";
    }
    std::string text() const {
        std::ifstream in(mac::PlatformRoot::map(path()), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
};

// The tools run through the helper and the copies it made, in order, as "tool arguments..." and "copy source
// destination mode" (" failed" appended on failure).
inline std::vector<std::string> helperToolRuns() {
    std::vector<std::string> out;
    for (const auto& call : mac::Journal::entries("HelperCommand")) {
        const std::string selector = call["Selector"].asString();
        std::string line;
        if (selector.rfind("LaunchElevatedTask:", 0) == 0) {
            line = call["Arguments"].at(0).asString();
            for (const auto& argument : call["Arguments"].at(2).arrayValue())
                line += " " + argument.asString();
        } else if (selector.rfind("CopyPathFrom:", 0) == 0) {
            line = "copy " + call["Arguments"].at(0).asString() + " " + call["Arguments"].at(1).asString() + " " +
                   std::to_string(call["Arguments"].at(3).asInteger());
        } else {
            continue;
        }
        out.push_back(line + (call["Result"].asBool() ? "" : " failed"));
    }
    return out;
}

// The paths the helper was asked to remove, in order.
inline std::vector<std::string> helperRemovals() {
    std::vector<std::string> out;
    for (const auto& call : mac::Journal::entries("HelperCommand"))
        if (call["Selector"].asString() == "RemovePath:")
            out.push_back(call["Arguments"].at(0).asString());
    return out;
}

inline std::vector<std::string> launchedApplications() {
    std::vector<std::string> out;
    for (const auto& launch : mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind))
        out.push_back(launch["Path"].asString());
    return out;
}

// Serving the main loop and running a thread to its callback, as the update services' tests do.
using updatetest::runToCompletion;
using updatetest::serveUntil;

// The pieces of the updater's world, for any fixture that owns a root.
class UpdaterLayout {
public:
    explicit UpdaterLayout(testsupport::TempRoot& root) : root_(root) {}

    void installedProduct() const {
        writeInfo(kProductBundle, "1.0");
        root_.writeFile(kInstalledTool, "old tool");
        root_.writeFile(kProductBundle + "/Contents/Resources/OldOnly", "old");
        root_.writeFile(kInstalledSettings, kInstalledSettingsText);
    }

    // The update's bundle carries the new management tool; beside it the update's own files.
    void downloadedUpdate(bool windowsProgram = true, bool fallbackWindowsProgram = false) const {
        writeInfo(kUpdateBundle, "2.0", kEulaHash);
        root_.writeFile(kUpdateBundle + "/Contents/MacOS/Lantrove", "new tool");
        root_.writeFile(kUpdateBundle + "/Contents/Resources/NewOnly", "new");
        if (windowsProgram)
            root_.writeFile(kUpdateRoot + "/Rurarud.exe", "windows program");
        if (fallbackWindowsProgram)
            root_.writeFile(kUpdateRoot + "/Setup.exe", "windows set-up");
        root_.writeFile(kUpdateRoot + "/Settings/Settings.xml", kUpdateSettingsText);
        root_.writeFile(kUpdateRoot + "/Legal/vd52.license.notice.pdf", "notice");
    }

    // The resources an update's bundle carries: the shipped files, each language's markup and the drawn
    // pictures, as the build writes them.
    void bundleResources(const std::string& bundle = kUpdateBundle) const {
        const fs::path resources = root_.host(bundle + "/Contents/Resources");
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(testsupport::TempRoot::sourceDir() / "resources", resources, options);
        fs::copy(fs::path(RS_BINARY_DIR) / "resources" / "lcid", resources / "lcid", options);
        std::error_code ec;
        for (const auto& picture : fs::directory_iterator(fs::path(RS_BINARY_DIR) / "resources" / "pictures", ec))
            fs::copy(picture.path(), resources / picture.path().filename(), options);
    }

    void oldBrandProduct() const {
        writeInfo(kOldBrandBundle, "0.9");
        root_.writeFile(kOldBrandSupport + "/Cache/Other", "old brand cache");
    }

    // The uninstaller job's property list, loaded.
    void uninstallerJob() const {
        ASSERT_TRUE(mac::writePlistFile(
            root_.host(kUninstallerPlist),
            mac::Value::dictionary(
                {{"Label", kUninstallerJobLabel}, {"ProgramArguments", mac::Value::array({"/Library/uninstaller"})}})));
        ASSERT_TRUE(SMJobBlessAppController::helperAppController()->launchCtlWithArguments(
            mac::Value::array({"load", "-w", kUninstallerPlist})));
    }

    void writeInfo(const std::string& bundle, const char* version, const char* eulaHash = nullptr) const {
        fs::create_directories(root_.host(bundle + "/Contents"));
        mac::Value info = mac::Value::dictionary({{"CFBundleName", "Tarvolk Rurarud"},
                                                  {"CFBundleShortVersionString", version},
                                                  {"CFBundleVersion", version}});
        if (eulaHash)
            info.set("HSEulaHash", eulaHash);
        ASSERT_TRUE(mac::writePlistFile(root_.host(bundle + "/Contents/Info.plist"), info));
    }

    bool exists(const std::string& macPath) const {
        std::error_code ec;
        return fs::symlink_status(root_.host(macPath), ec).type() != fs::file_type::not_found;
    }
    unsigned mode(const std::string& macPath) const {
        struct stat st {};
        ::lstat(root_.host(macPath).c_str(), &st);
        return st.st_mode & 07777;
    }
    // The hidden items a replacement leaves beside its destination when it goes wrong.
    std::vector<std::string> leftovers(const std::string& folder) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(root_.host(folder), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 1 && name[0] == '.' && name != ".DS_Store")
                out.push_back(name);
        }
        return out;
    }

private:
    testsupport::TempRoot& root_;
};

inline void resetProcessState() {
    mac::Host::reload();
    ResetBundleVersionCache();
    HSStoredPreferences::resetSharedPreferences();
    HSSettings::resetSharedSettings();
}

// The helper connected from the set-up bundle, then the update's bundle running.
class UpdaterFixture : public simhelper::SharedHelperFixture {
protected:
    explicit UpdaterFixture(mac::Value world = testsupport::TempRoot::smallWorld())
        : SharedHelperFixture(std::move(world)) {}

    void SetUp() override {
        simhelper::HelperFixture::SetUp();
        if (HasFatalFailure())
            return;
        connectedController();
        mac::MainLoop::setMainThread();
        mac::Clock::setVirtualWallStart(std::chrono::system_clock::from_time_t(1700000000));
        resetProcessState();
        layout_.installedProduct();
        layout_.downloadedUpdate();
        layout_.uninstallerJob();
        mac::Bundle::setMainBundlePath(kUpdateBundle);
        log_ = std::make_unique<UpdaterLog>();
        mac::Journal::clear();
    }
    void TearDown() override {
        resetProcessState();
        simhelper::HelperFixture::TearDown();
    }

    bool runInstaller() { return runToCompletion(std::make_shared<UpdateBackgroundThread>()); }

    std::string settingsRootLine() const {
        const std::string text = root_.readFile(kInstalledSettings);
        const auto at = text.find("<Settings");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('>', at) - at + 1);
    }

    mac::Value uninstallerJob() const { return mac::WorldState::read("launchd")["Jobs"][kUninstallerJobLabel]; }

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    UpdaterLayout layout_{root_};
    std::unique_ptr<UpdaterLog> log_;
};

} // namespace updatertest
