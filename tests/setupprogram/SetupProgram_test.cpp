// The Setup program as ./run starts it: what it writes to the system console (NSLog's lines) goes to the
// root's system.log only, never to the terminal the run shows; each end of a headless run exits with its
// status and says exactly its outcome and nothing else, every time of many; an answers file that is no regular file is
// refused at once.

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

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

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

} // namespace
