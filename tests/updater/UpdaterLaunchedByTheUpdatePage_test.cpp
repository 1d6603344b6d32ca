// The whole hand-over from the set-up application to the updater, headless: the pre-set-up update page's
// download unpacks the maker's signed package into the Update folder, the page launches its application
// through the workspace (which, in this world, really starts it), and that application is the Updater
// program: it installs itself with the agreement accepted before, launches the installed tool and ends.

#include "DownloadedUpdater.h"

namespace updatertest {
namespace {

class UpdatePageLaunchesTheUpdaterTest : public HandOverFixture {};

TEST_F(UpdatePageLaunchesTheUpdaterTest, TheDownloadedUpdaterInstallsItselfOrShowsItsFailureWithStatusOne) {
    HSStoredPreferences::storedPreferences()->setLastEULAHash(std::string(kEulaHash));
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
        // Nobody sees this updater: it installs the agreement accepted before without its prompt.
        const pid_t updater = downloadAndLaunch(c.copyRefused, false);
        ASSERT_GT(updater, 0);
        EXPECT_EQ(exitStatusOf(updater), c.status);

        EXPECT_EQ(root_.readFile(kInstalledTool), c.copyRefused ? "old tool" : "#!/bin/sh\nexit 0\n");
        const std::vector<std::string> expected = c.copyRefused
                                                      ? std::vector<std::string>{kUpdateBundle}
                                                      : std::vector<std::string>{kUpdateBundle, kInstalledTool};
        EXPECT_EQ(launchedApplications(), expected);
        // The updater's own log, apart from the set-up application's, holds its run and no password.
        const std::string log = updaterLog();
        const std::string outcome = c.copyRefused ? "The update was not installed"
                                                  : "Copied file from " + kUpdateBundle + " to " + kProductBundle;
        EXPECT_NE(log.find(outcome), std::string::npos) << log;
        for (const char* secret : {"installed-admin", "AdminPassword="})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log_->text().find("Copied file from"), std::string::npos);
    }
}

} // namespace
} // namespace updatertest
