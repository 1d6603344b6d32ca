// One installed helper for a suite's cases: each case finds the root as a fresh one has it, whatever
// the case before it left there, and a helper that a case stopped, replaced or cut off is installed
// again for the next.

#include "support/SharedHelper.h"

#include "mac/Journal.h"
#include "mac/SystemLog.h"
#include "mac/UserDefaults.h"
#include "mac/sysconfig/NetworkWorld.h"
#include "support/WaitUntil.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace simhelper {
namespace {

namespace fs = std::filesystem;
using mac::Value;

constexpr const char* kDefaultWifiService = "8A1C0E3E-0F4B-4B1E-9C55-3A2D1E0B0002";
constexpr const char* kVersionFile = "/System/Library/CoreServices/SystemVersion.plist";
constexpr const char* kDesktop = "/Users/tester/Desktop";

// Gone, or ended and not yet reaped by whoever adopted it.
bool processEnded(pid_t pid) {
    // Signal 0 delivers nothing and only asks whether the process can be signalled.
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name stands in brackets and may itself hold spaces or brackets, so the last one
    // is sought. In "12 (a) b) Z 1" the state letter is two characters after it. If the process
    // vanishes before the read, the line is empty and the answer is false, and the next poll finds
    // it gone.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits, on the host's clock with a generous limit, for another process to end.
::testing::AssertionResult waitUntilEnded(pid_t pid) {
    return testsupport::waitUntil("process " + std::to_string(pid) + " to end", [pid] { return processEnded(pid); },
                                  {.deadline = std::chrono::seconds(120)});
}

// Reads the item itself and not a link's target. The mask drops the file type bits, so a folder of
// 040755 gives 0755. A failed lookup gives 0, the same as an item with no permissions at all.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// An invalid connection is recorded as a failure, but the controller is returned all the same,
// since a fatal assertion cannot be used in a function that returns a value.
std::shared_ptr<SMJobBlessAppController> connected() {
    auto controller = SMJobBlessAppController::helperAppController();
    EXPECT_TRUE(controller->isValid(true));
    return controller;
}

// The suites below inherit the static set-up and tear-down, and googletest runs them once for each
// suite. The shared helper therefore lasts for one suite's cases and is ended before the next
// suite begins.
class SharedHelperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { mac::SystemLog::setEchoToStderr(false); }
    static void TearDownTestSuite() { SharedHelper::end(); }

    // Built anew on each call but equal each time; forCase is expected to give the same root back
    // for an equal world.
    static Value world() { return testsupport::TempRoot::smallWorld(); }
};

// What a case leaves behind, and how the next case must find that part of the root.
struct LeftState {
    const char* kind;
    // Runs while the first case still holds its client. Assertions in it only leave this function,
    // so the caller has to check for a fatal failure.
    std::function<void(testsupport::TempRoot&, SMJobBlessAppController&)> leave;
    // Runs after the next forCase and gets the root that case was given.
    std::function<void(testsupport::TempRoot&)> expectFresh;
};

const LeftState kLeftStates[] = {
    {"a file and folders the helper made",
     [](testsupport::TempRoot&, SMJobBlessAppController& helper) {
         ASSERT_TRUE(helper.ensurePathExists("/Library/Application Support/Left/Over"));
         ASSERT_TRUE(helper.writeData(mac::Data{'x'}, "/Library/Application Support/Left/Over/file", 644));
     },
     [](testsupport::TempRoot& root) {
         // The folder made by the helper must go, but its parent belongs to the fresh root and
         // must stay, so a reset cannot simply clear the whole path.
         EXPECT_FALSE(fs::exists(root.host("/Library/Application Support/Left")));
         EXPECT_TRUE(fs::is_directory(root.host("/Library/Application Support")));
     }},
    {"a file of the fresh root rewritten",
     [](testsupport::TempRoot& root, SMJobBlessAppController&) { root.writeFile(kVersionFile, "changed"); },
     [](testsupport::TempRoot& root) {
         auto version = mac::readPlistFile(root.host(kVersionFile));
         ASSERT_TRUE(version);
         EXPECT_EQ((*version)["ProductVersion"].asString(), "10.8.5");
     }},
    {"a file of the fresh root removed, its folder replaced by a link",
     [](testsupport::TempRoot& root, SMJobBlessAppController&) {
         fs::remove_all(root.host("/System/Library/CoreServices"));
         // The link points at the host's own /tmp, so a reset that wrote the file back through it
         // would land outside the root.
         fs::create_directory_symlink("/tmp", root.host("/System/Library/CoreServices"));
     },
     [](testsupport::TempRoot& root) {
         // The link is checked first because is_regular_file follows links, and would also accept
         // a file restored behind one.
         EXPECT_FALSE(fs::is_symlink(root.host("/System/Library/CoreServices")));
         EXPECT_TRUE(fs::is_regular_file(root.host(kVersionFile)));
     }},
    {"a folder's mode and a file's attribute",
     [](testsupport::TempRoot& root, SMJobBlessAppController&) {
         fs::permissions(root.host(kDesktop), fs::perms::none);
         ASSERT_EQ(::setxattr(root.host(kVersionFile).c_str(), "user.com.apple.quarantine", "q", 1, 0), 0);
     },
     [](testsupport::TempRoot& root) {
         EXPECT_EQ(modeOf(root.host(kDesktop)), 0755u);
         // A size of 0 asks only for the length of the attribute, and a negative answer means that
         // it could not be found.
         EXPECT_LT(::getxattr(root.host(kVersionFile).c_str(), "user.com.apple.quarantine", nullptr, 0), 0);
     }},
    {"journal entries of the test, the helper and the Wi-Fi tool",
     [](testsupport::TempRoot&, SMJobBlessAppController& helper) {
         mac::Journal::record("LeftOver");
         ASSERT_TRUE(helper.flushDNSCache());
         std::optional<Wavlet_NetworkList> networks;
         ASSERT_TRUE(helper.wvt_scanWithSSID(std::nullopt, &networks));
         // Makes sure that the tool really wrote to the journal; otherwise finding it empty later
         // would prove nothing about the tool's entries.
         ASSERT_FALSE(mac::Journal::entries("WiFiTool").empty());
     },
     [](testsupport::TempRoot&) { EXPECT_TRUE(mac::Journal::entries().empty()); }},
    {"the network and Wi-Fi world and a new world document",
     [](testsupport::TempRoot&, SMJobBlessAppController& helper) {
         ASSERT_TRUE(helper.wvt_didezezWithSSID("TestNet", std::string("test-password")));
         ASSERT_TRUE(helper.wvt_saveProfileWithSSID("Elsewhere", std::string("WPA"), std::string("k"), 0));
         ASSERT_TRUE(helper.wvt_setJoinModeFallback("DoNothing"));
         ASSERT_TRUE(helper.enableAiportAdapters(false));
         mac::WorldState::write("HelperFaults", Value::dictionary({{"Crash", Value::array({"FlushDNSCache"})}}));
     },
     [](testsupport::TempRoot&) {
         EXPECT_TRUE(mac::WorldState::read("Network")["Services"][kDefaultWifiService]["State"].isNull());
         EXPECT_TRUE(mac::WorldState::read("HelperFaults").isNull());
         // The profiles and the join mode are asked of the helper and not read from the documents,
         // so stale state kept in the running process would show as well.
         auto helper = connected();
         Value profiles;
         ASSERT_TRUE(helper->wvt_getArrayOfSavedProfiles(&profiles));
         for (const auto& profile : profiles.arrayValue())
             EXPECT_NE(profile["SSID"].asString(), "Elsewhere");
         std::optional<std::string> mode;
         ASSERT_TRUE(helper->wvt_getJoinModeFallback(&mode));
         // The case left DoNothing, so Prompt can only be seen if the setting was put back.
         EXPECT_EQ(mode, std::optional<std::string>("Prompt"));
         EXPECT_TRUE(helper->flushDNSCache()) << "the crash asked of the helper went with its document";
     }},
    {"the system log and the process's user defaults",
     [](testsupport::TempRoot&, SMJobBlessAppController&) {
         mac::SystemLog::write("left over");
         mac::UserDefaults::standard().setObject("LeftOver", Value(true));
     },
     [](testsupport::TempRoot& root) {
         // Only the leftover line is looked for, as the log may rightly hold other lines by now.
         EXPECT_EQ(root.readFile(mac::SystemLog::logFileMacPath()).find("left over"), std::string::npos);
         EXPECT_TRUE(mac::UserDefaults::standard().objectForKey("LeftOver").isNull());
     }},
};

// Found by googletest through the type's namespace, so a failing case prints its kind instead of
// the raw bytes of the struct.
void PrintTo(const LeftState& state, std::ostream* out) {
    *out << state.kind;
}

class SharedHelperStateTest : public SharedHelperTest, public ::testing::WithParamInterface<LeftState> {};

// Takes the helper's identity and the process's view of the network, lets the case leave its mess,
// asks for the next case, and then compares. Everything is recorded before leave runs, because
// afterwards the old values could no longer be told from the new.
TEST_P(SharedHelperStateTest, TheNextCaseFindsNoneOfIt) {
    const LeftState& state = GetParam();
    SharedHelper& first = SharedHelper::forCase(world());
    // Counted after forCase, so an install needed for this very case is already included.
    const int installs = SharedHelper::installs();
    const pid_t helperPid = first.pid();
    const Value preferences = mac::sysconfig::currentPreferences();
    // The inode tells a kept socket from one made anew at the same path, which a check for
    // existence would miss.
    const ino_t socket = [] {
        struct stat st {};
        ::lstat(mac::HelperWire::socketPath(kHelperMachServiceName).c_str(), &st);
        return st.st_ino;
    }();
    {
        auto helper = connected();
        state.leave(first.root(), *helper);
        // The result is dropped on purpose. Reading here lets this process see the changed
        // network, so the later comparison also covers anything it remembers between reads.
        mac::sysconfig::currentPreferences();
    }
    // If leave failed, the state it was meant to create may not be there, and the checks below
    // would mean nothing.
    if (HasFatalFailure())
        return;

    SharedHelper& next = SharedHelper::forCase(world());
    EXPECT_EQ(&next, &first);
    EXPECT_EQ(SharedHelper::installs(), installs) << "the helper was kept";
    EXPECT_EQ(next.pid(), helperPid);
    EXPECT_FALSE(next.lastReset().empty()) << "something was put back";
    state.expectFresh(next.root());
    EXPECT_EQ(mac::sysconfig::currentPreferences(), preferences) << "the process reads the network as it was";
    struct stat st {};
    EXPECT_EQ(::lstat(mac::HelperWire::socketPath(kHelperMachServiceName).c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, socket) << "the helper's socket is kept";
    EXPECT_EQ(InstalledHelper::helperJob()["PID"].asInteger(), helperPid) << "its launchd job is kept";
    EXPECT_TRUE(connected()->ensurePathExists("/private/tmp/served")) << "the kept helper serves the next case";
    InstalledHelper::releaseController();
}

// Numbered names are used because the kinds contain spaces and commas, which googletest does not
// allow in a test name.
INSTANTIATE_TEST_SUITE_P(Kinds, SharedHelperStateTest, ::testing::ValuesIn(kLeftStates),
                         [](const ::testing::TestParamInfo<LeftState>& info) {
                             return "Kind" + std::to_string(info.index);
                         });

// The first call may have to clear up after an earlier case; only the second is sure to find
// nothing to do.
TEST_F(SharedHelperTest, AnUntouchedRootIsNotRewritten) {
    SharedHelper::forCase(world());
    SharedHelper& again = SharedHelper::forCase(world());
    EXPECT_TRUE(again.lastReset().empty());
    const fs::path root = again.root().path();
    const pid_t pid = again.pid();
    const int installs = SharedHelper::installs();
    // Keeps just the Host part of the usual world, which is enough to make it a different one.
    SharedHelper& other = SharedHelper::forCase(Value::dictionary({{"Host", world()["Host"]}}));
    EXPECT_NE(other.root().path(), root) << "another world has a root of its own";
    EXPECT_EQ(mac::PlatformRoot::path(), other.root().path());
    SharedHelper& back = SharedHelper::forCase(world());
    EXPECT_EQ(back.root().path(), root) << "the first world's helper was kept";
    EXPECT_EQ(back.pid(), pid);
    EXPECT_EQ(mac::PlatformRoot::path(), root);
    // The count grows by one for the other world alone: going back to the first must reuse its
    // helper.
    EXPECT_EQ(SharedHelper::installs(), installs + 1);
}

// What a case can do to the helper itself; the next case has a helper installed anew.
struct HelperDisturbance {
    const char* kind;
    // Gets the shared helper while it is still running, and must leave it in a state that cannot
    // serve another case.
    std::function<void(SharedHelper&)> disturb;
};

const HelperDisturbance kDisturbances[] = {
    {"killed", [](SharedHelper& shared) { ::kill(shared.pid(), SIGKILL); }},
    {"stopped", [](SharedHelper& shared) { shared.helper().stopHelper(); }},
    {"its socket removed", [](SharedHelper&) { fs::remove(mac::HelperWire::socketPath(kHelperMachServiceName)); }},
    {"replaced by a newer helper",
     [](SharedHelper& shared) {
         // Connecting after the bundled version was raised is what brings in the new helper. The
         // job then has another process, while pid() still gives the one first installed.
         shared.helper().setBundledHelperVersion("2.0");
         InstalledHelper::releaseController();
         EXPECT_TRUE(connected());
         EXPECT_NE(InstalledHelper::helperJob()["PID"].asInteger(), shared.pid());
     }},
};

void PrintTo(const HelperDisturbance& disturbance, std::ostream* out) {
    *out << disturbance.kind;
}

class SharedHelperDisturbedTest : public SharedHelperTest, public ::testing::WithParamInterface<HelperDisturbance> {};

// Unlike the state cases, nothing of the old install may be kept: the root, the process and the
// count of installs must all differ.
TEST_P(SharedHelperDisturbedTest, TheNextCaseHasAHelperInstalledAnew) {
    SharedHelper& first = SharedHelper::forCase(world());
    const int installs = SharedHelper::installs();
    const pid_t old = first.pid();
    // The path is copied now, because the old root is expected to be gone after the next forCase.
    const fs::path oldRoot = first.root().path();
    GetParam().disturb(first);
    // Read after the disturbance, as launchd's job may by then run a different process from the
    // one recorded above, and that one has to end too.
    const pid_t replacement = static_cast<pid_t>(InstalledHelper::helperJob()["PID"].asInteger(0));
    InstalledHelper::releaseController();

    SharedHelper& next = SharedHelper::forCase(world());
    EXPECT_EQ(SharedHelper::installs(), installs + 1);
    EXPECT_NE(next.pid(), old);
    EXPECT_NE(next.root().path(), oldRoot);
    EXPECT_FALSE(fs::exists(oldRoot));
    EXPECT_TRUE(connected()->ensurePathExists("/private/tmp/served"));
    EXPECT_TRUE(mac::Journal::entries("JobBless").empty()) << "the new install's traces are gone too";
    InstalledHelper::releaseController();
    // Processes end in their own time, so this waits instead of checking once.
    EXPECT_TRUE(waitUntilEnded(old));
    EXPECT_TRUE(waitUntilEnded(replacement)) << "no helper of the old root is left running";
}

INSTANTIATE_TEST_SUITE_P(Ways, SharedHelperDisturbedTest, ::testing::ValuesIn(kDisturbances),
                         [](const ::testing::TestParamInfo<HelperDisturbance>& info) {
                             return "Way" + std::to_string(info.index);
                         });

} // namespace
} // namespace simhelper
