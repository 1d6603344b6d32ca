// The Updater program itself, run as a process of the simulated Mac from the unpacked update's bundle:
// without a display it installs the update only when its agreement was accepted before, launches the
// installed tool and ends with status 0, or, when the installation fails, launches nothing and ends with 1.

#include "UpdaterWorld.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace updatertest {
namespace {

// Runs the Updater in this root with the update's bundle as its own; its exit status, or -1 when it
// did not end by itself within a generous limit (then it is killed).
int runUpdaterProgram(const testsupport::TempRoot& root) {
    ::setenv("RS_PLATFORM_ROOT", root.path().c_str(), 1);
    ::setenv("RS_MAIN_BUNDLE", kUpdateBundle.c_str(), 1);
    const std::string program = std::string(RS_BINARY_DIR) + "/src/updater/Updater";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    ::unsetenv("RS_MAIN_BUNDLE");
    ::unsetenv("RS_PLATFORM_ROOT");
    if (spawned != 0)
        return -1;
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

class UpdaterProgramTest : public UpdaterFixture {
protected:
    void SetUp() override {
        UpdaterFixture::SetUp();
        if (!HasFatalFailure())
            layout_.bundleResources();
    }
};

TEST_F(UpdaterProgramTest, WithoutADisplayItInstallsOnlyAnAcceptedAgreementAndEndsWithItsOutcome) {
    const struct {
        const char* name;
        std::optional<std::string> storedHash;
        bool copyFails;
        int status;
        bool installed;
        const char* logged;
    } cases[] = {
        {"agreement not accepted yet", std::nullopt, false, 0, false, "The licence agreement has not been accepted"},
        {"agreement accepted", kEulaHash, false, 0, true, "Copied file from"},
        // A link that leads out of the platform root: the bundle's copy refuses it.
        {"the bundle's copy fails", kEulaHash, true, 1, false, "The update was not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout_.installedProduct();
        if (c.copyFails)
            fs::create_symlink("../../../../../../../../../../../../etc",
                               root_.host(kUpdateBundle + "/Contents/Escape"));
        HSStoredPreferences::storedPreferences()->setLastEULAHash(c.storedHash);
        mac::Journal::clear();
        EXPECT_EQ(runUpdaterProgram(root_), c.status);
        EXPECT_EQ(root_.readFile(kInstalledTool), c.installed ? "new tool" : "old tool");
        EXPECT_EQ(launchedApplications(),
                  c.installed ? std::vector<std::string>{kInstalledTool} : std::vector<std::string>{});
        // The program opens its own log afresh ("Updater" is its program name): its run is there, and no
        // password of the settings it merged.
        EXPECT_NE(UpdaterLog::path().find("updater.log"), std::string::npos);
        EXPECT_TRUE(log_->contains(c.logged)) << log_->text();
        for (const char* secret : {"installed-admin", "AdminPassword="})
            EXPECT_FALSE(log_->contains(secret)) << secret;
    }
}

} // namespace
} // namespace updatertest
