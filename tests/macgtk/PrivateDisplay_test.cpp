// The private display admits only this process's own clients: a client without its cookie, one over TCP and
// one of another user (who cannot read the cookie either) are refused, as each would try it with an X client of
// its own. The cookie's folder goes when the process ends, or is killed.

#include "support/TempRoot.h"
#include "support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using macgtk::test::XvfbDisplay;

// Whether a shell command succeeds, its output discarded.
bool succeeds(const std::string& command) {
    const int raw = std::system(("timeout 60 " + command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

TEST(PrivateDisplay, onlyAClientWithTheCookieConnects) {
    ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::why();
    const std::string display = std::getenv("DISPLAY");
    const char* authority = std::getenv("XAUTHORITY");
    const std::string anotherUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const struct {
        const char* who;
        std::string command;
        bool connects;
        bool asRoot = false; // only root can become another user
    } cases[] = {
        {"this process's client", "xdpyinfo -display " + display, true},
        {"a client without the cookie", "env XAUTHORITY=/dev/null xdpyinfo -display " + display, false},
        {"a client over TCP", "xdpyinfo -display 127.0.0.1" + display, false},
        {"another user's client", anotherUser + "xdpyinfo -display " + display, false, true},
        {"another user reading the cookie", anotherUser + "cat " + (authority ? authority : "/nonexistent"), false,
         true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.who);
        if (one.asRoot && ::geteuid() != 0) {
            std::printf("Not checked, as only root can become another user here: %s.\n", one.who);
            continue;
        }
        EXPECT_EQ(succeeds(one.command), one.connects) << one.command;
    }

    // The cookie: the user's alone, in a folder of the temporary folder (which the display's end removes).
    ASSERT_TRUE(authority);
    const fs::path folderPath = fs::path(authority).parent_path();
    EXPECT_EQ(folderPath.parent_path(), fs::temp_directory_path());
    struct stat file {
    }, folder{};
    ASSERT_EQ(::lstat(authority, &file), 0);
    ASSERT_EQ(::lstat(folderPath.c_str(), &folder), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(file.st_uid, ::geteuid());
    EXPECT_EQ(folder.st_uid, ::geteuid());
}

// Run only by the case below, each in a program of its own.
TEST(DISABLED_PrivateDisplayEnds, withTheProgram) {
    ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::why();
}
TEST(DISABLED_PrivateDisplayEnds, withTheProgramKilled) {
    ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::why();
    std::raise(SIGKILL);
}

TEST(PrivateDisplay, theCookiesFolderGoesWithTheProgramHoweverItEnds) {
    const struct {
        const char* test;
        int status;
    } cases[] = {{"withTheProgram", 0}, {"withTheProgramKilled", -1}};
    for (const auto& one : cases) {
        SCOPED_TRACE(one.test);
        int status = 0;
        const auto left = testsupport::TempRoot::leftBehindBy(
            {fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
             std::string("--gtest_filter=DISABLED_PrivateDisplayEnds.") + one.test},
            status);
        EXPECT_EQ(status, one.status);
        EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
    }
}

} // namespace
