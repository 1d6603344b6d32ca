// The private display admits only this process's own clients: a client without its cookie, one over TCP and
// one of another user (who cannot read the cookie either) are refused, as each would try it with an X client of
// its own. The cookie's folder goes when the process ends, or is killed; when its whole process group is killed
// (the display's keeper and server too), the next display clears what it left.

#include "guirobot/XvfbDisplay.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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
// In a process group of its own: says its display, then the whole group is killed, the display's keeper and its
// server with the program.
TEST(DISABLED_PrivateDisplayEnds, withTheWholeGroupKilled) {
    ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::why();
    std::printf("display %s\n", std::getenv("DISPLAY"));
    std::fflush(stdout);
    ::kill(0, SIGKILL);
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

// Runs one of the cases above in a program of its own, in a process group of its own, with the temporary folder
// given; its output.
std::string runAlone(const std::string& test, const fs::path& temporary, int& status) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=DISABLED_PrivateDisplayEnds." + test;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        ::unsetenv("GTEST_SHARD_INDEX");
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::execl(program.c_str(), program.c_str(), "--gtest_also_run_disabled_tests", filter.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return text;
}

std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    return entries;
}

// A file as itself rather than by its name: its device, inode and change time (an inode the file system gives
// again to a new file comes with a new change time).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t changedNs = 0;

    static std::optional<FileIdentity> of(const fs::path& path) {
        struct stat file {};
        if (::lstat(path.c_str(), &file) != 0)
            return std::nullopt;
        return FileIdentity{file.st_dev, file.st_ino,
                            static_cast<std::int64_t>(file.st_ctim.tv_sec) * 1'000'000'000 + file.st_ctim.tv_nsec};
    }
    bool operator==(const FileIdentity&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileIdentity& file) {
    return out << "inode " << file.inode << " changed " << file.changedNs;
}

TEST(PrivateDisplay, whatAKilledGroupLeftIsClearedByTheNextDisplay) {
    std::string pattern = (fs::temp_directory_path() / "rs-left-by-display-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path temporary = pattern;

    int status = 0;
    const std::string said = runAlone("withTheWholeGroupKilled", temporary, status);
    EXPECT_EQ(status, -1);
    const std::size_t at = said.find("display :");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string number = said.substr(at + 9, said.find('\n', at) - at - 9);
    // The cookie's folder, the server's socket and lock stay: nothing was left to remove them. The test knows
    // them as files (not by their names, which the next server to take the number uses again).
    EXPECT_EQ(entriesOf(temporary).size(), 1u);
    const fs::path socket = "/tmp/.X11-unix/X" + number;
    const fs::path lock = "/tmp/.X" + number + "-lock";
    const std::optional<FileIdentity> leftSocket = FileIdentity::of(socket), leftLock = FileIdentity::of(lock);
    EXPECT_TRUE(leftSocket) << socket;

    // The next display (of another program here) clears them, and its own goes with it. Other servers may take
    // the number at any time: what is there now is theirs, not what the killed one left.
    EXPECT_TRUE(runAlone("withTheProgram", temporary, status).find("[  PASSED  ] 1 test") != std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(entriesOf(temporary), std::vector<fs::path>{});
    EXPECT_NE(FileIdentity::of(socket), leftSocket) << socket;
    if (leftLock)
        EXPECT_NE(FileIdentity::of(lock), leftLock) << lock;
    fs::remove_all(temporary);
}

} // namespace
