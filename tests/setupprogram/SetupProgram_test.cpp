// The Setup program as ./run starts it: what it writes to the system console (NSLog's lines) goes to the
// root's system.log only, never to the terminal the run shows; each end of a headless run exits with its
// status and says exactly its outcome and nothing else, every time of many; an answers file that is no regular file
// is refused at once; Ctrl-C typed on the terminal the headless run asks its questions on is told once, in lines of
// their own.

#include "appshell/AppTestSupport.h"

#include "MakerSim.h"
#include "RouterSim.h"
#include "mac/Clock.h"
#include "mac/ServiceManagement.h"
#include "mac/SystemLog.h"
#include "mac/WorldState.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "world/DemoScenario.h"
#include "world/World.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class SetupProgramTest : public apptest::AppTest {
protected:
    // An unsupported system: the refusal's line goes to the console before the program ends.
    SetupProgramTest() : AppTest(apptest::worldWith([](mac::Value& host) { host.set("OSVersion", "10.5.8"); })) {}
};

TEST_F(SetupProgramTest, TheConsolesLinesStayInTheSystemLog) {
    const std::filesystem::path err = root_.path() / "setup.err";
    const std::string command = "unset DISPLAY; RS_PLATFORM_ROOT='" + root_.path().string() +
                                "' '" SETUP_PROGRAM "' >/dev/null 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_NE(root_.readFile(mac::SystemLog::logFileMacPath()).find("OS Not Supported!"), std::string::npos);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "");
}

} // namespace

namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the program did: its exit status (-1 when it did not exit but was ended by a signal, the signal in
// signal), what it wrote.
struct ProgramRun {
    int status = -1;
    int signal = 0;
    std::string out, err;
};

// Setup --headless in the demo world (the factory-fresh router), as ./run starts it: the platform root
// named by RS_PLATFORM_ROOT, no terminal. The helper a run started is stopped at the end.
class SetupProgramEnds : public ::testing::Test {
protected:
    SetupProgramEnds() {
        const fs::path source = testsupport::TempRoot::sourceDir();
        world_ = sim::applyDemoScenario(sim::loadWorld(source / "sim" / "worlds" / "default.plist"),
                                        sim::loadDemoScenario(source / "sim/worlds/scenarios/factory-fresh.plist"));
        root_ = std::make_unique<testsupport::TempRoot>(world_);
    }
    ~SetupProgramEnds() override {
        routers_.clear();
        maker_.reset();
        const pid_t helper =
            static_cast<pid_t>(mac::WorldState::read("launchd")["Jobs"][kHelperLabel]["PID"].asInteger(0));
        if (helper > 1)
            ::kill(helper, SIGTERM);
    }

    // The router and the maker's services served from this process at the run's pace.
    void serveTheWorld() {
        for (mac::Value entry : world_["Routers"].arrayValue()) {
            entry.set("LoopbackPort", 0); // the demo's fixed port may be taken on this machine
            simrouter::RouterOptions options = simrouter::RouterOptions::fromWorldEntry(entry);
            options.worldState = true;
            options.platformJournal = true;
            routers_.push_back(std::make_unique<simrouter::RouterSim>(std::move(options)));
            routers_.back()->start();
        }
        simmaker::MakerOptions maker = simmaker::MakerOptions::fromSection(world_["Maker"]);
        maker.worldState = true;
        maker.platformJournal = true;
        maker_ = std::make_unique<simmaker::MakerSim>(std::move(maker));
        maker_->start();
    }

    // limitSeconds: a generous limit for a loaded machine; a run that hangs is ended and fails the case.
    ProgramRun run(const std::vector<std::string>& args, int limitSeconds = 600) {
        const fs::path out = root_->path() / "setup.out", err = root_->path() / "setup.err";
        std::string command = "unset DISPLAY; RS_PLATFORM_ROOT='" + root_->path().string() + "' timeout -s KILL " +
                              std::to_string(limitSeconds) + " '" SETUP_PROGRAM "' --headless --time " +
                              std::to_string(kPace);
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        ProgramRun result;
        if (WIFEXITED(raw))
            result.status = WEXITSTATUS(raw);
        result.out = fileText(out);
        result.err = fileText(err);
        return result;
    }

    // Setup --headless on a terminal of its own (a pseudo-terminal, Setup its session's leader in the foreground, as
    // a shell starts a command): what the terminal shows, and what is typed. Each key is typed once the terminal
    // shows its text after the previous key's.
    struct Typed {
        std::string after;
        std::string keys;
    };
    ProgramRun runOnTerminal(const std::vector<std::string>& args, const std::vector<Typed>& typed,
                             int limitSeconds = 600) {
        std::vector<std::string> argv{SETUP_PROGRAM, "--headless", "--time", std::to_string(kPace)};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "RS_PLATFORM_ROOT=", 17) != 0)
                env.emplace_back(*entry);
        env.push_back("RS_PLATFORM_ROOT=" + root_->path().string());
        std::vector<char*> argvp, envp;
        for (std::string& arg : argv)
            argvp.push_back(arg.data());
        argvp.push_back(nullptr);
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        int terminal = -1;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execve(argvp[0], argvp.data(), envp.data());
            ::_exit(127);
        }
        ProgramRun result;
        if (pid < 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return result;
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        std::size_t next = 0, from = 0;
        int raw = 0;
        bool ended = false;
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char chunk[4096];
                const ssize_t got = ::read(terminal, chunk, sizeof chunk);
                if (got > 0)
                    result.out.append(chunk, static_cast<std::size_t>(got));
                else if (ended)
                    break; // the terminal is closed and everything shown was read
            } else if (ended) {
                break;
            }
            if (next < typed.size()) {
                const std::size_t at = result.out.find(typed[next].after, from);
                if (at != std::string::npos) {
                    from = at + typed[next].after.size();
                    EXPECT_EQ(::write(terminal, typed[next].keys.data(), typed[next].keys.size()),
                              static_cast<ssize_t>(typed[next].keys.size()));
                    ++next;
                }
            }
            if (!ended && ::waitpid(pid, &raw, WNOHANG) == pid)
                ended = true;
            if (!ended && std::chrono::steady_clock::now() > giveUp) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &raw, 0);
                ended = true;
                ADD_FAILURE() << "Setup did not end within " << limitSeconds << " s";
            }
        }
        ::close(terminal);
        EXPECT_EQ(next, typed.size()) << "not everything was typed:\n" << result.out;
        if (WIFEXITED(raw))
            result.status = WEXITSTATUS(raw);
        return result;
    }

    fs::path answers(const std::string& text) {
        const fs::path file = root_->path() / "my.answers";
        std::ofstream(file) << text;
        return file;
    }

    // The pace of the run's clock (the program's --time and this process's, serving the router).
    static constexpr int kPace = 10;

    mac::Value world_;
    std::unique_ptr<testsupport::TempRoot> root_;
    std::vector<std::unique_ptr<simrouter::RouterSim>> routers_;
    std::unique_ptr<simmaker::MakerSim> maker_;
};

