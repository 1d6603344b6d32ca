#pragma once
// The maker's update whose application is the build's Updater program, and the wait for a started
// Updater's end: the pieces of the hand-over from the set-up application to the updater.
#include "updater/UpdaterWorld.h"

#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "services/ProductIdentity.h"
#include "setup/update/PreemptiveUpdateThreads.h"
#include "support/WaitUntil.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

namespace updatertest {

// The package's application: the Updater program as its executable, the new tool beside it and the
// wizard's files (each language's markup and the drawn pictures) as the build writes them.
inline updatetest::Items updaterApplication() {
    const mac::Value info = mac::Value::dictionary({{"CFBundleExecutable", "Updater"},
                                                    {"CFBundleShortVersionString", "2.0"},
                                                    {"CFBundleVersion", "2.0"},
                                                    {"HSEulaHash", kEulaHash}});
    const std::string app = "Rurarud.app/Contents/";
    updatetest::Items items = {
        {app + "Info.plist", mac::serializePlist(info)},
        {app + "MacOS/Updater", "#!/bin/sh\nexec \"" + std::string(RS_BINARY_DIR) + "/src/updater/Updater\" \"$@\"\n"},
        {app + "MacOS/Lantrove", "#!/bin/sh\nexit 0\n"}};
    auto addFolder = [&](const fs::path& folder, const std::string& into) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file())
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            items[app + "Resources/" + into + it->path().lexically_relative(folder).generic_string()] = bytes.str();
        }
    };
    addFolder(testsupport::TempRoot::sourceDir() / "resources", "");
    addFolder(fs::path(RS_BINARY_DIR) / "resources" / "lcid", "lcid/");
    addFolder(fs::path(RS_BINARY_DIR) / "resources" / "pictures", "");
    return items;
}

// The exit status of a started child of this process, or -1 when it did not end by itself within a
// generous limit (then it is killed).
inline int exitStatusOf(pid_t pid) {
    int status = 0;
    if (!testsupport::waitUntil("the program to end", [&] { return ::waitpid(pid, &status, WNOHANG) != 0; },
                                {.deadline = std::chrono::seconds(300)})) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// This process is the set-up application; the maker offers the update whose application is the Updater and
// the workspace really starts the applications it launches.
class HandOverFixture : public updatetest::UpdateFixture {
protected:
    using updatetest::UpdateFixture::UpdateFixture;

    void SetUp() override {
        updatetest::UpdateFixture::SetUp();
        if (HasFatalFailure())
            return;
        SetApplicationBuild(ApplicationBuild::Setup);
        layout_.uninstallerJob();
        publishPackage(updaterApplication(), updatetest::kIdentity,
                       {{"Rurarud.exe", "windows program"},
                        {"Settings/Settings.xml", kUpdateSettingsText},
                        {"Legal/vd52.license.notice.pdf", "notice"}});
        mac::WorldState::write(mac::kWorkspaceWorldDocument, mac::Value::dictionary({{"StartsApplications", true}}));
    }
    void TearDown() override {
        mac::WorldState::write("HelperFaults", mac::Value(mac::Dictionary{}));
        updatetest::UpdateFixture::TearDown();
    }

    // The installed product laid out afresh (the helper refusing the updater's copies when asked), the update
    // downloaded by the pre-set-up update page and its application launched, on the display or (shown false)
    // with none; the started Updater's process, or 0 after a failure.
    pid_t downloadAndLaunch(bool copyRefused, bool shown) {
        layout_.installedProduct();
        mac::WorldState::write(
            "HelperFaults",
            copyRefused
                ? mac::Value::dictionary({{"Refuse", mac::Value::array({"LaunchElevatedTask:inDirectory:withArguments:"
                                                                        "andRequiresRootPrivileges:"})}})
                : mac::Value(mac::Dictionary{}));
        auto download = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(
            "http://download.tarvolk.lan/" + std::string(updatetest::kPackageName),
            sim::files::crc32(*sim::files::read(updatetest::kPackageName)));
        if (!updatetest::runToCompletion(download) || !download->succeeded()) {
            ADD_FAILURE() << "the update was not downloaded: " << log_->text();
            return 0;
        }
        const char* display = std::getenv("DISPLAY");
        const std::string keptDisplay = display ? display : "";
        if (!shown)
            ::unsetenv("DISPLAY");
        mac::Journal::clear();
        HotspotPreemptiveUpdatePageState page("HotspotPreemptiveUpdatePageStateIdentifier",
                                              "HotspotPreemptiveUpdatePage");
        const bool launched = page.launchTool(*download->extractedPath());
        if (!keptDisplay.empty())
            ::setenv("DISPLAY", keptDisplay.c_str(), 1);
        const auto launches = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
        if (!launched || launches.size() != 1u || launches[0]["Path"].asString() != kUpdateBundle) {
            ADD_FAILURE() << "the update's application was not launched: " << log_->text();
            return 0;
        }
        return static_cast<pid_t>(launches[0]["ProcessIdentifier"].asInteger(0));
    }

    // The Updater's own log, apart from the set-up application's.
    static std::string updaterLog() {
        std::ifstream in(mac::PlatformRoot::map(UpdaterLog::path()), std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        return read.str();
    }

    UpdaterLayout layout_{root_};
};

} // namespace updatertest
