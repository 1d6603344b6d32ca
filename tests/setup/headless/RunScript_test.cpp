// ./run as a person meets it, on a copy of the script with stand-ins for what it calls (the package
// query, CMake, sleep, the world tool, the simulators, Setup): a wrong command line ends at once with
// the run's own message and status 2; a run whose tree is current starts Setup without configuring
// anew, with one package query and no polling for the simulators; the simulators' logs are private; the helper
// the set-up started in the root stops with the simulators.
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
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

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = fs::temp_directory_path() / ("rs-run-script-" + std::to_string(::getpid()));
        fs::remove_all(top_);
        const fs::path source = testsupport::TempRoot::sourceDir();
        fs::create_directories(top_ / "scripts");
        fs::copy_file(source / "run", top_ / "run");
        for (const char* script : {"install-deps.sh", "release-tree.sh"})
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
        writeProgram(top_ / "bin" / "cmake", note + R"(if [ "$1" = -S ]; then
  mkdir -p build
  : >build/build.ninja
  printf 'CMAKE_BUILD_TYPE:STRING=Release\nRS_BUILD_TESTS:BOOL=OFF\nRS_BUILD_BENCH:BOOL=OFF\n' >build/CMakeCache.txt
fi
)");
        writeProgram(top_ / "bin" / "sleep", note + "exec /bin/sleep \"$@\"\n");
        writeProgram(top_ / "build" / "sim" / "sim-world",
                     note + R"(while [ $# -gt 0 ]; do [ "$1" = --root ] && mkdir -p "$2"; shift; done
)");
        // The simulators say they serve a moment after they start, and serve until SIGTERM.
        writeProgram(top_ / "build" / "sim" / "router" / "router-sim",
                     "/bin/sleep 0.3\necho 'router-sim: r1 -> 127.0.0.1:8080'\nexec /bin/sleep 600\n");
        writeProgram(top_ / "build" / "sim" / "maker" / "maker-sim",
                     "/bin/sleep 0.2\necho 'maker-sim: http 127.0.0.1:1 https 127.0.0.1:2'\n"
                     "echo 'maker-sim: serving example'\nexec /bin/sleep 600\n");
        // Setup blesses a helper: a program in the root, started on its own, its PID in launchd's state.
        writeProgram(top_ / "build" / "src" / "app" / "Setup",
                     note + R"(tools="$RS_PLATFORM_ROOT/Library/PrivilegedHelperTools"
mkdir -p "$tools" "$RS_PLATFORM_ROOT/.sim/state"
cp /bin/sleep "$tools/tarvolk.helper"
setsid "$tools/tarvolk.helper" 600 </dev/null >/dev/null 2>&1 &
printf '<plist version="1.0">\n<dict>\n\t<key>Jobs</key>\n\t<dict>\n\t\t<key>tarvolk.helper</key>\n\t\t<dict>\n\t\t\t<key>PID</key>\n\t\t\t<integer>%d</integer>\n\t\t</dict>\n\t</dict>\n</dict>\n</plist>\n' $! >"$RS_PLATFORM_ROOT/.sim/state/launchd.plist"
echo "Set-up complete."
)");
    }

    void TearDown() override {
        if (helper_ > 1)
            ::kill(helper_, SIGKILL);
        fs::remove_all(top_);
    }

    struct Result {
        int status = -1;
        std::string out, err;
    };

    Result run(const std::vector<std::string>& args) {
        fs::remove(top_ / "calls");
        std::string command = "cd '" + top_.string() + "' && PATH='" + (top_ / "bin").string() + "':\"$PATH\" " +
                              "RS_PLATFORM_ROOT='" + root_.string() + "' timeout 120 bash ./run";
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        command += " >'" + (top_ / "out").string() + "' 2>'" + (top_ / "err").string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        Result result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = readText(top_ / "out");
        result.err = readText(top_ / "err");
        return result;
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
};

TEST_F(RunScript, AWrongCommandLineEndsAtOnceWithTheRunsOwnMessage) {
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
    for (const char* form :
         {"./run [--scenario NAME] [--time real|N]", "./run FILE.xml", "./run --help", "factory-fresh", "wrong-model"})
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
        std::smatch pid;
        const std::string state = readText(root_ / ".sim" / "state" / "launchd.plist");
        ASSERT_TRUE(std::regex_search(state, pid, std::regex("<integer>([0-9]+)</integer>"))) << state;
        helper_ = static_cast<pid_t>(std::stoi(pid[1].str()));
        EXPECT_FALSE(running(helper_));
    }
}

} // namespace
