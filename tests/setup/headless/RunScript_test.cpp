// ./run as a person meets it, on a copy of the script with stand-ins for what it calls (the package
// query, CMake, sleep, the world tool, the simulators, Setup): a wrong command line ends at once with
// the run's own message and status 2; a run whose tree is current starts Setup without configuring
// anew, with one package query and no polling for the simulators; the simulators' logs are private; the helper
// the set-up started in the root stops with the simulators. A signal to the run reaches Setup, and everything the
// run started ends with it, also when the run is killed; the world's folder and what the command line names are
// kept safe.
#include "support/TempRoot.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeProgram(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/usr/bin/env bash\n" << body;
    fs::permissions(file, fs::perms::owner_all);
}

// Whether a process still runs (a zombie does not).
bool running(pid_t pid) {
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Where ./run is called from and what RS_PLATFORM_ROOT says (the fixture's root unless given).
struct RunCaller {
    std::string folder = "."; // below the checkout
    std::string root;
    std::string display;             // DISPLAY, where an X server answers (none unless given)
    std::optional<std::string> jobs; // JOBS (unset unless given)
    // What runs the script: "exec" makes the script the started process itself (in start()); "exec timeout 600"
    // puts timeout between, which passes a signal it gets on to the script and to its whole process group.
    std::string via = "timeout 120";
    std::string script; // how the script is named on the command line (its absolute path unless given)
};

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "rs-run-script-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        top_ = pattern;
        const fs::path source = testsupport::TempRoot::sourceDir();
        fs::create_directories(top_ / "scripts");
        fs::copy_file(source / "run", top_ / "run");
        for (const char* script : {"install-deps.sh", "release-tree.sh", "run-fuzz.sh", "run-guard.sh", "run-world.sh"})
            fs::copy_file(source / "scripts" / script, top_ / "scripts" / script);
        fs::create_directories(top_ / "sim" / "worlds");
        fs::copy(source / "sim" / "worlds" / "scenarios", top_ / "sim" / "worlds" / "scenarios");
        root_ = top_ / "root";

        // Each stand-in notes its call; CMake's configure leaves the tree configured as ./run asks.
        const std::string note = "echo \"$(basename \"$0\") $*\" >>" + (top_ / "calls").string() + "\n";
        writeProgram(top_ / "bin" / "dpkg-query", note + R"(for p in "$@"; do
  case $p in -*) ;; *) case "$*" in *Status-Abbrev*) echo "ii  $p" ;; *) printf 'install ok installed' ;; esac ;; esac
done
)");
        // A build prints ninja's lines: three steps while the checkout holds a file "work", a failing step
        // while it holds "broken", else none.
        writeProgram(top_ / "bin" / "cmake", note + "top='" + top_.string() + "'\n" + R"(if [ "$1" = -S ]; then
  mkdir -p build
  : >build/build.ninja
  printf 'CMAKE_BUILD_TYPE:STRING=Release\nRS_BUILD_TESTS:BOOL=OFF\nRS_BUILD_BENCH:BOOL=OFF\n' >build/CMakeCache.txt
elif [ -e "$top/broken" ]; then
  printf '[0/2] Re-checking globbed directories...\n[1/2] Building CXX object x.o\nFAILED: x.o\n'
  printf 'x.cpp:1:1: error: oops\nninja: build stopped: subcommand failed.\n'
  exit 1
elif [ -e "$top/work" ]; then
  printf '[0/2] Re-checking globbed directories...\n[1/3] Building CXX object a.o\n'
  printf 'a.cpp:2:3: warning: unused variable\n[2/3] Linking CXX static library liba.a\n[3/3] Linking CXX executable Setup\n'
else
  printf '[0/2] Re-checking globbed directories...\nninja: no work to do.\n'
fi
)");
        writeProgram(top_ / "bin" / "sleep", note + "exec /bin/sleep \"$@\"\n");
        // An X server answers on any display, unless the checkout holds a file "no-x".
        writeProgram(top_ / "bin" / "xdpyinfo", "[ ! -e '" + (top_ / "no-x").string() + "' ]\n");
        // The world tool empties the root, keeping the folder itself and the run's lock, and marks it as a world's;
        // it notes the umask it was given in "umask". While the checkout holds a file "plant", it leaves a link to
        // the checkout's "victim" where the run records its processes.
        writeProgram(top_ / "build" / "sim" / "sim-world",
                     note + "top='" + top_.string() + "'\n" + R"(umask >"$top/umask"
while [ $# -gt 0 ]; do
  if [ "$1" = --root ]; then
    mkdir -p "$2/.sim"
    find "$2" -mindepth 1 ! -path "$2/.sim" ! -path "$2/.sim/run.lock" -delete
    : >"$2/.sim/world-root"
    if [ -e "$top/plant" ]; then ln -s "$top/victim" "$2/.sim/run.pids"; fi
  fi
  shift
done
)");
        // Each program the run starts notes in "recorded" whether the run's record names it as it starts.
        const auto recorded = [&](const std::string& role) {
            return "if grep -qx \"" + role +
                   " $$\" \"$RS_PLATFORM_ROOT/.sim/run.pids\"; then r=recorded; else r=unrecorded; "
                   "fi\necho \"$(basename \"$0\") $r\" >>'" +
                   (top_ / "recorded").string() + "'\n";
        };
        // The simulators say they serve a moment after they start, and serve until SIGTERM, or, as the real ones
        // do, until no process holds the lock the run names. While the checkout holds a file "stubborn", router-sim
        // notes each SIGTERM in "sim-signals" and ends only on the second.
        const std::string serve = "top='" + top_.string() + "'\n" + R"sh(stubborn=
[ -e "$top/stubborn" ] && [ "$(basename "$0")" = router-sim ] && stubborn=yes
if [ -n "$stubborn" ]; then
  terms=0
  trap 'terms=$((terms + 1)); echo TERM >>"$top/sim-signals"; [ $terms -lt 2 ] || exit 0' TERM
fi
while [ -z "${RS_RUN_LOCK:-}" ] || ! flock -n -s "$RS_RUN_LOCK" true; do /bin/sleep 0.1; done
)sh";
        writeProgram(top_ / "build" / "sim" / "router" / "router-sim",
                     note + recorded("simulator") + "/bin/sleep 0.3\necho 'router-sim: r1 -> 127.0.0.1:8080'\n" +
                         serve);
        writeProgram(top_ / "build" / "sim" / "maker" / "maker-sim",
                     note + recorded("simulator") +
                         "/bin/sleep 0.2\necho 'maker-sim: http 127.0.0.1:1 https 127.0.0.1:2'\n"
                         "echo 'maker-sim: serving example'\n" +
                         serve);
        // Setup (and the screenshot walk) blesses a helper: a program in the root, started on its own with the
        // root as an absolute path, its PID in launchd's state. While the checkout holds a file "hold", the first
        // Setup takes it away, says so in "held" and waits for a line on the pipe "release". While it holds a file
        // "connect", Setup says "Connecting" and waits for INT, TERM or HUP: then it notes the signal in
        // "signals", whether the simulators still run in "restore" (as the router is put back; while the
        // checkout holds "slow-restore", until a line on the pipe "release"), and ends with the signal's status.
        const std::string hold = "top='" + top_.string() + "'\n" + R"(if [ -e "$top/hold" ]; then
  rm "$top/hold"
  : >"$top/held"
  read -r _ <"$top/release"
fi
)";
        // Setup --check refuses an answers file that says "broken".
        const std::string check = R"(if [ "${4:-}" = --check ]; then
  if grep -q broken "$3"; then echo "Setup: $3: line 1: broken" >&2; exit 2; fi
  exit 0
fi
)";
        const std::string connect = "top='" + top_.string() + "'\n" + R"sh(if [ -e "$top/connect" ]; then
  got=
  trap 'got=${got:-INT}; echo INT >>"$top/signals"' INT
  trap 'got=${got:-TERM}; echo TERM >>"$top/signals"' TERM
  trap 'got=${got:-HUP}; echo HUP >>"$top/signals"' HUP
  echo "Connecting: looking for your router"
  # Short naps: a signal whose trap runs just before a wait would not end a long one.
  while [ -z "$got" ]; do
    /bin/sleep 0.05 &
    wait $! || true
  done
  up=yes
  for pid in $(sed -n 's/^simulator //p' "$RS_PLATFORM_ROOT/.sim/run.pids"); do
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null)
    [ -n "$state" ] && [ "${state%% *}" != Z ] || up=
    echo "$pid [$state]" >>"$top/states"
  done
  grep Sig /proc/self/status >>"$top/states"; ps -eo pid,ppid,pgid,sid,stat,args >>"$top/states"
  if [ -n "$up" ]; then echo "simulators up"; else echo "simulators gone"; fi >>"$top/restore"
  # While the checkout holds "slow-restore", putting the router back takes until a line on the pipe "release".
  if [ -e "$top/slow-restore" ]; then read -r _ <"$top/release"; fi
  echo "Set-up cancelled."
  case $got in INT) exit 130 ;; TERM) exit 143 ;; HUP) exit 129 ;; esac
fi
)sh";
        const std::string setup = note + check + recorded("setup") +
                                  R"(tools="$RS_PLATFORM_ROOT/Library/PrivilegedHelperTools"
