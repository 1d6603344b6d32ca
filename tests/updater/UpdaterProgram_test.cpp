// The Updater program itself, run as a process of the simulated Mac from the unpacked update's bundle:
// without a display it installs the update only when its agreement was accepted before, launches the
// installed tool and ends with status 0, or, when the installation fails, launches nothing and ends with 1.
// As a person runs it from the build: "--help" prints its usage and nothing else; without RS_PLATFORM_ROOT
// the simulated Mac it picks must be the user's alone, or it is refused with the reason.

#include "UpdaterWorld.h"
#include "support/WaitUntil.h"

#include "updater/UpdaterCommandLine.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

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
    int status = 0;
    if (!testsupport::waitUntil("the program to end", [&] { return ::waitpid(pid, &status, WNOHANG) != 0; },
                                {.deadline = std::chrono::seconds(300)})) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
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

// A folder of this test's own, removed at its end.
class OwnFolder {
public:
    OwnFolder() {
        std::string pattern = (fs::temp_directory_path() / "rs-updater-root-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~OwnFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct UpdaterRun {
    int status = -1;
    std::string out, err;
};

// The Updater as a person starts it from the build: no RS_PLATFORM_ROOT, no display, no bundle named, the user's
// data folder (XDG_DATA_HOME) in the given folder.
UpdaterRun runUpdaterByHand(const fs::path& folder, const std::string& args) {
    const fs::path out = folder / "updater.out", err = folder / "updater.err";
    const std::string command =
        "cd '" + folder.string() + "' && env -u RS_PLATFORM_ROOT -u DISPLAY -u RS_MAIN_BUNDLE XDG_DATA_HOME='" +
        (folder / "data").string() + "' timeout -s KILL 300 '" + RS_BINARY_DIR + "/src/updater/Updater' " + args +
        " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    UpdaterRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = textOf(out);
    run.err = textOf(err);
    return run;
}

// "--help" prints the usage once, with nothing about the simulated Mac (no helper blessed, nothing made), status 0.
TEST(UpdaterByHand, HelpPrintsTheUsageAlone) {
    OwnFolder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const UpdaterRun run = runUpdaterByHand(folder.path(), help);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(kUpdaterUsage) + "\n");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(fs::exists(folder.path() / "data"));
    }
}

// Without RS_PLATFORM_ROOT the Updater's own choice of simulated Mac (below the user's data folder) is refused when
// others may write to it or to a folder above it, with the reason and before anything is made in it; a missing one
// is made for the user alone, and the Updater goes on.
TEST(UpdaterByHand, ASimulatedMacItPicksItselfIsTheUsersAlone) {
    OwnFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path data = folder.path() / "data", root = data / "router-setup" / "root";
    fs::create_directories(root);
    fs::permissions(data, fs::perms::all);
    const UpdaterRun open = runUpdaterByHand(folder.path(), "");
    EXPECT_EQ(open.status, 2) << open.err;
    EXPECT_EQ(open.err, "Updater: " + data.string() +
                            " may be written by other users (and is not sticky); the simulated world goes only in a "
                            "folder that only you may write to.\nNothing was installed; name a folder of your own in "
                            "RS_PLATFORM_ROOT.\n");
    EXPECT_EQ(open.out, "");
    EXPECT_TRUE(fs::is_empty(root));

    fs::remove_all(data);
    fs::create_directories(folder.path() / "data");
    const UpdaterRun made = runUpdaterByHand(folder.path(), "");
    EXPECT_NE(made.status, 2) << made.err;
    EXPECT_EQ(made.err.find("Nothing was installed; name a folder"), std::string::npos) << made.err;
    for (const fs::path& madeFolder : {data / "router-setup", root})
        EXPECT_EQ(fs::status(madeFolder).permissions(), fs::perms::owner_all) << madeFolder;
}

// The rule, folder by folder, as ./run's for its world: the root the user's and written by no one else (unless
// sticky); the folders above the user's or the system's, as closed; what is missing made 0700.
TEST(UpdaterByHand, TheRootsRule) {
    OwnFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path top = folder.path();
    const std::string others = " may be written by other users (and is not sticky); the simulated world goes only "
                               "in a folder that only you may write to";
    const struct {
        const char* name;
        fs::perms topMode;   // the folder above the root
        fs::perms rootMode;  // the root's, made before unless none
        bool otherOwner;     // the root belongs to another user (only where this test may give it one)
        std::string refusal; // {top} and {root} stand for the folders
    } cases[] = {
        {"the user's alone", fs::perms::owner_all, fs::perms::owner_all, false, ""},
        {"read by others", fs::perms::owner_all,
         fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read, false, ""},
        {"written by the group", fs::perms::owner_all, fs::perms::owner_all | fs::perms::group_write, false,
         "{root}" + others},
        {"written by all but sticky", fs::perms::owner_all, fs::perms::all | fs::perms::sticky_bit, false, ""},
        {"above it written by all", fs::perms::all, fs::perms::owner_all, false, "{top}" + others},
        {"above it sticky", fs::perms::all | fs::perms::sticky_bit, fs::perms::owner_all, false, ""},
        {"missing", fs::perms::owner_all, fs::perms::none, false, ""},
        {"missing below an open folder", fs::perms::all, fs::perms::none, false, "{top}" + others},
        {"another user's", fs::perms::owner_all, fs::perms::owner_all, true,
         "{root} belongs to another user; the simulated world goes only in a folder of your own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0)
            continue; // only root may give a folder away
        const fs::path above = top / "above", root = above / "root";
        fs::remove_all(above);
        fs::create_directory(above);
        if (c.rootMode != fs::perms::none) {
            fs::create_directory(root);
            fs::permissions(root, c.rootMode);
            if (c.otherOwner)
                ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
        }
        fs::permissions(above, c.topMode);
        std::string refusal = c.refusal;
        for (const auto& [name, path] :
             {std::pair{std::string("{top}"), above}, std::pair{std::string("{root}"), root}})
            if (refusal.rfind(name, 0) == 0)
                refusal = path.string() + refusal.substr(name.size());
        EXPECT_EQ(UpdaterRootRefusal(root).value_or(""), refusal);
        if (refusal.empty())
            EXPECT_TRUE(fs::is_directory(root));
        if (c.rootMode == fs::perms::none && refusal.empty())
            EXPECT_EQ(fs::status(root).permissions(), fs::perms::owner_all);
        if (c.rootMode == fs::perms::none && !refusal.empty())
            EXPECT_FALSE(fs::exists(root));
        fs::permissions(above, fs::perms::owner_all);
    }
}

} // namespace
} // namespace updatertest
