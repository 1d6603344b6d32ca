// The Updater program itself, run as a process of the simulated Mac from the unpacked update's bundle:
// it installs the update, launches the installed tool and ends; without the accepted agreement it ends
// without installing anything.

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

using UpdaterProgramTest = UpdaterFixture;

TEST_F(UpdaterProgramTest, InstallsTheUpdateLaunchesTheToolAndEndsOnlyWithTheAcceptedAgreement) {
    const struct {
        const char* name;
        std::optional<std::string> storedHash;
        bool installed;
    } cases[] = {{"agreement not accepted yet", std::nullopt, false}, {"agreement accepted", kEulaHash, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HSStoredPreferences::storedPreferences()->setLastEULAHash(c.storedHash);
        mac::Journal::clear();
        EXPECT_EQ(runUpdaterProgram(root_), 0);
        EXPECT_EQ(root_.readFile(kInstalledTool), c.installed ? "new tool" : "old tool");
        EXPECT_EQ(launchedApplications(),
                  c.installed ? std::vector<std::string>{kInstalledTool} : std::vector<std::string>{});
        // The program opens the log afresh: the line is in its log only when it installed nothing.
        EXPECT_EQ(log_->contains("The licence agreement has not been accepted"), !c.installed);
    }
}

} // namespace
} // namespace updatertest