mkdir -p "$tools" "$RS_PLATFORM_ROOT/.sim/state"
cp /bin/sleep "$tools/tarvolk.helper"
RS_PLATFORM_ROOT=$(realpath -ms "$RS_PLATFORM_ROOT") setsid "$tools/tarvolk.helper" 600 </dev/null >/dev/null 2>&1 &
helper=$!
printf '<plist version="1.0">\n<dict>\n\t<key>Jobs</key>\n\t<dict>\n\t\t<key>tarvolk.helper</key>\n\t\t<dict>\n\t\t\t<key>PID</key>\n\t\t\t<integer>%d</integer>\n\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n' $helper >"$RS_PLATFORM_ROOT/.sim/state/launchd.plist"
)" + R"sh(# Like the blessing service, Setup goes on once the helper runs its own program.
exe=$(realpath "$tools/tarvolk.helper")
for _ in $(seq 1000); do [ "$(readlink /proc/$helper/exe)" = "$exe" ] && break; /bin/sleep 0.01; done
)sh" + hold + connect + R"(echo "Set-up complete."
)";
        writeProgram(top_ / "build" / "src" / "setupprogram" / "Setup", setup);
        // The walk's check refuses answers that type values.
        writeProgram(top_ / "build" / "tools" / "setup-screenshots", R"(if [ "${3:-}" = --check ]; then
  if grep -q = "$2"; then echo "setup-screenshots: $2: the walk types no values" >&2; exit 2; fi
  exit 0
fi
)" + setup);
    }

    void TearDown() override {
        if (started_ > 0) {
            // A run still held in Setup (the test failed on the way) is let go and ended.
            const int release = ::open((top_ / "release").c_str(), O_WRONLY | O_NONBLOCK);
            if (release >= 0) {
                [[maybe_unused]] const ssize_t written = ::write(release, "\n", 1);
                ::close(release);
            }
            ::kill(started_, SIGTERM);
            ::waitpid(started_, nullptr, 0);
        }
        if (helper_ > 1)
            ::kill(helper_, SIGKILL);
        fs::remove_all(top_);
    }

    struct Result {
        int status = -1;
        std::string out, err;
    };

    // The shell command that runs ./run, its output in the checkout's files NAME.out and NAME.err.
    std::string command(const std::vector<std::string>& args, const RunCaller& caller, const std::string& name) {
        const fs::path folder = top_ / caller.folder;
        fs::create_directories(folder);
        std::string command = "cd '" + folder.string() + "' && " +
                              (caller.jobs ? "export JOBS='" + *caller.jobs + "'; " : "unset JOBS; ") +
                              (caller.display.empty() ? "unset DISPLAY; " : "DISPLAY='" + caller.display + "' ") +
                              "PATH='" + (top_ / "bin").string() + "':\"$PATH\" " + "RS_PLATFORM_ROOT='" +
                              (caller.root.empty() ? root_.string() : caller.root) + "' " + caller.via + " bash '" +
                              (caller.script.empty() ? (top_ / "run").string() : caller.script) + "'";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        return command + " >'" + (top_ / (name + ".out")).string() + "' 2>'" + (top_ / (name + ".err")).string() +
               "' </dev/null";
    }
    Result result(int raw, const std::string& name) const {
        Result result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readText(top_ / (name + ".out"));
        result.err = readText(top_ / (name + ".err"));
        return result;
    }

    Result run(const std::vector<std::string>& args, const RunCaller& caller = {}) {
        fs::remove(top_ / "calls");
        return result(std::system(command(args, caller, "run").c_str()), "run");
    }

    // A run that goes on beside the test, in a process group of its own (as a shell's job is); finish() waits
    // for its end.
    pid_t start(const std::vector<std::string>& args, const RunCaller& caller = {}) {
        const std::string line = command(args, caller, "started");
        fs::remove(top_ / "started.out");
        fs::remove(top_ / "started.err");
        started_ = ::fork();
        if (started_ == 0) {
            ::setpgid(0, 0);
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(started_, started_);
        return started_;
    }
    // Waits (generously) until what the started run brings about is seen; false when the run ended without it.
    bool awaitFromRun(pid_t pid, const std::string& what, const std::function<bool()>& seen) {
        bool found = false;
        testsupport::waitUntil(what, [&] {
            found = seen();
            if (found || ::waitpid(pid, nullptr, WNOHANG) == 0)
                return found;
            found = seen(); // what the run did just before it ended
            return true;
        });
        return found;
    }
    // Waits (generously) until the started run's output holds the text; false when the run ended first.
    bool awaitOutput(pid_t pid, const std::string& text) {
        return awaitFromRun(pid, "\"" + text + "\" in the run's output",
                            [&] { return readText(top_ / "started.out").find(text) != std::string::npos; });
    }
    // Whether the world is free for a run (no run, and no guard of one, holds its lock), waiting for it
    // generously.
    ::testing::AssertionResult worldFreed(const fs::path& root) {
        return testsupport::waitUntil("the world's lock to be let go", [&] {
            const int fd = ::open((root / ".sim" / "run.lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0)
                ::close(fd);
            return free;
        });
    }
    // The processes the run recorded in the world (its simulators and Setup) that still run.
    std::vector<pid_t> recordedRunning(const fs::path& root) {
        std::vector<pid_t> found;
        std::istringstream lines(readText(root / ".sim" / "run.pids"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string role, pid;
            if (fields >> role >> pid && role != "ended" && running(static_cast<pid_t>(std::stoi(pid))))
                found.push_back(static_cast<pid_t>(std::stoi(pid)));
        }
        return found;
    }
    // The guards that run for the world: scripts/run-guard.sh with the world's root in its environment.
    std::vector<pid_t> guardsOf(const fs::path& root) {
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = static_cast<pid_t>(std::stoi(name));
            if (readText(entry.path() / "cmdline").find("run-guard.sh") != std::string::npos &&
                environmentOf(pid).find("RS_PLATFORM_ROOT=" + root.string() + '\0') != std::string::npos &&
                running(pid))
                found.push_back(pid);
        }
        return found;
    }
    // A process's environment, NUL-separated, with a NUL before its first entry.
    static std::string environmentOf(pid_t pid) { return '\0' + readText("/proc/" + std::to_string(pid) + "/environ"); }
    // Kills the started run's whole group and its one guard, the guard stopped first so that it goes together with
    // the run and no other takes its place; the world is then free, the run's record says it ended, and no guard is
    // left.
    void killGroupAndGuard(pid_t run) {
        const std::vector<pid_t> guards = guardsOf(root_);
        ASSERT_EQ(guards.size(), 1u);
        ASSERT_EQ(::kill(guards[0], SIGSTOP), 0);
        ASSERT_EQ(::kill(-run, SIGKILL), 0);
        finish(run);
        ASSERT_EQ(::kill(guards[0], SIGKILL), 0);
        EXPECT_TRUE(worldFreed(root_));
        EXPECT_TRUE(recordedEnded(root_)) << readText(root_ / ".sim" / "run.pids");
        EXPECT_EQ(guardsOf(root_), std::vector<pid_t>{});
    }
    // Waits (generously) until the world has one guard other than the one given, and returns it (-1 when none came).
    pid_t awaitNewGuard(const fs::path& root, pid_t old) {
        pid_t found = -1;
        testsupport::waitUntil("a new guard", [&] {
            const std::vector<pid_t> guards = guardsOf(root);
            found = guards.size() == 1 && guards[0] != old ? guards[0] : -1;
            return found > 0;
        });
        return found;
    }
    // Waits (generously) until the started run has made the file; false when the run ended first.
    bool awaitFile(pid_t pid, const fs::path& file) {
        return awaitFromRun(pid, file.string() + " made by the run", [&] { return fs::exists(file); });
    }
    // Waits (generously) until the text is in the file.
    ::testing::AssertionResult awaitText(const fs::path& file, const std::string& text) {
        return testsupport::waitUntil("\"" + text + "\" in " + file.string(),
                                      [&] { return readText(file).find(text) != std::string::npos; });
    }
    // Waits (generously) until none of the processes the run recorded in the world runs.
    ::testing::AssertionResult recordedEnded(const fs::path& root) {
        return testsupport::waitUntil("every process the run recorded to end",
                                      [&] { return recordedRunning(root).empty(); });
    }
    Result finish(pid_t pid) {
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        started_ = -1;
        return result(raw, "started");
    }
    // Whether the helper the stand-in Setup left in the root still runs (it is then ended here).
    bool helperRunsIn(const fs::path& root) {
        std::smatch pid;
        const std::string state = readText(root / ".sim" / "state" / "launchd.plist");
        if (!std::regex_search(state, pid, std::regex("<integer>([0-9]+)</integer>")))
            return false;
        helper_ = static_cast<pid_t>(std::stoi(pid[1].str()));
        const bool runs = running(helper_);
        if (runs)
            ::kill(helper_, SIGKILL);
        return runs;
    }
    std::vector<std::string> calls(const std::string& program) const {
        std::vector<std::string> out;
        std::istringstream lines(readText(top_ / "calls"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(program + " ", 0) == 0 || line == program)
                out.push_back(line);
        return out;
    }

    fs::path top_, root_;
    pid_t helper_ = -1;
    pid_t started_ = -1;
};

TEST_F(RunScript, AWrongCommandLineEndsAtOnceWithTheRunsOwnMessage) {
    // An answers file that is a FIFO no one writes to: refused as it is, not waited on.
    ASSERT_EQ(::mkfifo((top_ / "answers.fifo").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--time", "0"}, "run: --time takes \"real\" or a positive number, not \"0\""},
        {{"--time", "abc"}, "run: --time takes \"real\" or a positive number, not \"abc\""},
        {{"--time", "-5"}, "run: --time takes \"real\" or a positive number, not \"-5\""},
        {{"--time", "0.0"}, "run: --time takes \"real\" or a positive number, not \"0.0\""},
        {{"--time"}, "run: --time needs \"real\" or a number"},
        {{"--scenario"}, "run: --scenario needs a name"},
        {{"--scenario", ""}, "run: --scenario needs a name"},
        {{"--scenario", "nonesuch"}, "run: no scenario \"nonesuch\""},
        {{"--scenario", "../scenarios/pppoe"}, "run: no scenario \"../scenarios/pppoe\""},
        {{"--fast"}, "run: unknown option --fast"},
        {{"--language"}, "run: --language needs de, en or he"},
        {{"--language", "fr"}, "run: --language takes de, en or he, not \"fr\""},
        {{"--language", "../de"}, "run: --language takes de, en or he, not \"../de\""},
        {{"--answers"}, "run: --answers needs a file"},
        {{"--answers", "missing.answers"}, "run: no answers file \"missing.answers\""},
        {{"--answers", "sim"}, "run: the answers file \"sim\" is not a regular file"},
        {{"--answers", "answers.fifo"}, "run: the answers file \"answers.fifo\" is not a regular file"},
        {{"--answers", "/dev/null"}, "run: the answers file \"/dev/null\" is not a regular file"},
        {{"--screenshots", "pictures", "--answers", "sim/worlds/scenarios/factory-fresh.answers"},
         "run: --answers is for a headless set-up; --screenshots walks the scenario's answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.err.rfind(c.message + "\n", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Try ./run --help."), std::string::npos) << result.err;
        // Nothing installed, built or laid out.
        EXPECT_EQ(readText(top_ / "calls"), "");
        EXPECT_FALSE(fs::exists(root_));
    }
    for (const char* good : {"2.5", "real", "10"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(run({"--time", good, "--scenario", "pppoe"}).status, 0);
        helper_ = -1;
    }
}

TEST_F(RunScript, TheHelpNamesEveryForm) {
    const Result result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* form : {"./run [--scenario NAME] [--time real|N]", "[--language de|en|he]", "./run --answers FILE",
                             "./run FILE.xml", "./run --help", "factory-fresh", "wrong-model"})
        EXPECT_NE(result.out.find(form), std::string::npos) << form << "\n" << result.out;
}

TEST_F(RunScript, ASecondRunStartsSetupAtOnceAndTheHelperStopsWithTheSimulators) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const Result result = run({});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_NE(result.out.find("router-sim: r1 -> 127.0.0.1:8080\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("maker-sim: serving example\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("Set-up complete."), std::string::npos) << result.out;
        // One package query; CMake configures a missing tree only; the simulators are not polled.
        EXPECT_EQ(calls("dpkg-query").size(), 1u);
        std::size_t configures = 0;
        for (const std::string& call : calls("cmake"))
            configures += call.rfind("cmake -S", 0) == 0;
        EXPECT_EQ(configures, round == 1 ? 1u : 0u) << readText(top_ / "calls");
        EXPECT_TRUE(calls("sleep").empty()) << readText(top_ / "calls");
        EXPECT_EQ(calls("Setup").size(), 1u);
        // The simulators' logs are the user's alone, whatever the umask.
        struct stat logs {};
        ASSERT_EQ(::stat((root_ / ".sim" / "logs").c_str(), &logs), 0);
        EXPECT_EQ(logs.st_mode & 07777, 0700u);

        // The helper Setup left running in the root is gone once ./run has ended.
        ASSERT_TRUE(fs::exists(root_ / ".sim" / "state" / "launchd.plist"));
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// One clock for the whole run: Setup gets the simulators' --time, in the wizard as in the headless mode.
TEST_F(RunScript, EveryPartOfARunKeepsOnePace) {
    const struct {
        std::vector<std::string> args;
        std::string display, setup;
    } cases[] = {
        {{}, ":7", "Setup --time 10"},
        {{"--time", "real"}, ":7", "Setup --time real"},
        {{"--time", "2.5"}, ":7", "Setup --time 2.5"},
        {{"--time", "real"}, "", "Setup --headless --answers sim/worlds/scenarios/factory-fresh.answers --time real"},
        {{"--headless"}, ":7", "Setup --headless --answers sim/worlds/scenarios/factory-fresh.answers --time 10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        const Result result = run(c.args, {.display = c.display});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(calls("Setup"), std::vector<std::string>{c.setup});
        const std::string time = c.setup.substr(c.setup.rfind(' ') + 1);
        for (const char* simulator : {"router-sim", "maker-sim"})
            EXPECT_NE(readText(top_ / "calls")
                          .find(std::string(simulator) + " --root " + root_.string() + " --time " + time + "\n"),
                      std::string::npos)
                << readText(top_ / "calls");
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

TEST_F(RunScript, TheMacsLanguageIsPickedOnTheCommandLine) {
    const struct {
        std::vector<std::string> args;
        std::string layout; // what the world tool is told
        std::string program;
    } cases[] = {
        {{}, "--scenario sim/worlds/scenarios/factory-fresh.plist --root", "Setup"},
        {{"--language", "de"}, "--scenario sim/worlds/scenarios/factory-fresh.plist --language de --root", "Setup"},
        {{"--language", "he", "--headless", "--scenario", "pppoe"},
         "--scenario sim/worlds/scenarios/pppoe.plist --language he --root",
         "Setup"},
        {{"--screenshots", "pictures", "--language", "en"},
         "--scenario sim/worlds/scenarios/factory-fresh.plist --language en --root",
         "setup-screenshots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const Result result = run(c.args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        ASSERT_EQ(calls("sim-world").size(), 1u);
        EXPECT_NE(calls("sim-world")[0].find(" " + c.layout + " "), std::string::npos) << calls("sim-world")[0];
        EXPECT_EQ(calls(c.program).size(), 1u) << readText(top_ / "calls");
        helperRunsIn(root_);
    }
}

// ./run --answers FILE: the headless set-up with one's own answers, read whole before a world is laid out.
TEST_F(RunScript, YourOwnAnswersFileIsCheckedBeforeTheWorldIsLaidOut) {
    const fs::path mine = top_ / "elsewhere" / "mine.answers";
    fs::create_directories(mine.parent_path());
    std::ofstream(mine) << "answer HSCEditGeneratedSettings\n";
    const Result good = run({"--answers", "mine.answers"}, {.folder = "elsewhere", .display = ":7"});
    ASSERT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_EQ(calls("Setup"), (std::vector<std::string>{"Setup --headless --answers " + mine.string() + " --check",
                                                        "Setup --headless --answers " + mine.string() + " --time 10"}));
    EXPECT_FALSE(helperRunsIn(root_));

    fs::remove_all(root_);
    std::ofstream(mine) << "broken\n";
    const Result broken = run({"--answers", "mine.answers"}, {.folder = "elsewhere"});
    EXPECT_EQ(broken.status, 2) << broken.out << broken.err;
    EXPECT_EQ(broken.err.rfind("run: " + mine.string() + ": line 1: broken\n", 0), 0u) << broken.err;
    EXPECT_EQ(calls("Setup"), std::vector<std::string>{"Setup --headless --answers " + mine.string() + " --check"});
    for (const char* program : {"sim-world", "router-sim", "maker-sim"})
        EXPECT_TRUE(calls(program).empty()) << program;
    // Nothing in the world but the run's lock.
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        EXPECT_TRUE(entry.path() == root_ / ".sim" || entry.path() == root_ / ".sim" / "run.lock") << entry.path();
}

// One line of progress while something is built, none when nothing is; the compiler's lines in the log,
// and on the error output when the build fails.
TEST_F(RunScript, TheBuildShowsOneLineOfProgress) {
    const fs::path log = top_ / "build" / "build-output.log";
    const Result idle = run({});
    ASSERT_EQ(idle.status, 0) << idle.out << idle.err;
    EXPECT_EQ(idle.out.find("Building"), std::string::npos) << idle.out;
    EXPECT_EQ(idle.out.find("ninja"), std::string::npos) << idle.out;
    EXPECT_EQ(idle.out.find("[0/2]"), std::string::npos) << idle.out;
    EXPECT_NE(readText(log).find("ninja: no work to do."), std::string::npos);
    EXPECT_FALSE(helperRunsIn(root_));

    std::ofstream(top_ / "work").close();
    const Result built = run({});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(built.out.rfind("Building (3 steps, the compiler's lines in build/build-output.log)...\n", 0), 0u)
        << built.out;
    EXPECT_EQ(built.out.find("Building", 1), std::string::npos) << built.out;
    EXPECT_EQ(built.out.find("[1/3]"), std::string::npos) << built.out;
    EXPECT_EQ(built.out.find("warning"), std::string::npos) << built.out;
    EXPECT_EQ(built.err, "");
    EXPECT_NE(readText(log).find("a.cpp:2:3: warning: unused variable"), std::string::npos);
    EXPECT_FALSE(helperRunsIn(root_));

    std::ofstream(top_ / "broken").close();
    const Result broken = run({});
    EXPECT_EQ(broken.status, 1) << broken.out << broken.err;
    EXPECT_NE(broken.err.find("FAILED: x.o\nx.cpp:1:1: error: oops\n"), std::string::npos) << broken.err;
    EXPECT_EQ(broken.err.find("[1/2]"), std::string::npos) << broken.err;
    EXPECT_TRUE(calls("sim-world").empty());
    EXPECT_TRUE(calls("Setup").empty());
}

// JOBS caps the build's parallel jobs (one per processor unless given); a JOBS that is no positive whole number
// ends the run with its own message before anything is made.
TEST_F(RunScript, JobsCapsTheBuild) {
    std::string processors;
    if (FILE* nproc = ::popen("nproc", "r")) {
        char line[32] = {};
        if (std::fgets(line, sizeof line, nproc))
            processors = std::string(line, std::strcspn(line, "\n"));
        ::pclose(nproc);
    }
    ASSERT_FALSE(processors.empty());
    const struct {
        std::optional<std::string> jobs;
        std::string built; // the -j of every build, or empty when the run is refused
    } cases[] = {{std::nullopt, processors}, {"", processors}, {"3", "3"}, {"0", ""}, {"four", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs.value_or("(unset)"));
        fs::remove_all(root_);
        const Result result = run({}, {.jobs = c.jobs});
        std::vector<std::string> builds;
        for (const std::string& call : calls("cmake"))
            if (call.rfind("cmake --build", 0) == 0)
                builds.push_back(call);
        if (c.built.empty()) {
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.err, "run: JOBS takes a positive whole number, not \"" + *c.jobs + "\"\n");
            EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
            EXPECT_FALSE(fs::exists(root_));
        } else {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            ASSERT_FALSE(builds.empty()) << readText(top_ / "calls");
            for (const std::string& build : builds)
                EXPECT_NE(build.find(" -j " + c.built + " "), std::string::npos) << build;
        }
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// ./test's fuzz run: the fuzzer's progress goes to its log; the terminal gets the summary, or the report of a
// crash.
TEST_F(RunScript, TheFuzzRunShowsItsSummary) {
    const fs::path build = top_ / "fuzz-build";
    writeProgram(build / "hnap_parse_fuzz", R"sh(for i in $(seq 1 1000); do echo "#$i	NEW    cov: 12 ft: 34" >&2; done
if [ -e "$(dirname "$0")/crash" ]; then
  echo "==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1" >&2
  echo "SUMMARY: AddressSanitizer: heap-buffer-overflow" >&2
  exit 1
fi
echo "Done 1000 runs in 1 second(s)" >&2
echo "stat::number_of_executed_units: 1000" >&2
echo "stat::new_units_added:          12" >&2
)sh");
    const auto fuzz = [&] {
        const std::string command = "cd '" + top_.string() + "' && PATH='" + (top_ / "bin").string() +
                                    "':\"$PATH\" RS_FUZZ_BUILD='" + build.string() + "' RS_FUZZ_SECONDS=1 " +
                                    "bash scripts/run-fuzz.sh >'" + (top_ / "fuzz.out").string() + "' 2>'" +
                                    (top_ / "fuzz.err").string() + "' </dev/null";
        return result(std::system(command.c_str()), "fuzz");
    };
    const Result summary = fuzz();
    EXPECT_EQ(summary.status, 0) << summary.out << summary.err;
    EXPECT_EQ(summary.err, "");
    EXPECT_EQ(summary.out, "Fuzzing the HNAP response parser for 1 s (its output: " + build.string() +
                               "/fuzz.log)\nDone 1000 runs in 1 second(s)\nstat::number_of_executed_units: 1000\n"
                               "stat::new_units_added:          12\n");

    std::ofstream(build / "crash").close();
    const Result crash = fuzz();
    EXPECT_EQ(crash.status, 1) << crash.out << crash.err;
    EXPECT_NE(crash.err.find("==7==ERROR: AddressSanitizer: heap-buffer-overflow"), std::string::npos) << crash.err;
    EXPECT_EQ(crash.err.find("#1"), std::string::npos) << crash.err.substr(0, 500);
}

TEST_F(RunScript, ASecondRunInTheSameWorldIsRefusedBeforeItTouchesAnything) {
    ASSERT_EQ(::mkfifo((top_ / "release").c_str(), 0600), 0);
    std::ofstream(top_ / "hold").close();
    const pid_t first = start({"--headless"});
    // The first run is in Setup once "held" is there (or it ended before: its status tells why).
    ASSERT_TRUE(awaitFile(first, top_ / "held")) << readText(top_ / "started.err");
    const std::string state = readText(root_ / ".sim" / "state" / "launchd.plist");
    ASSERT_NE(state, "");

    const Result second = run({"--headless"});
    EXPECT_EQ(second.status, 2) << second.out << second.err;
    EXPECT_EQ(second.err.rfind("run: a set-up is already running in the world at " + root_.string(), 0), 0u)
        << second.err;
    EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
    EXPECT_EQ(readText(root_ / ".sim" / "state" / "launchd.plist"), state);

    // A run in a world of its own goes on beside it.
    const Result beside = run({"--headless"}, {.root = (top_ / "another").string()});
    EXPECT_EQ(beside.status, 0) << beside.out << beside.err;
    EXPECT_FALSE(helperRunsIn(top_ / "another"));

    std::ofstream(top_ / "release") << "go\n";
    const Result firstResult = finish(first);
    EXPECT_EQ(firstResult.status, 0) << firstResult.out << firstResult.err;
    EXPECT_NE(firstResult.out.find("Set-up complete."), std::string::npos) << firstResult.out;
    EXPECT_FALSE(helperRunsIn(root_));
    // Once it has ended, the world is free again.
    EXPECT_EQ(run({"--headless"}).status, 0);
    EXPECT_FALSE(helperRunsIn(root_));
}

TEST_F(RunScript, ARelativeRootIsTheCallersAndItsHelperStopsWithTheRun) {
    const struct {
        std::string root, world; // RS_PLATFORM_ROOT, and the world's folder below the checkout
    } cases[] = {
        {"myfiles", "elsewhere/myfiles"},
        {"./a/../myfiles/", "elsewhere/myfiles"},
        {"../sideways", "sideways"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const Result result = run({"--headless"}, {.folder = "elsewhere", .root = c.root});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        const fs::path world = top_ / c.world;
        EXPECT_EQ(calls("sim-world").size(), 1u);
        EXPECT_NE(readText(top_ / "calls").find("--root " + world.string() + " "), std::string::npos)
            << readText(top_ / "calls");
        EXPECT_FALSE(fs::exists(top_ / "myfiles"));
        ASSERT_TRUE(fs::exists(world / ".sim" / "state" / "launchd.plist"));
        EXPECT_FALSE(helperRunsIn(world));
        fs::remove_all(world);
    }
}

// Runs a script of the checkout (./test, a script of scripts/) as the fixture runs ./run, its output in NAME.out and
// NAME.err.
std::string scriptCommand(const fs::path& top, const std::string& script, const std::optional<std::string>& jobs,
                          const std::vector<std::string>& args, const std::string& name) {
    std::string command = "cd '" + top.string() + "' && " +
                          (jobs ? "export JOBS='" + *jobs + "'; " : std::string("unset JOBS; ")) + "PATH='" +
                          (top / "bin").string() + "':\"$PATH\" timeout 300 bash " + script;
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return command + " >'" + (top / (name + ".out")).string() + "' 2>'" + (top / (name + ".err")).string() +
           "' </dev/null";
}

// ./test as a person meets it: one line of build progress (none when the tree is current), the fuzz run's summary
// and ctest's own lines; nothing of the build tool's or ctest's workings, on a second run as on the first.
TEST_F(RunScript, TheTestsShowOnlyTheirProgressAndOutcome) {
    fs::copy_file(testsupport::TempRoot::sourceDir() / "test", top_ / "test");
    writeProgram(top_ / "scripts" / "check-format.sh", "exit 0\n");
    fs::remove(top_ / "scripts" / "run-fuzz.sh");
    writeProgram(top_ / "scripts" / "run-fuzz.sh", "echo 'Done 10 runs in 1 second(s)'\n");
    // The sanitizer tree's configure leaves one test for ctest; its build prints ninja's lines, with two steps while
    // the checkout holds a file "work".
    writeProgram(top_ / "bin" / "cmake", R"(if [ "$1" = -S ]; then
  mkdir -p build-asan
  echo 'CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/clang++-16' >build-asan/CMakeCache.txt
  echo 'add_test(passes /bin/true)' >build-asan/CTestTestfile.cmake
elif [ -e work ]; then
  printf '[0/2] Re-checking globbed directories...\n[1/2] Building CXX object a.o\n[2/2] Linking CXX executable t\n'
else
  printf '[0/2] Re-checking globbed directories...\nninja: no work to do.\n'
fi
)");
    // The lines a run may print: its progress and ctest's account of the tests.
    const std::regex allowed(
        R"(Building \(2 steps, the compiler's lines in build-asan/build-output\.log\)\.\.\.|)"
        R"(Done 10 runs in 1 second\(s\)|Test project .*|\s+Start +1: passes|)"
        R"(1/1 Test +#1: passes \.+ +Passed +[0-9.]+ sec||100% tests passed, 0 tests failed out of 1|)"
        R"(Total Test time \(real\) = +[0-9.]+ sec)");
    std::ofstream(top_ / "work").close();
    for (const char* pass : {"first", "again"}) {
        SCOPED_TRACE(pass);
        const Result tested = result(std::system(scriptCommand(top_, "test", "3", {}, "test").c_str()), "test");
        fs::remove(top_ / "work");
        ASSERT_EQ(tested.status, 0) << tested.out << tested.err;
        EXPECT_EQ(tested.err, "");
        EXPECT_NE(tested.out.find("100% tests passed"), std::string::npos) << tested.out;
        EXPECT_EQ(tested.out.find("Building") != std::string::npos, std::string(pass) == "first") << tested.out;
        std::istringstream lines(tested.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::regex_match(line, allowed)) << "\"" << line << "\" in\n" << tested.out;
    }
}

// The benchmarks' build takes JOBS as ./run and ./test do: the benchmarks named, or every one, in build-bench.
TEST_F(RunScript, JobsCapsTheBenchmarksBuild) {
    fs::copy_file(testsupport::TempRoot::sourceDir() / "scripts" / "build-bench.sh",
                  top_ / "scripts" / "build-bench.sh");
    fs::create_directories(top_ / "bench");
    fs::create_directories(top_ / "build-bench");
    for (const char* bench : {"alpha_bench.cpp", "beta_bench.cpp"})
        std::ofstream(top_ / "bench" / bench).close();
    const struct {
        std::optional<std::string> jobs;
        std::vector<std::string> names;
        std::string built; // the build's call, or empty when it is refused
    } cases[] = {
        {"2", {"beta_bench"}, "cmake --build build-bench -j 2 --target beta_bench"},
        {"5", {}, "cmake --build build-bench -j 5 --target alpha_bench beta_bench"},
        {"four", {"beta_bench"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs.value_or("(unset)"));
        fs::remove(top_ / "calls");
        const Result built = result(
            std::system(scriptCommand(top_, "scripts/build-bench.sh", c.jobs, c.names, "bench").c_str()), "bench");
        std::vector<std::string> builds;
        for (const std::string& call : calls("cmake"))
            if (call.rfind("cmake --build", 0) == 0)
                builds.push_back(call);
        if (c.built.empty()) {
            EXPECT_EQ(built.status, 2) << built.out << built.err;
            EXPECT_NE(built.err.find("JOBS takes a positive whole number, not \"" + *c.jobs + "\""), std::string::npos)
                << built.err;
            EXPECT_EQ(readText(top_ / "calls"), "");
        } else {
            EXPECT_EQ(built.status, 0) << built.out << built.err;
            EXPECT_EQ(builds, std::vector<std::string>{c.built}) << readText(top_ / "calls");
        }
    }
}

// INT, TERM and HUP to the run, to its whole process group, or through timeout, while Setup is connecting
// (in the wizard or headless): Setup hears it and puts the router back while the simulators still serve, and
// the run ends with Setup's status once everything it started has ended.
TEST_F(RunScript, ASignalReachesSetupAndTheSimulatorsServeUntilItEnds) {
    std::ofstream(top_ / "connect").close();
    const struct {
        int signal;
        const char* name;
        int status;
    } signals[] = {{SIGINT, "INT", 130}, {SIGTERM, "TERM", 143}, {SIGHUP, "HUP", 129}};
    enum class To { TheRun, ItsGroup, Timeout };
    bool wizard = false;
    for (const auto& signal : signals)
        for (const To to : {To::TheRun, To::ItsGroup, To::Timeout}) {
            // The wizard and the headless mode take turns.
            wizard = !wizard;
            const char* display = wizard ? ":7" : "";
            SCOPED_TRACE(std::string(signal.name) +
                         (to == To::TheRun     ? " to the run"
                          : to == To::ItsGroup ? " to its process group"
                                               : " through timeout") +
                         (*display ? ", the wizard" : ", headless"));
            fs::remove(top_ / "signals");
            fs::remove(top_ / "restore");
            const pid_t run = start({}, {.display = display, .via = to == To::Timeout ? "exec timeout 600" : "exec"});
            ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
            if (to == To::TheRun) {
                ASSERT_EQ(::kill(run, signal.signal), 0);
            } else if (to == To::ItsGroup) {
                ASSERT_EQ(::kill(-run, signal.signal), 0);
            } else {
                // timeout sends what it gets to the run, then to the whole group, as when its time is up.
                ASSERT_EQ(::kill(run, signal.signal), 0);
            }
            const Result result = finish(run);
            EXPECT_EQ(result.status, signal.status) << result.out << result.err;
            EXPECT_NE(result.out.find("Set-up cancelled."), std::string::npos) << result.out;
            const std::string got = readText(top_ / "signals");
            EXPECT_EQ(got.substr(0, got.find('\n') + 1), std::string(signal.name) + "\n");
            EXPECT_EQ(readText(top_ / "restore"), "simulators up\n")
                << readText(top_ / "states") << readText(root_ / ".sim" / "logs" / "router-sim.err");
            // Everything the run started has ended, and the world is free.
            EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
            EXPECT_FALSE(helperRunsIn(root_));
            EXPECT_TRUE(worldFreed(root_));
        }
}

// A run killed by SIGKILL: its guard ends Setup (which still puts the router back, the simulators serving), then
// the simulators and the helper; until then the world stays taken, after it the next run goes on. The same for the
// screenshot walk, and for a run killed with its whole process group (Setup, the walk and all).
TEST_F(RunScript, WhatAKilledRunStartedEndsToo) {
    std::ofstream(top_ / "connect").close();
    {
        SCOPED_TRACE("a run while the killed run's Setup puts the router back");
        ASSERT_EQ(::mkfifo((top_ / "release").c_str(), 0600), 0);
        std::ofstream(top_ / "slow-restore").close();
        const pid_t run = start({"--headless"}, {.via = "exec"});
        ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
        ASSERT_EQ(::kill(run, SIGKILL), 0);
        finish(run);
        // The stand-in makes the file, then writes its line: wait for the whole line.
        ASSERT_TRUE(awaitText(top_ / "restore", "\n"));
        ASSERT_EQ(readText(top_ / "restore"), "simulators up\n");
        const Result second = this->run({"--headless"});
        EXPECT_EQ(second.status, 2) << second.out << second.err;
        EXPECT_EQ(second.err.rfind("run: a set-up is already running in the world at " + root_.string(), 0), 0u)
            << second.err;
        EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        std::ofstream(top_ / "release") << "done\n";
        ASSERT_TRUE(worldFreed(root_));
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
        fs::remove(top_ / "slow-restore");
    }
    const struct {
        std::vector<std::string> args;
        bool group;
        const char* restore; // what Setup found as it put the router back ("" when it was killed itself)
    } cases[] = {
        {{"--headless"}, false, "simulators up\n"},
        {{"--screenshots", "pictures"}, false, "simulators up\n"},
        {{"--headless"}, true, ""},
        {{"--screenshots", "pictures"}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.group ? ", its whole group killed" : ", the run killed"));
        fs::remove(top_ / "signals");
        fs::remove(top_ / "restore");
        const pid_t run = start(c.args, {.via = "exec"});
        ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
        const std::vector<pid_t> started = recordedRunning(root_);
        ASSERT_EQ(started.size(), 3u) << readText(root_ / ".sim" / "run.pids");
        ASSERT_EQ(::kill(c.group ? -run : run, SIGKILL), 0);
        const Result result = finish(run);
        EXPECT_EQ(result.status, -1);
        ASSERT_TRUE(worldFreed(root_));
        EXPECT_EQ(readText(top_ / "restore"), c.restore);
        EXPECT_EQ(readText(top_ / "signals"), *c.restore ? "TERM\n" : "");
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
    }
    fs::remove(top_ / "connect");
    const Result next = run({"--headless"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_FALSE(helperRunsIn(root_));
}

// A process an earlier run started that still runs in the world (its guard was killed too) keeps a new run out,
// named; one of another world, or one that has ended, does not.
TEST_F(RunScript, ARunRefusesAWorldWhereAnEarlierRunsProcessLives) {
    const auto spawn = [](const std::string& name, const fs::path& world) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string variable = "RS_PLATFORM_ROOT=" + world.string();
            char* const argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>("600"), nullptr};
            char* const envp[] = {const_cast<char*>(variable.c_str()), nullptr};
            ::execve("/bin/sleep", argv, envp);
            ::_exit(127);
        }
        return pid;
    };
    const struct {
        const char* what;
        fs::path world; // the earlier process's root
        bool refused;
    } cases[] = {
        {"a simulator of this world", root_, true},
        {"a simulator of another world", top_ / "another", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run({"--headless"}).status, 0);
        const pid_t earlier = spawn("router-sim", c.world);
        std::ofstream(root_ / ".sim" / "run.pids", std::ios::app) << "simulator " << earlier << "\n";
        const Result result = run({"--headless"});
        if (c.refused) {
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.err.rfind("run: processes of an earlier run still live in the world at " + root_.string() +
                                           ": router-sim (pid " + std::to_string(earlier) + ").\n",
                                       0),
                      0u)
                << result.err;
            EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        } else {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
        }
        ::kill(earlier, SIGKILL);
        ::waitpid(earlier, nullptr, 0);
        helperRunsIn(root_);
    }
    // Once it has ended (a zombie not yet reaped has ended too), the world is free again.
    ASSERT_EQ(run({"--headless"}).status, 0);
    const pid_t ended = spawn("maker-sim", root_);
    std::ofstream(root_ / ".sim" / "run.pids", std::ios::app) << "simulator " << ended << "\n";
    ::kill(ended, SIGKILL);
    ASSERT_TRUE(testsupport::waitUntil("the killed simulator to end", [&] { return !running(ended); },
                                       {.pause = std::chrono::milliseconds(1)}));
    const Result free = run({"--headless"});
    EXPECT_EQ(free.status, 0) << free.out << free.err;
    ::waitpid(ended, nullptr, 0);
    EXPECT_FALSE(helperRunsIn(root_));
}

// What the command line names is never inside the world (the layout empties its folder), and a folder that is no
// world is not laid out over: each is refused with status 2 before anything is built, what is there kept.
TEST_F(RunScript, NothingNamedOnTheCommandLineIsLaidOutOver) {
    fs::create_directories(root_);
    std::ofstream(root_ / "my.answers") << "answer HSCEditGeneratedSettings\n";
    fs::create_directory_symlink(root_, top_ / "into-world");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--answers", "root/my.answers"},
         "run: the answers file root/my.answers is inside the world's folder " + root_.string() +
             ", which every run lays out afresh; keep it elsewhere\n"},
        {{"--answers", "into-world/my.answers"},
         "run: the answers file into-world/my.answers is inside the world's folder " + root_.string() +
             ", which every run lays out afresh; keep it elsewhere\n"},
        {{"--screenshots", "root/pictures"},
         "run: the screenshots folder " + (top_ / "root" / "pictures").string() + " is inside the world's folder " +
             root_.string() + ", which every run lays out afresh; keep it elsewhere\n"},
        {{"--screenshots", "root"},
         "run: the screenshots folder " + root_.string() + " is inside the world's folder " + root_.string() +
             ", which every run lays out afresh; keep it elsewhere\n"},
        // A folder with files that no layout made.
        {{"--headless"},
         "run: refusing to lay out a world in " + root_.string() +
             ": the folder holds files that no world layout made (a world is laid out only in a missing or empty "
             "folder, or over an earlier world); nothing was changed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_EQ(result.err, c.message + "Nothing was laid out or started.\n");
        EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        EXPECT_EQ(readText(root_ / "my.answers"), "answer HSCEditGeneratedSettings\n");
    }
    // A file where the world's folder would be.
    const Result file = run({"--headless"}, {.root = (root_ / "my.answers").string()});
    EXPECT_EQ(file.status, 2) << file.out << file.err;
    EXPECT_EQ(file.err.rfind("run: refusing to lay out a world in " + (root_ / "my.answers").string() +
                                 ": it is not a folder\n",
                             0),
              0u)
        << file.err;
    EXPECT_EQ(readText(root_ / "my.answers"), "answer HSCEditGeneratedSettings\n");
}

// The world's folder is the user's alone: another user's, or one others may write to (sticky or not), is refused
// with status 2 before anything is made in it or built; so is one inside a folder another user could swap it in
// (one others may write to and not sticky), also where a link leads, and one reached through another user's link.
// Folders made for it are the user's alone; a world reached through a link is used where the link leads.
TEST_F(RunScript, TheWorldsFolderIsTheUsersAlone) {
    const std::string other = "belongs to another user; the simulated world goes only in a folder of your own";
    const std::string writable =
        "may be written by other users; the simulated world goes only in a folder that only you may write to";
    const std::string writableAbove = "may be written by other users (and is not sticky); the simulated world goes "
                                      "only in a folder that only you may write to";
    const fs::perms sticky = fs::perms::all | fs::perms::sticky_bit;
    const struct {
        const char* what;
        fs::path world, odd; // the world's folder, and the folder made odd (that one or one above it)
        fs::perms mode;
        bool anotherUser;
        std::string refusal; // what is said of the odd folder, or empty when the run goes on
        fs::path link = {};  // a link to the world's folder the run is given, when there is one
        bool anotherUsersLink = false;
    } cases[] = {
        {"the user's, closed", top_ / "mine", top_ / "mine", fs::perms::owner_all, false, ""},
        {"the user's, others may write", top_ / "open", top_ / "open", fs::perms::all, false, writable},
        {"the user's, its group may write", top_ / "group", top_ / "group", fs::perms::owner_all | fs::perms::group_all,
         false, writable},
        {"the user's, sticky", top_ / "sticky", top_ / "sticky", sticky, false, writable},
        {"inside a folder others may write", top_ / "shared" / "world", top_ / "shared", fs::perms::all, false,
         writableAbove},
        {"inside a sticky folder others may write", top_ / "sticky-shared" / "world", top_ / "sticky-shared", sticky,
         false, ""},
        {"reached through the user's link, inside a folder others may write", top_ / "exposed" / "world",
         top_ / "exposed", fs::perms::all, false, writableAbove, top_ / "link-to-exposed"},
        {"reached through the user's link, closed", top_ / "kept" / "world", top_ / "kept", fs::perms::owner_all, false,
         "", top_ / "link-to-kept"},
        {"another user's", top_ / "theirs", top_ / "theirs", fs::perms::owner_all, true, other},
        {"another user's, sticky", top_ / "theirs-sticky", top_ / "theirs-sticky", sticky, true, other},
        {"inside another user's folder", top_ / "their-folder" / "world", top_ / "their-folder",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         true, other},
        {"reached through another user's link", top_ / "behind" / "world", top_ / "their-link", fs::perms::owner_all,
         true, "is a link of another user's; the simulated world is reached only through links of your own",
         top_ / "their-link", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && ::geteuid() != 0) {
            std::printf("Not checked, as only root can give a folder to another user here: %s.\n", c.what);
            continue;
        }
        fs::create_directories(c.world.parent_path());
        if (!c.link.empty()) {
            fs::create_directory(c.world);
            fs::create_directory_symlink(c.world, c.link);
        }
        if (c.anotherUsersLink) {
            ASSERT_EQ(::lchown(c.link.c_str(), 65534, 65534), 0);
        } else {
            fs::create_directories(c.odd);
            fs::permissions(c.odd, c.mode);
            if (c.anotherUser)
                ASSERT_EQ(::chown(c.odd.c_str(), 65534, 65534), 0);
        }
        const Result result = run({"--headless"}, {.root = (c.link.empty() ? c.world : c.link).string()});
        if (c.refusal.empty()) {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            // Every part is given the folder the link leads to.
            ASSERT_EQ(calls("sim-world").size(), 1u);
            EXPECT_NE(calls("sim-world")[0].find(" --root " + c.world.string() + " "), std::string::npos)
                << calls("sim-world")[0];
            EXPECT_FALSE(helperRunsIn(c.world));
            continue;
        }
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_EQ(result.err, "run: " + c.odd.string() + " " + c.refusal + "\nNothing was laid out or started.\n");
        EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        EXPECT_TRUE(c.world == c.odd || !c.link.empty() ? fs::is_empty(c.world) : !fs::exists(c.world));
    }
    // A world whose folders are missing gets them the user's alone.
    const Result made = run({"--headless"}, {.root = (top_ / "new" / "deeper" / "world").string()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    for (const fs::path& folder : {top_ / "new", top_ / "new" / "deeper", top_ / "new" / "deeper" / "world"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    EXPECT_FALSE(helperRunsIn(top_ / "new" / "deeper" / "world"));
}

// The script works from any folder, named by any path: its help, and each refusal's hint, which names the script as
// the caller may name it again (./run from its own folder).
TEST_F(RunScript, TheScriptWorksFromAnyFolder) {
    const std::string checkout = top_.filename().string();
    const struct {
        std::string folder, script; // where it is called from (below the checkout), and how it is named there
        std::string hint;           // how the refusal names it
    } cases[] = {
        {"elsewhere", "../run", "../run"},
        {"..", checkout + "/run", checkout + "/run"},
        {"elsewhere/deeper", "../../run", "../../run"},
        {"elsewhere", (top_ / "run").string(), (top_ / "run").string()},
        {".", (top_ / "run").string(), "./run"},
        {".", "run", "./run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + ": " + c.script);
        const Result help = run({"--help"}, {.folder = c.folder, .script = c.script});
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("./run --answers FILE"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("factory-fresh"), std::string::npos) << help.out;

        const Result refused = run({"--fast"}, {.folder = c.folder, .script = c.script});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, "run: unknown option --fast\nTry " + c.hint + " --help.\n");
        // The hint, as given, from the same folder.
        const std::string hinted = "cd '" + (top_ / c.folder).string() + "' && bash " + c.hint + " --help >'" +
                                   (top_ / "hinted.out").string() + "' 2>'" + (top_ / "hinted.err").string() + "'";
        const Result again = result(std::system(hinted.c_str()), "hinted");
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, help.out);
        EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
    }
}

// Each process a run starts (the simulators, Setup or the screenshot walk) is in the run's record as it starts: the
// run's guard and the next run know it whenever the run is killed.
TEST_F(RunScript, EveryProcessARunStartsIsRecordedBeforeItRuns) {
    const struct {
        std::vector<std::string> args;
        const char* program;
    } cases[] = {{{"--headless"}, "Setup"}, {{"--screenshots", "pictures"}, "setup-screenshots"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        fs::remove(top_ / "recorded");
        const Result result = run(c.args);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        std::vector<std::string> lines;
        std::istringstream notes(readText(top_ / "recorded"));
        for (std::string line; std::getline(notes, line);)
            lines.push_back(line);
        std::vector<std::string> expected = {std::string(c.program) + " recorded", "maker-sim recorded",
                                             "router-sim recorded"};
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// A set-up killed before it finished (its whole process group killed: Setup too) leaves the router as it was
// then; nothing can put it back. The guard says so on the run's error output and in the world's log, and the next run
// in the world says once what that means. A run whose Setup put the router back (the run killed alone, or
// signalled) says nothing of it.
TEST_F(RunScript, ASetUpKilledBeforeItFinishedIsSaidAndTheNextRunSaysItOnce) {
    const std::string said = "run: The set-up was killed before it finished (SIGKILL), so nothing put the router "
                             "back: it may keep some new settings. Run the set-up again, or reset the router with its "
                             "button.\n";
    const std::string notice = "run: an earlier set-up in this world was killed before it finished, so the router "
                               "may keep some new settings from it: run the set-up again, or reset the router with its "
                               "button.\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        int signal;
        bool group, killed;
    } cases[] = {
        {"headless, its group killed", {"--headless"}, SIGKILL, true, true},
        {"the screenshot walk, its group killed", {"--screenshots", "pictures"}, SIGKILL, true, true},
        {"the run alone killed", {"--headless"}, SIGKILL, false, false},
        {"SIGTERM to its group", {"--headless"}, SIGTERM, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(top_ / "connect").close();
        const pid_t run = start(c.args, {.via = "exec"});
        ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
        ASSERT_EQ(::kill(c.group ? -run : run, c.signal), 0);
        finish(run);
        ASSERT_TRUE(worldFreed(root_));
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
        const std::string err = readText(top_ / "started.err");
        EXPECT_EQ(err.find(said) != std::string::npos, c.killed) << err;
        EXPECT_EQ(err.find(said), err.rfind(said)) << err;
        const std::string log = readText(root_ / ".sim" / "logs" / "run.log");
        EXPECT_EQ(log.find(said.substr(5)) != std::string::npos, c.killed) << log;

        fs::remove(top_ / "connect");
        const Result next = this->run({"--headless"});
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_EQ(next.err, c.killed ? notice : "");
        EXPECT_FALSE(helperRunsIn(root_));
        const Result after = this->run({"--headless"});
        EXPECT_EQ(after.status, 0) << after.out << after.err;
        EXPECT_EQ(after.err, "");
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// The run's guard killed: the run starts another while Setup works and does the guard's work itself once the guard
// is gone at its end, so the run ends once Setup has and nothing it started lives on; with the run and its guard both
// gone, the simulators end by themselves (nobody holds the world's lock), and the helper is told how to.
TEST_F(RunScript, TheGuardKilledLeavesItsWorkToTheRun) {
    ASSERT_EQ(::mkfifo((top_ / "release").c_str(), 0600), 0);
    {
        SCOPED_TRACE("the guard killed while Setup works, then Setup ends");
        std::ofstream(top_ / "hold").close();
        const pid_t run = start({"--headless"});
        ASSERT_TRUE(awaitFile(run, top_ / "held")) << readText(top_ / "started.err");
        const std::vector<pid_t> guards = guardsOf(root_);
        ASSERT_EQ(guards.size(), 1u);
        ASSERT_EQ(::kill(guards[0], SIGKILL), 0);
        EXPECT_GT(awaitNewGuard(root_, guards[0]), 0);
        std::ofstream(top_ / "release") << "go\n";
        const Result result = finish(run);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
        EXPECT_TRUE(worldFreed(root_));
        const Result next = this->run({"--headless"});
        EXPECT_EQ(next.status, 0) << next.out << next.err;
        EXPECT_FALSE(helperRunsIn(root_));
        fs::remove(top_ / "held");
    }
    {
        SCOPED_TRACE("the guard killed, then the run");
        std::ofstream(top_ / "connect").close();
        fs::remove(top_ / "signals");
        fs::remove(top_ / "restore");
        const pid_t run = start({"--headless"}, {.via = "exec"});
        ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
        const std::vector<pid_t> guards = guardsOf(root_);
        ASSERT_EQ(guards.size(), 1u);
        ASSERT_EQ(::kill(guards[0], SIGKILL), 0);
        ASSERT_GT(awaitNewGuard(root_, guards[0]), 0);
        ASSERT_EQ(::kill(run, SIGKILL), 0);
        finish(run);
        ASSERT_TRUE(worldFreed(root_));
        EXPECT_EQ(readText(top_ / "restore"), "simulators up\n");
        EXPECT_EQ(readText(top_ / "signals"), "TERM\n");
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
        fs::remove(top_ / "connect");
    }
    {
        SCOPED_TRACE("the guard killed as it ends what the run started");
        std::ofstream(top_ / "hold").close();
        std::ofstream(top_ / "stubborn").close();
        const pid_t run = start({"--headless"});
        ASSERT_TRUE(awaitFile(run, top_ / "held")) << readText(top_ / "started.err");
        std::ofstream(top_ / "release") << "go\n";
        // router-sim has heard the guard's first SIGTERM and lives on.
        ASSERT_TRUE(awaitText(top_ / "sim-signals", "TERM\n"));
        const std::vector<pid_t> guards = guardsOf(root_);
        ASSERT_EQ(guards.size(), 1u);
        ASSERT_EQ(::kill(guards[0], SIGKILL), 0);
        const Result result = finish(run);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(readText(top_ / "sim-signals"), "TERM\nTERM\n");
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
        EXPECT_TRUE(worldFreed(root_));
        fs::remove(top_ / "stubborn");
        fs::remove(top_ / "held");
    }
    {
        SCOPED_TRACE("the guard and the run's whole group killed together");
        std::ofstream(top_ / "connect").close();
        const pid_t run = start({"--headless"}, {.via = "exec"});
        ASSERT_TRUE(awaitOutput(run, "Connecting")) << readText(top_ / "started.err");
        ASSERT_NO_FATAL_FAILURE(killGroupAndGuard(run));
        // The helper (here a stand-in that waits) is told the lock that tells it when to end.
        std::smatch pid;
        const std::string state = readText(root_ / ".sim" / "state" / "launchd.plist");
        ASSERT_TRUE(std::regex_search(state, pid, std::regex("<integer>([0-9]+)</integer>")));
        EXPECT_NE(environmentOf(static_cast<pid_t>(std::stoi(pid[1].str())))
                      .find(std::string("\0RS_RUN_LOCK=", 13) + (root_ / ".sim" / "run.lock").string() + '\0'),
                  std::string::npos);
        helperRunsIn(root_);
        fs::remove(top_ / "connect");
    }
    const Result next = run({"--headless"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_FALSE(helperRunsIn(root_));
}

// The world's lock is a file only the user can open (0600, in the world's 0700 state folder), not the world's folder
// itself: another user who can open the folder and holds a lock on it keeps no run out. A process of another user
// that holds the run's lock (given its descriptor) keeps a run out, named.
TEST_F(RunScript, TheWorldsLockIsTheUsersAlone) {
    ASSERT_EQ(run({"--headless"}).status, 0);
    helperRunsIn(root_);
    const fs::path lock = root_ / ".sim" / "run.lock";
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat((root_ / ".sim").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    if (::geteuid() != 0) {
        std::printf("Not checked, as only root can run a process as another user here: another user's lock.\n");
        return;
    }
    const passwd* nobody = ::getpwuid(65534);
    ASSERT_NE(nobody, nullptr);
    // The world and the folders above it open to others' reading (as a world folder 0755 is).
    fs::permissions(top_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string setpriv = "exec setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const struct {
        const char* what;
        bool lockHere;      // the process locks the run's lock itself, says "locked", then runs the line
        std::string holder; // a shell line that waits as the other user (the lock's descriptor on fd 3), having said
                            // "locked" when it took a lock itself
        bool refused;
    } cases[] = {
        {"another user holds a lock on the world's folder", false,
         setpriv + "flock --nonblock '" + root_.string() + "' sh -c 'echo locked; exec sleep 600'", false},
        {"a process of another user given the lock's descriptor locks it", false,
         setpriv + "sh -c 'flock --nonblock 3 && echo locked && exec sleep 600'", true},
        {"the process that took the lock became another user", true, setpriv + "sleep 600", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::setpgid(0, 0);
            ::dup2(ready[1], 1);
            const int fd = ::open(lock.c_str(), O_RDONLY);
            ::dup2(fd, 3);
            if (c.lockHere && (::flock(3, LOCK_EX | LOCK_NB) != 0 || ::write(1, "locked\n", 7) != 7))
                ::_exit(1);
            ::execl("/bin/sh", "sh", "-c", c.holder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char said[8] = {};
        ASSERT_EQ(::read(ready[0], said, sizeof said), 7) << "the other user's process took no lock";
        ::close(ready[0]);
        // The holder runs as the other user once its uid says so (generously waited for).
        testsupport::waitUntil("the holder to run as the other user", [&] {
            return readText("/proc/" + std::to_string(holder) + "/status").find("\nUid:\t65534\t") != std::string::npos;
        });
        const Result result = run({"--headless"});
        if (c.refused) {
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.err.rfind("run: a process of another user, " + std::string(nobody->pw_name) + " (pid " +
                                           std::to_string(holder) + "), holds the lock of the world at " +
                                           root_.string() + ".\n",
                                       0),
                      0u)
                << result.err;
            EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        } else {
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_FALSE(helperRunsIn(root_));
        }
        ::kill(-holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
}

// Whatever the caller's umask, what the run makes and what it starts makes is writable by the user alone; a link
// standing where the run records its processes is replaced, never written through.
TEST_F(RunScript, NothingTheRunMakesIsOpenToOthers) {
    std::ofstream(top_ / "victim") << "mine\n";
    std::ofstream(top_ / "plant").close();
    const Result result = run({"--headless"}, {.via = "sh -c 'umask 002 && exec timeout 120 \"$@\"' sh"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(readText(top_ / "umask"), "0022\n");
    EXPECT_EQ(readText(top_ / "victim"), "mine\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / ".sim" / "run.pids")));
    for (const fs::path& made :
         {root_, root_ / ".sim", root_ / ".sim" / "run.lock", root_ / ".sim" / "run.pids", root_ / ".sim" / "logs"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 077, 0u) << made << " " << std::oct << (st.st_mode & 07777);
    }
    EXPECT_FALSE(helperRunsIn(root_));
}

// ./run --screenshots DIR: a DIR that is another user's or that others may write to (sticky or not), and a scenario
// whose answers type values (the walk presses buttons only), are refused before the world is laid out or the
// simulators start.
TEST_F(RunScript, AWalkThatCannotBeMadeIsRefusedBeforeTheWorld) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        fs::perms mode; // of the folder "pictures", made when not none
        bool anotherUser;
        std::string message;
        bool built; // whether the refusal comes after the build (the walk's own check)
    } cases[] = {
        {"others may write to DIR",
         {"--screenshots", "pictures"},
         fs::perms::all,
         false,
         (top_ / "pictures").string() +
             " may be written by other users; the pictures go only in a folder that only you may write to",
         false},
        {"DIR sticky",
         {"--screenshots", "pictures"},
         fs::perms::all | fs::perms::sticky_bit,
         false,
         (top_ / "pictures").string() +
             " may be written by other users; the pictures go only in a folder that only you may write to",
         false},
        {"DIR another user's",
         {"--screenshots", "pictures"},
         fs::perms::owner_all,
         true,
         (top_ / "pictures").string() + " belongs to another user; the pictures go only in a folder of your own",
         false},
        {"answers that type values",
         {"--screenshots", "pictures", "--scenario", "pppoe"},
         fs::perms::none,
         false,
         "sim/worlds/scenarios/pppoe.answers: the walk types no values",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUser && ::geteuid() != 0) {
            std::printf("Not checked, as only root can give a folder to another user here: %s.\n", c.what);
            continue;
        }
        fs::remove_all(top_ / "pictures");
        fs::remove_all(root_);
        if (c.mode != fs::perms::none) {
            fs::create_directory(top_ / "pictures");
            fs::permissions(top_ / "pictures", c.mode);
            if (c.anotherUser)
                ASSERT_EQ(::chown((top_ / "pictures").c_str(), 65534, 65534), 0);
        }
        const Result result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.out << result.err;
        EXPECT_EQ(result.err, "run: " + c.message + "\nNothing was laid out or started.\n");
        if (c.built)
            EXPECT_FALSE(calls("cmake").empty()) << readText(top_ / "calls");
        else
            EXPECT_EQ(readText(top_ / "calls"), "") << "nothing installed, built, laid out or started";
        for (const char* program : {"sim-world", "router-sim", "maker-sim", "setup-screenshots"})
            EXPECT_TRUE(calls(program).empty()) << program << "\n" << readText(top_ / "calls");
        EXPECT_FALSE(fs::exists(root_ / ".sim" / "world-root"));
    }
}

// With DISPLAY set where no X server answers, the run says so in one line and goes on headless.
TEST_F(RunScript, ADisplayThatDoesNotAnswerIsSaid) {
    const std::string said = "No X server answers on DISPLAY :7: the set-up runs headless.\n";
    std::ofstream(top_ / "no-x").close();
    const Result dark = run({}, {.display = ":7"});
    ASSERT_EQ(dark.status, 0) << dark.out << dark.err;
    EXPECT_NE(dark.out.find(said + "Scenario factory-fresh, answers from"), std::string::npos) << dark.out;
    EXPECT_EQ(dark.out.find(said), dark.out.rfind(said)) << dark.out;
    EXPECT_EQ(calls("Setup"), std::vector<std::string>{
                                  "Setup --headless --answers sim/worlds/scenarios/factory-fresh.answers --time 10"});
    EXPECT_FALSE(helperRunsIn(root_));
    // Asked for, or without a display, the headless run needs no word.
    for (const auto& [args, display] : {std::pair{std::vector<std::string>{"--headless"}, std::string(":7")},
                                        std::pair{std::vector<std::string>{}, std::string()}}) {
        const Result quiet = run(args, {.display = display});
        ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
        EXPECT_EQ(quiet.out.find("No X server"), std::string::npos) << quiet.out;
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// ./run with this build's own programs (Setup, the world tool, the simulators and the world's stand-ins) in place
// of the stand-ins above, headless in the demo's factory-fresh world.
class RunScriptWithItsPrograms : public RunScript {
protected:
    void SetUp() override {
        RunScript::SetUp();
        const fs::path source = testsupport::TempRoot::sourceDir();
        const fs::path built = RS_BINARY_DIR;
        for (const char* folder : {"src", "sim", "tools", "resources"}) {
            fs::remove_all(top_ / "build" / folder);
            fs::create_directory_symlink(built / folder, top_ / "build" / folder);
        }
        fs::remove_all(top_ / "sim" / "worlds");
        fs::create_directory_symlink(source / "sim" / "worlds", top_ / "sim" / "worlds");
        fs::create_directory_symlink(source / "resources", top_ / "resources");
    }
};

// Whatever way a signal comes, Setup hears it once (one "Cancelling", no "Quitting"), puts the router back while
// the simulators serve, and the run ends with its status, everything it started ended. Killed, the run's guard
// has Setup do the same.
TEST_F(RunScriptWithItsPrograms, SetupHearsASignalOnceAndPutsTheRouterBack) {
    const struct {
        const char* what;
        int signal;
        bool group;
        std::string via;
        int status; // -1: the run is killed
    } cases[] = {
        {"SIGTERM to the run", SIGTERM, false, "exec", 143},
        {"SIGINT to its process group", SIGINT, true, "exec", 130},
        {"SIGHUP through timeout", SIGHUP, false, "exec timeout 600", 129},
        {"SIGKILL to the run", SIGKILL, false, "exec", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t run = start({"--headless", "--time", "20"}, {.via = c.via});
        // By this step the router has been given new settings: the cancel must put it back.
        ASSERT_TRUE(awaitOutput(run, "Configuring your router")) << readText(top_ / "started.err");
        ASSERT_EQ(::kill(c.group ? -run : run, c.signal), 0);
        const Result result = finish(run);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // Killed, the run leaves Setup to its guard: its outcome comes once the world is free.
        ASSERT_TRUE(worldFreed(root_));
        const std::string out = readText(top_ / "started.out");
        const std::string cancelling = "Cancelling: the router is put back as it was found...";
        EXPECT_NE(out.find(cancelling), std::string::npos) << out;
        EXPECT_EQ(out.find(cancelling), out.rfind(cancelling)) << out;
        EXPECT_EQ(out.find("Quitting."), std::string::npos) << out;
        EXPECT_NE(out.find("Set-up cancelled. The router was put back as it was found."), std::string::npos) << out;
        EXPECT_EQ(out.find("3005"), std::string::npos) << out;
        EXPECT_EQ(recordedRunning(root_), std::vector<pid_t>{});
        EXPECT_FALSE(helperRunsIn(root_));
    }
}

// The run and its guard both gone while Setup works (the run's whole group killed, Setup with it): nobody is left to
// end the simulators and the helper, and each ends by itself once nobody holds the world's lock.
TEST_F(RunScriptWithItsPrograms, TheSimulatorsAndTheHelperEndOnceTheRunAndItsGuardAreGone) {
    const pid_t run = start({"--headless", "--time", "20"}, {.via = "exec"});
    ASSERT_TRUE(awaitOutput(run, "Configuring your router")) << readText(top_ / "started.err");
    std::smatch found;
    const std::string state = readText(root_ / ".sim" / "state" / "launchd.plist");
    ASSERT_TRUE(std::regex_search(state, found, std::regex("<integer>([0-9]+)</integer>"))) << state;
    const pid_t helper = static_cast<pid_t>(std::stoi(found[1].str()));
    helper_ = helper; // ended at the test's end, should it live on
    ASSERT_TRUE(running(helper));
    ASSERT_EQ(recordedRunning(root_).size(), 3u) << readText(root_ / ".sim" / "run.pids");
    ASSERT_NO_FATAL_FAILURE(killGroupAndGuard(run));
    EXPECT_TRUE(testsupport::waitUntil("the helper to end by itself", [&] { return !running(helper); }));
}

// The walk's own check, before the world is laid out and the simulators start: a scenario whose answers type values
// is refused in the walk's words, and nothing is made.
TEST_F(RunScriptWithItsPrograms, AScenarioWhoseAnswersTypeValuesIsNotWalked) {
    const Result result = run({"--screenshots", "pictures", "--scenario", "pppoe"});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_EQ(result.err, "run: sim/worlds/scenarios/pppoe.answers: the walk types no values (the answer to "
                          "HSCNeedPPPoECreds has some)\nNothing was laid out or started.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(root_ / ".sim" / "world-root"));
    EXPECT_FALSE(fs::exists(root_ / ".sim" / "logs"));
    EXPECT_FALSE(fs::exists(top_ / "pictures"));
}

} // namespace
