// The whole hand-over from the set-up application to the updater, headless: the pre-set-up update page's
// download unpacks the maker's signed package into the Update folder, the page launches its application
// through the workspace (which, in this world, really starts it), and that application is the Updater
// program: it installs itself with the agreement accepted before, launches the installed tool and ends.

#include "UpdaterWorld.h"

#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "services/ProductIdentity.h"
#include "setup/update/PreemptiveUpdateThreads.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

namespace updatertest {
namespace {

// The package's application: the Updater program as its executable, the new tool beside it and the
// wizard's files (each language's markup and the drawn pictures) as the build writes them.
updatetest::Items updaterApplication() {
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
int exitStatusOf(pid_t pid) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class UpdatePageLaunchesTheUpdaterTest : public updatetest::UpdateFixture {};

TEST_F(UpdatePageLaunchesTheUpdaterTest, TheDownloadedUpdaterInstallsItselfOrShowsItsFailureWithStatusOne) {
    // This process is the set-up application.
    SetApplicationBuild(ApplicationBuild::Setup);
    UpdaterLayout layout(root_);
    layout.uninstallerJob();
    publishPackage(updaterApplication(), updatetest::kIdentity,
                   {{"Rurarud.exe", "windows program"},
                    {"Settings/Settings.xml", kUpdateSettingsText},
                    {"Legal/vd52.license.notice.pdf", "notice"}});
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
    mac::WorldState::write(mac::kWorkspaceWorldDocument, mac::Value::dictionary({{"StartsApplications", true}}));
    const struct {
        const char* name;
        bool copyRefused;
        int status;
    } cases[] = {
        {"installed", false, 0},
        // The helper refuses the updater's copies: the first one, the Windows program's, fails.
        {"copy refused", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout.installedProduct();
        mac::WorldState::write(
            "HelperFaults",
            c.copyRefused
                ? mac::Value::dictionary({{"Refuse", mac::Value::array({"LaunchElevatedTask:inDirectory:withArguments:"
                                                                        "andRequiresRootPrivileges:"})}})
                : mac::Value(mac::Dictionary{}));
        auto download = std::make_shared<DownloadPreemptiveUpdateBackgroundThread>(
            "http://download.tarvolk.lan/" + std::string(updatetest::kPackageName),
            sim::files::crc32(*sim::files::read(updatetest::kPackageName)));
        ASSERT_TRUE(updatetest::runToCompletion(download));
        ASSERT_TRUE(download->succeeded()) << log_->text();

        // Nobody sees this updater: it installs the agreement accepted before without its prompt.
        const char* display = std::getenv("DISPLAY");
        const std::string keptDisplay = display ? display : "";
        ::unsetenv("DISPLAY");
        mac::Journal::clear();
        HotspotPreemptiveUpdatePageState page("HotspotPreemptiveUpdatePageStateIdentifier");
        const bool launched = page.launchTool(*download->extractedPath());
        if (!keptDisplay.empty())
            ::setenv("DISPLAY", keptDisplay.c_str(), 1);
        ASSERT_TRUE(launched) << log_->text();
        const auto launches = mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0]["Path"].asString(), kUpdateBundle);
        const auto updater = static_cast<pid_t>(launches[0]["ProcessIdentifier"].asInteger(0));
        ASSERT_GT(updater, 0);
        EXPECT_EQ(exitStatusOf(updater), c.status);

        EXPECT_EQ(root_.readFile(kInstalledTool), c.copyRefused ? "old tool" : "#!/bin/sh\nexit 0\n");
        const std::vector<std::string> expected = c.copyRefused
                                                      ? std::vector<std::string>{kUpdateBundle}
                                                      : std::vector<std::string>{kUpdateBundle, kInstalledTool};
        EXPECT_EQ(launchedApplications(), expected);
        // The updater's own log, apart from the set-up application's, holds its run and no password.
        std::ifstream in(mac::PlatformRoot::map(UpdaterLog::path()), std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        const std::string updaterLog = read.str();
        const std::string outcome = c.copyRefused ? "The update was not installed"
                                                  : "Copied file from " + kUpdateBundle + " to " + kProductBundle;
        EXPECT_NE(updaterLog.find(outcome), std::string::npos) << updaterLog;
        for (const char* secret : {"installed-admin", "AdminPassword="})
            EXPECT_EQ(updaterLog.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log_->text().find("Copied file from"), std::string::npos);
    }
    mac::WorldState::write("HelperFaults", mac::Value(mac::Dictionary{}));
}

} // namespace
} // namespace updatertest