// Each end of a run is run this many times: kBatches test instances (one in each of the test program's shards,
// which run side by side) of kRounds rounds each.
constexpr int kBatches = 8;
constexpr int kRounds = 3;

// What a run wrote, made comparable from run to run: the progress lines (whose percentages follow the machine's
// pace) checked for their form and left out, the platform root's folder written <root>, the network's generated
// name <name>, a hidden password's dots <hidden>.
std::string transcript(const std::string& out, const fs::path& root) {
    static const std::regex progress(R"(\[[#-]{30}\] +[0-9]+ %  \S.*)");
    static const std::regex network(R"(    network: (\S+))");
    std::istringstream lines(out);
    std::string text, line, name;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, progress))
            continue;
        std::smatch found;
        if (name.empty() && std::regex_match(line, found, network))
            name = found[1];
        text += line + "\n";
    }
    const auto replaceAll = [&text](const std::string& what, const std::string& with) {
        if (what.empty())
            return;
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
            text.replace(at, what.size(), with);
    };
    replaceAll(root.string(), "<root>");
    replaceAll("\"" + name + "\"", "\"<name>\"");
    replaceAll("network: " + name + "\n", "network: <name>\n");
    text = std::regex_replace(text, std::regex("password: (•)+\n"), "password: <hidden>\n");
    return text;
}

class SetupProgramEndsRepeated : public SetupProgramEnds, public ::testing::WithParamInterface<int> {};

// However a run ends, the program ends with the status its outcome says, writes exactly what that end says and
// nothing to standard error, and nothing it made is destroyed out of order at its exit (a run whose helper could
// not be installed once ended in an abort, status 134; a successful one once in a while with a leak report, the
// state a transfer's thread had not yet freed when the program exited). Every end, many times over.
TEST_P(SetupProgramEndsRepeated, EachEndExitsWithItsStatusAndNothingElse) {
    const std::string log =
        "Log: <root>/Users/robin/Library/Logs/Tarvolk/TarvolkRurarud/tarvolk.tarvolkrurarud.setup.log\n";
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> prepare; // the world changed; Setup's arguments
        int status;
        std::string said; // the transcript
    };
    const Case cases[] = {
        {"the helper cannot be installed",
         [this] {
             // No job-blessing service: the helper is never installed (the right to install it was granted).
             fs::remove(root_->host(mac::ServiceManagement::kJobBlessProgram));
             return std::vector<std::string>{};
         },
         1,
         "Set-up failed: error 0: the privileged helper could not be installed or reached\n"
         "Nothing was changed on the router.\n" +
             log},
        {"failure",
         [] {
             // Wi-Fi is off (joined to no network) and the helper does not turn it on.
             mac::WorldState::update("WiFi", [](mac::Value& wifi) { wifi.erase("Current"); });
             mac::WorldState::write(
                 "HelperFaults", mac::Value::dictionary({{"Refuse", mac::Value::array({"EnableAirportAdapters:"})}}));
             return std::vector<std::string>{};
         },
         1, "Set-up failed: error 2005: Couldn't enable the adapter.\nNothing was changed on the router.\n" + log},
        {"cancel",
         [this] {
             return std::vector<std::string>{"--answers", answers("press HSCProgressBar 1 cancel\n").string()};
         },
         130, "Pressed cancel at HSCProgressBar (1)\nSet-up cancelled. Nothing was changed on the router.\n" + log},
        {"success",
         [this] {
             serveTheWorld();
             return std::vector<std::string>{
                 "--answers",
                 (testsupport::TempRoot::sourceDir() / "sim/worlds/scenarios/factory-fresh.answers").string()};
         },
         0,
         "? The new network's name and password.\n"
         "    network: <name>\n"
         "    password: <hidden>\n"
         "  -> answer (from the answers file)\n"
         "Set-up complete. Your network is \"<name>\".\n"
         "Its settings, the password among them, were saved to <root>/Volumes/Tarvolk/Settings/Settings.xml\n" +
             log},
    };
    for (int round = 1; round <= kRounds; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round) + " of batch " +
                         std::to_string(GetParam()));
            routers_.clear();
            maker_.reset();
            // The old root goes first: it forgets the current root as it goes.
            root_.reset();
            root_ = std::make_unique<testsupport::TempRoot>(world_);
            // The process's clock keeps the program's pace for the router it serves.
            mac::ScopedClockMode pace(mac::ClockMode::Scaled, kPace);
            const ProgramRun result = run(c.prepare());
            EXPECT_EQ(result.status, c.status) << result.out << result.err;
            EXPECT_EQ(transcript(result.out, root_->path()), c.said) << result.out;
            // The console's lines go to the system log; nothing else may reach standard error (a sanitizer's
            // report of an object used after its end or of memory left, an uncaught exception).
            EXPECT_EQ(result.err, "");
            const pid_t helper =
                static_cast<pid_t>(mac::WorldState::read("launchd")["Jobs"][kHelperLabel]["PID"].asInteger(0));
            if (helper > 1)
                ::kill(helper, SIGTERM);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, SetupProgramEndsRepeated, ::testing::Range(0, kBatches));

// An answers file that is no regular file is refused at once as not a regular file, before anything else (a
// FIFO once held --check for ever, a folder passed it).
TEST_F(SetupProgramEnds, AnAnswersFileThatIsNoFileIsRefusedAtOnce) {
    const fs::path fifo = root_->path() / "answers.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = root_->path() / "answers.d";
    fs::create_directories(folder);
    const struct {
        fs::path file;
        std::string why;
    } cases[] = {
        {fifo, "is a FIFO, not a regular file"},
        {folder, "is a folder, not a regular file"},
        {"/dev/null", "is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (const bool check : {true, false}) {
            std::vector<std::string> args{"--answers", c.file.string()};
            if (check)
                args.push_back("--check");
            // Refused before anything is read or started: a minute is plenty on any machine.
            const ProgramRun result = run(args, 60);
            EXPECT_EQ(result.status, 2) << result.out << result.err;
            EXPECT_EQ(result.err, "Setup: " + c.file.string() + ": " + c.why + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

// Ctrl-C typed at a question the headless run asks on its terminal: "Cancelling" starts a line of its own below the
// prompt (which the terminal ends with its "^C"); a second Ctrl-C while the router is put back says it is still
// being put back and changes nothing, so the outcome is the run's one account; the answers file's line this
// cancelled run never came to use is not listed.
TEST_F(SetupProgramEnds, CtrlCAtATerminalQuestionIsToldOnceOnLinesOfItsOwn) {
    serveTheWorld();
    // Putting the router back takes a while (4 s of real time at the run's pace): the second Ctrl-C comes meanwhile.
    simrouter::Fault slowReset;
    slowReset.method = "RestoreFactoryDefaults";
    slowReset.kind = simrouter::FaultKind::Stall;
    slowReset.stallMs = 40'000;
    routers_.front()->addFault(slowReset);
    mac::ScopedClockMode pace(mac::ClockMode::Scaled, kPace);
    // The PPPoE line is for a question this router never asks; the network's question is asked on the terminal.
    const fs::path file = answers("answer HSCNeedPPPoECreds PPPoEUsername=robin PPPoEPassword=secret\n");
    const ProgramRun result =
        runOnTerminal({"--answers", file.string()}, {{"q (quit): ", "\x03"}, {"Cancelling", "\x03"}});
    EXPECT_EQ(result.status, 130) << result.out;
    const std::string& shown = result.out; // the terminal ends each line with "\r\n"
    EXPECT_NE(shown.find("q (quit): ^C\r\n\r\x1b[KCancelling: the router is put back as it was found...\r\n"),
              std::string::npos)
        << shown;
    // The second one's "^C" is taken back: the line starts clean.
    EXPECT_NE(shown.find("...\r\n^C\r\x1b[KStill putting the router back: Setup ends once it is done.\r\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Quitting."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("quit before it finished"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\nSet-up cancelled. The router was put back as it was found.\r\n"), std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("never used"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("(typed)"), std::string::npos) << shown;
    EXPECT_EQ(routers_.front()->calls("RestoreFactoryDefaults").size(), 1u);
}

} // namespace
