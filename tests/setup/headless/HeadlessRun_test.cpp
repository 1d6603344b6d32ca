// Setup's headless mode: its options, and whole runs of the demo's scenarios against the router and
// maker simulators in virtual time, as ./run shows them: the factory-fresh set-up, a PPPoE line whose
// credentials come from the answers file, a set-up key made for another model, a question nobody
// answers, and Ctrl-C in the middle of a run.
#include "setup/headless/HeadlessRun.h"
#include "setup/headless/HeadlessSetup.h"
#include "setup/headless/TerminalView.h"

#include "setup/run/InterruptWatcher.h"
#include "setup/run/TerminalText.h"

#include "MakerSim.h"
#include "RouterSim.h"
#include "engine/HotSpotClient.h"
#include "engine/HotSpotClientState.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/MainLoop.h"
#include "mac/RemovableMedia.h"
#include "mac/SecretDigest.h"
#include "mac/SystemLog.h"
#include "mac/WorldState.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/network/TeskLibSCSession.h"
#include "platform/setup/HSSettings.h"
#include "services/HSStoredPreferences.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "support/AppLog.h"
#include "support/FixtureResourceLoader.h"
#include "support/ScriptedSteps.h"
#include "support/TempRoot.h"
#include "world/DemoScenario.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using setuprun::RunOutcome;

TEST(HeadlessOptions, TheCommandLine) {
    using Args = std::vector<std::string>;
    const struct {
        Args args;
        bool headless;
        std::string answers;
        double scale;
        std::string error;
        Args application; // the wizard's command line
    } cases[] = {
        // The wizard keeps the true pace unless --time is given (./run gives it the simulators' pace).
        {{"Setup"}, false, "", 1.0, "", {"Setup"}},
        {{"Setup", "--time", "25"}, false, "", 25.0, "", {"Setup"}},
        {{"Setup", "-xml", "page.xml", "--time", "real"}, false, "", 1.0, "", {"Setup", "-xml", "page.xml"}},
        {{"Setup", "/mode", "Expert"}, false, "", 1.0, "", {"Setup", "/mode", "Expert"}},
        {{"Setup", "--headless"}, true, "", 10.0, "", {}},
        {{"Setup", "--headless", "--answers", "a.answers", "--time", "real"}, true, "a.answers", 1.0, "", {}},
        {{"Setup", "--time", "25", "--headless"}, true, "", 25.0, "", {}},
        {{"Setup", "--headless", "--time", "0"},
         true,
         "",
         10.0,
         "--time takes \"real\" or a positive number, not \"0\"",
         {}},
        {{"Setup", "--headless", "--time", "fast"},
         true,
         "",
         10.0,
         "--time takes \"real\" or a positive number, not \"fast\"",
         {}},
        {{"Setup", "--headless", "--time"}, true, "", 10.0, "--time needs \"real\" or a scale", {}},
        {{"Setup", "--headless", "--answers"}, true, "", 10.0, "--answers needs a file", {}},
        {{"Setup", "--headless", "-xml", "page.xml"}, true, "", 10.0, "unknown option -xml", {}},
        {{"Setup", "--answers", "a"},
         false,
         "a",
         10.0,
         "--answers, --check and --show-password belong to --headless",
         {}},
        {{"Setup", "--show-password"},
         false,
         "",
         10.0,
         "--answers, --check and --show-password belong to --headless",
         {}},
        {{"Setup", "--wizard"}, false, "", 10.0, "unknown option --wizard", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        headless::HeadlessOptions options;
        const auto error = headless::parseHeadlessOptions(c.args, options);
        EXPECT_EQ(error.value_or(""), c.error);
        EXPECT_EQ(options.headless, c.headless);
        EXPECT_EQ(options.answersFile, c.answers);
        EXPECT_EQ(options.timeScale, c.scale);
        EXPECT_EQ(options.applicationArguments, c.application);
    }
}

// --check: ./run has a user's answers file read whole before it lays out a world.
TEST(HeadlessOptions, CheckingAnAnswersFile) {
    const struct {
        std::vector<std::string> args;
        bool check;
        std::string error;
    } cases[] = {
        {{"Setup", "--headless", "--answers", "mine.answers", "--check"}, true, ""},
        {{"Setup", "--check", "--headless", "--answers", "mine.answers"}, true, ""},
        {{"Setup", "--headless", "--answers", "mine.answers"}, false, ""},
        {{"Setup", "--headless", "--check"}, true, "--check needs --answers FILE"},
        {{"Setup", "--check"}, true, "--answers, --check and --show-password belong to --headless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        headless::HeadlessOptions options;
        EXPECT_EQ(headless::parseHeadlessOptions(c.args, options).value_or(""), c.error);
        EXPECT_EQ(options.checkAnswers, c.check);
    }
    headless::HeadlessOptions options;
    EXPECT_FALSE(headless::parseHeadlessOptions({"Setup", "--headless"}, options));
    EXPECT_FALSE(options.showPassword);
    EXPECT_FALSE(headless::parseHeadlessOptions({"Setup", "--headless", "--show-password"}, options));
    EXPECT_TRUE(options.showPassword);
}

// A real-time limit on one whole run of the demo (seconds each, a minute at most on a loaded machine). Past it
// the run's loop is stopped, so that the run returns unfinished and the test fails saying where the run stood,
// instead of waiting for ever on a worker that never ends; a run that does not return even then (its main thread
// stuck outside the loop) ends the program with that message.
class RunDeadline {
public:
    RunDeadline(std::chrono::seconds limit, std::function<std::string()> where)
        : where_(std::move(where)), thread_([this, limit] { watch(limit); }) {}
    ~RunDeadline() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            returned_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    // What the run was doing when the limit passed; empty while it has not.
    std::string passed() {
        std::lock_guard<std::mutex> hold(lock_);
        return said_;
    }

    static constexpr std::chrono::seconds kStopGrace{60};

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> hold(lock_);
        if (changed_.wait_for(hold, limit, [this] { return returned_; }))
            return;
        said_ = "the run did not end within " + std::to_string(limit.count()) + " s of real time: " + where_();
        hold.unlock();
        mac::MainLoop::main().stop();
        hold.lock();
        if (changed_.wait_for(hold, kStopGrace, [this] { return returned_; }))
            return;
        std::fprintf(stderr, "%s; it did not return once its loop was stopped either\n", said_.c_str());
        std::_Exit(EXIT_FAILURE);
    }

    std::function<std::string()> where_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool returned_ = false;
    std::string said_;
    std::thread thread_;
};

std::filesystem::path scenarioFolder() {
    return testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "scenarios";
}

// The demo world with a scenario applied, laid out; its routers and the maker's services served in
// this process in virtual time; the helper the run installs stopped at the end.
class DemoRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(Zek::Initialize()); }
    static void TearDownTestSuite() { Zek::Terminate(); }

    void start(const std::string& scenario) {
        const auto source = testsupport::TempRoot::sourceDir();
        const mac::Value world =
            sim::applyDemoScenario(sim::loadWorld(source / "sim" / "worlds" / "default.plist"),
                                   sim::loadDemoScenario(scenarioFolder() / (scenario + ".plist")));
        root_ = std::make_unique<testsupport::TempRoot>(world);
        log_ = std::make_unique<testsupport::AppLog>();
        mac::SystemLog::setEchoToStderr(false);
        TeskLibInitialize();
        resetClient();
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        mac::RemovableMedia::reset();
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();

        for (mac::Value entry : world["Routers"].arrayValue()) {
            entry.set("LoopbackPort", 0); // the demo's fixed port may be taken on this machine
            simrouter::RouterOptions options = simrouter::RouterOptions::fromWorldEntry(entry);
            options.worldState = true;
            options.platformJournal = true;
            routers_.push_back(std::make_unique<simrouter::RouterSim>(std::move(options)));
            routers_.back()->start();
        }
        simmaker::MakerOptions maker = simmaker::MakerOptions::fromSection(world["Maker"]);
        maker.worldState = true;
        maker.platformJournal = true;
        maker_ = std::make_unique<simmaker::MakerSim>(std::move(maker));
        maker_->start();

        script_ = headless::readAnswersFile(scenarioFolder() / (scenario + ".answers"));
        ASSERT_TRUE(script_.ok()) << script_.error;
    }

    void TearDown() override {
        VazavevAduroroThreadObject::invalidateGlobalObject();
        SMJobBlessAppController::helperAppController()->invalidate();
        SMJobBlessAppController::wvt_ResetBinaryPath();
        const pid_t helper = helper_ > 1 ? helper_ : root_ ? currentHelper() : 0;
        if (helper > 1)
            ::kill(helper, SIGTERM);
        routers_.clear();
        maker_.reset();
        resetClient();
        HSSettings::resetSharedSettings();
        HSStoredPreferences::resetSharedPreferences();
        log_.reset();
        root_.reset();
    }

    static void resetClient() {
        std::lock_guard<std::recursive_mutex> lock(HotSpotCPPClient::GetClientLock());
        HotSpotClient::detail::clientState() = {};
    }

    static std::shared_ptr<VazavevAduroroThreadObject> worker() { return VazavevAduroroThreadObject::globalObject(); }
    static pid_t currentHelper() {
        return static_cast<pid_t>(mac::WorldState::read("launchd")["Jobs"][kHelperLabel]["PID"].asInteger(0));
    }

    RunOutcome run(std::function<void(const std::string&)> observer = {}, std::istream* terminal = nullptr,
                   bool showPassword = false) {
        headless::HeadlessEnvironment environment(out_);
        environment.in = terminal;
        environment.showPassword = showPassword;
        environment.logPath = "/log";
        environment.observer = [this, observer = std::move(observer)](const std::string& notification) {
            {
                std::lock_guard<std::mutex> hold(lastLock_);
                last_ = notification;
            }
            if (observer)
                observer(notification);
        };
        RunOutcome outcome;
        std::string passed;
        {
            RunDeadline deadline(kRunLimit, [this, start = mac::Clock::monotonicMs()] {
                std::lock_guard<std::mutex> hold(lastLock_);
                return "the last notification handled was " + (last_.empty() ? std::string("none") : last_) + ", " +
                       std::to_string(mac::Clock::monotonicMs() - start) + " ms of virtual time into the run";
            });
            outcome = headless::runHeadlessSetup(script_, environment);
            passed = deadline.passed();
        }
        interruptedBy_ = environment.interruptedBy;
        EXPECT_EQ(passed, "") << out_.str();
        return outcome;
    }

    std::vector<mac::Value> routerCalls(const std::string& method) const {
        std::vector<mac::Value> out;
        for (const mac::Value& call : routers_.front()->calls(method))
            out.push_back(call);
        return out;
    }
    bool shown(const std::string& text) const { return out_.str().find(text) != std::string::npos; }
    // The application log's Error lines (the kit's lines go there too).
    std::string errorLines() const {
        std::string found;
        std::istringstream lines(log_->text());
        for (std::string line; std::getline(lines, line);)
            if (line.find(" [Error] ") != std::string::npos)
                found += line + "\n";
        return found;
    }
    // The step texts of the bar's lines, each once in the order shown; a bar that went back fails.
    std::vector<std::string> barTitles() const {
        std::vector<std::string> titles;
        std::istringstream lines(out_.str());
        int lastPercent = 0;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t close = line.find("] ");
            if (line.rfind("[", 0) != 0 || close == std::string::npos)
                continue;
            const int percent = std::stoi(line.substr(close + 2, 3));
            EXPECT_GE(percent, lastPercent) << line;
            lastPercent = percent;
            const std::size_t title = line.find("%  ");
            if (title != std::string::npos && (titles.empty() || titles.back() != line.substr(title + 3)))
                titles.push_back(line.substr(title + 3));
        }
        return titles;
    }

    // Nothing of the bar is drawn once the run is cancelling, and the outcome's lines end what was shown.
    void expectTheBarStillAfterCancelling(const RunOutcome& outcome) const {
        const std::string text = out_.str();
        const std::size_t cancelling = text.find("Cancelling: ");
        ASSERT_NE(cancelling, std::string::npos) << text;
        const std::string after = text.substr(cancelling);
        EXPECT_EQ(after.find("\n["), std::string::npos) << after;
        std::string lines;
        for (const std::string& line : setuprun::renderOutcome(outcome))
            lines += setuprun::terminalText(line) + "\n";
        EXPECT_TRUE(after.ends_with("\n" + lines)) << after;
    }

    static constexpr std::chrono::seconds kRunLimit{300};

    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
    std::unique_ptr<testsupport::TempRoot> root_;
    std::unique_ptr<testsupport::AppLog> log_;
    std::vector<std::unique_ptr<simrouter::RouterSim>> routers_;
    std::unique_ptr<simmaker::MakerSim> maker_;
    headless::AnswersScript script_;
    std::ostringstream out_;
    pid_t helper_ = 0;      // the helper, once the root that names it is gone
    int interruptedBy_ = 0; // the first signal that interrupted the last run
    std::mutex lastLock_;
    std::string last_; // the last worker notification the run handled
};

// The worker's thread is over when a headless run returns, its thread-local state freed: Setup exits right after
// the run, and a thread still ending then kept what its libraries hold for it past the exit (a TLS library's random
// generators, reported as a leak once in a while).
TEST(HeadlessSetupEnd, TheWorkersThreadIsOverWhenTheRunReturns) {
    const mac::ScopedClockMode virtualTime(mac::ClockMode::Virtual);
    const testsupport::TempRoot root(
        sim::loadWorld(testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "default.plist"));
    mac::SystemLog::setEchoToStderr(false);
    mac::MainLoop::setMainThread();
    mac::MainLoop::main().reset();
    HSSettings::resetSharedSettings();
    // Its thread's end (the thread-local destructors) says so.
    static std::atomic<bool> over{false};
    struct SaysItIsOver {
        ~SaysItIsOver() { over = true; }
    };
    over = false;
    auto worker = VazavevAduroroThreadObject::globalObject();
    worker->setSteps(std::make_shared<testsupport::ScriptedSteps>([](VazavevAduroroThreadObject&) {
        static thread_local SaysItIsOver mark;
        (void)mark;
        return VazavevAduroroErrorCode(2005);
    }));
    std::ostringstream out;
    headless::TerminalView view(out, false);
    headless::HeadlessSetup setup(worker, testsupport::FixtureResourceLoader::standard(), view);
    const RunOutcome outcome = setup.run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Failed) << out.str();
    EXPECT_TRUE(over);
    VazavevAduroroThreadObject::invalidateGlobalObject();
    HSSettings::resetSharedSettings();
}

TEST_F(DemoRun, AFactoryFreshRouterIsSetUpAndItsNetworkNamed) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    const RunOutcome outcome = run();
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::Succeeded) << out_.str();
    EXPECT_EQ(setuprun::exitStatus(outcome), 0);
    ASSERT_FALSE(outcome.networkName.empty());
    // The network the router now has is the one the outcome names, and the one the generated-settings
    // question showed.
    const auto written = routerCalls("SetDefaultWireless");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]["Members"]["SSID"].asString(), outcome.networkName);
    EXPECT_TRUE(shown("Set-up complete. Your network is \"" + outcome.networkName + "\"."));
    EXPECT_TRUE(shown("    network: " + outcome.networkName + "\n"));
    EXPECT_TRUE(shown("Log: /log"));
    // The bar showed every step of the chain in order, never going back.
    EXPECT_EQ(barTitles(), (std::vector<std::string>{
                               "Getting ready", "Preparing your network adapter", "Looking for your router",
                               "Connecting your router to the Internet", "Configuring your router", "Finishing up"}));
    EXPECT_TRUE(shown("[##############################] 100 %  Finishing up\nSet-up complete."));
    // The generated password is never shown, only its dots.
    const std::string password = HSSettings::siblingSettings()->wirelessPassword().value_or("");
    ASSERT_FALSE(password.empty());
    EXPECT_FALSE(shown(password));
    EXPECT_TRUE(shown("    password: " + headless::dots(password) + "\n"));
    // Where the password is kept instead: the saved settings.
    ASSERT_FALSE(outcome.settingsPath.empty());
    EXPECT_TRUE(shown("Its settings, the password among them, were saved to " + outcome.settingsPath + "\n"))
        << out_.str();
    // Nothing went wrong, and the log says so: no line at the Error level.
    EXPECT_EQ(errorLines(), "");
}

TEST_F(DemoRun, APPPoELineGetsTheCredentialsOfTheAnswersFile) {
    ASSERT_NO_FATAL_FAILURE(start("pppoe"));
    // Asked to (--show-password), the outcome shows the new network's password, the provider's stays dots.
    const RunOutcome outcome = run({}, nullptr, true);
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::Succeeded) << out_.str();
    const std::string password = HSSettings::siblingSettings()->wirelessPassword().value_or("");
    ASSERT_FALSE(password.empty());
    EXPECT_TRUE(shown("Set-up complete. Your network is \"" + outcome.networkName + "\".\nIts password is \"" +
                      password + "\".\n"))
        << out_.str();
    EXPECT_TRUE(
        shown("? Your Internet provider's user name and password.\n    user: robin@isp.example\n    password: " +
              headless::dots("ppp-secret") + "\n"));
    EXPECT_FALSE(shown("ppp-secret"));
    const auto wan = routerCalls("SetWanSettings");
    ASSERT_FALSE(wan.empty());
    EXPECT_EQ(wan.back()["Members"]["Username"].asString(), "robin@isp.example");
}

TEST_F(DemoRun, AKeyForAnotherModelFailsWithTheTablesTextAndNothingWritten) {
    ASSERT_NO_FATAL_FAILURE(start("wrong-model"));
    const RunOutcome outcome = run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Failed) << out_.str();
    EXPECT_EQ(outcome.code, 2034);
    EXPECT_NE(setuprun::exitStatus(outcome), 0);
    // The screen and the log name the model the key is for and the one in range.
    const std::string models = "The set-up key is for model Pz31; the router in range is model Rq230.";
    // The run failed before it changed anything on the router, and says so.
    EXPECT_TRUE(shown("Set-up failed: error 2034: Wrong model name. " + models +
                      "\nNothing was changed on the router.\nLog: /log\n"))
        << out_.str();
    EXPECT_EQ(outcome.router, RouterRestore::Unchanged);
    EXPECT_TRUE(log_->contains("[Error] Wrong model name: " + models)) << log_->text();
    for (const char* method : {"SetDefaultWireless", "SetDeviceSettings", "RestoreFactoryDefaults"})
        EXPECT_TRUE(routerCalls(method).empty()) << method;
}

TEST_F(DemoRun, AQuestionWithoutAnAnswerCancelsTheRun) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    script_.answers.clear();
    const RunOutcome outcome = run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_EQ(setuprun::exitStatus(outcome), 130);
    // Said as it is: nothing answered and no terminal to ask, not an answer from the file.
    EXPECT_TRUE(shown("? The new network's name and password.\n  -> no answer (no terminal): cancelling\n"))
        << out_.str();
    EXPECT_FALSE(shown("(from the answers file)")) << out_.str();
    // The wireless network was never written; past the Internet step a cancel resets the router, once, and
    // says so.
    EXPECT_TRUE(routerCalls("SetDefaultWireless").empty());
    EXPECT_EQ(routerCalls("RestoreFactoryDefaults").size(), 1u);
    EXPECT_EQ(outcome.router, RouterRestore::Restored);
    EXPECT_TRUE(shown("Set-up cancelled. The router was put back as it was found.\n")) << out_.str();
}

// A cancel whose reset the router does not answer: the run says the router was not put back, with what to
// do, and ends as failed.
TEST_F(DemoRun, ACancelWhoseResetFailsSaysTheRouterWasNotPutBack) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    script_.answers.clear();
    simrouter::Fault fault;
    fault.method = "RestoreFactoryDefaults";
    fault.times = 1000;
    fault.kind = simrouter::FaultKind::Drop;
    routers_.front()->addFault(fault);
    const RunOutcome outcome = run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::CancelFailed) << out_.str();
    EXPECT_EQ(setuprun::exitStatus(outcome), 1);
    EXPECT_EQ(outcome.router, RouterRestore::NotRestored);
    EXPECT_TRUE(shown("Set-up cancelled, but the router could not be put back: error " + std::to_string(outcome.code) +
                      ": " + VazavevAduroroErrorText(outcome.code) +
                      "\nThe router was not put back as it was found: it may keep some of the settings set-up gave "
                      "it. Run set-up again, or hold the router's reset button down for ten seconds to return it to "
                      "its factory settings.\n"))
        << out_.str();
    EXPECT_FALSE(shown("The router was put back as it was found.")) << out_.str();
}

// A question the answers file leaves open is asked on the terminal: the generated network is proposed
// (its password as dots), the bar is not drawn over the question, and Enter takes what was proposed.
TEST_F(DemoRun, AQuestionAskedOnTheTerminalProposesTheGeneratedNetwork) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    script_.answers.clear();
    std::istringstream terminal("\n");
    const RunOutcome outcome = run({}, &terminal);
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::Succeeded) << out_.str();
    const std::string password = HSSettings::siblingSettings()->wirelessPassword().value_or("");
    ASSERT_FALSE(password.empty());
    EXPECT_TRUE(shown("\n? The new network's name and password.\n    network: " + outcome.networkName +
                      "\n    password: " + headless::dots(password) +
                      "\n  Enter to accept, e to edit, s to show the password, or c (cancel), b (back), q (quit): "
                      "? The new network's name and password.\n"))
        << out_.str();
    EXPECT_TRUE(shown("  -> answer (typed)\n")) << out_.str();
    EXPECT_FALSE(shown(password));
}

// A question asked on a terminal whose input has ended (Ctrl-D): the prompt's line is ended, and the question is
// said to be unanswered, in the application's log too, not cancelled as if typed.
TEST_F(DemoRun, AQuestionOnATerminalWhoseInputHasEndedIsSaidUnanswered) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    script_.answers.clear();
    std::istringstream ended("");
    const RunOutcome outcome = run({}, &ended);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_TRUE(shown("q (quit): \n? The new network's name and password.\n"
                      "  -> no answer (standard input ended): cancelling\n"))
        << out_.str();
    EXPECT_FALSE(shown("(typed)")) << out_.str();
    EXPECT_TRUE(log_->contains("HSCEditGeneratedSettings was not answered (standard input ended)")) << log_->text();
    EXPECT_TRUE(shown("Set-up cancelled. The router was put back as it was found.\n")) << out_.str();
}

// The lines of the answers file never used are a warning for a set-up that went through: a run cancelled or failed
// before their questions came lists none.
TEST_F(DemoRun, ARunThatStopsEarlyListsNoUnusedLines) {
    const struct {
        const char* scenario;
        const char* answers;
        RunOutcome::Kind kind;
    } cases[] = {
        {"factory-fresh", "press HSCProgressBar 2 cancel\nanswer HSCEditGeneratedSettings\n",
         RunOutcome::Kind::Cancelled},
        {"factory-fresh", "cancel HSCEditGeneratedSettings\npress HSCNeedDSLSettings 1 cancel\n",
         RunOutcome::Kind::Cancelled},
        {"wrong-model", "answer HSCEditGeneratedSettings\n", RunOutcome::Kind::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + ": " + c.answers);
        ASSERT_NO_FATAL_FAILURE(start(c.scenario));
        script_ = headless::parseAnswers(c.answers);
        ASSERT_TRUE(script_.ok()) << script_.error;
        const RunOutcome outcome = run();
        EXPECT_EQ(outcome.kind, c.kind) << out_.str();
        EXPECT_FALSE(shown("Warning:")) << out_.str();
        EXPECT_FALSE(shown("never used")) << out_.str();
        TearDown();
        out_.str("");
    }
}

// A button the answers file presses while a page shows: Cancel before anything was written.
TEST_F(DemoRun, TheAnswersFilePressesCancelWhileAPageShows) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    script_ = headless::parseAnswers("press HSCProgressBar 2 cancel\nanswer HSCEditGeneratedSettings\n");
    const RunOutcome outcome = run();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_TRUE(shown("Pressed cancel at HSCProgressBar (2)"));
    EXPECT_FALSE(shown("? The new network's name and password."));
    EXPECT_TRUE(routerCalls("SetDefaultWireless").empty());
    EXPECT_TRUE(routerCalls("RestoreFactoryDefaults").empty());
    // Nothing was reset, and nothing claims it was.
    EXPECT_EQ(outcome.router, RouterRestore::Unchanged);
    EXPECT_TRUE(shown("Set-up cancelled. Nothing was changed on the router.\n")) << out_.str();
    EXPECT_FALSE(shown("put back")) << out_.str();
}

// The answers file's lines are matched by question: a line for a question this run never asks (the README's
// PPPoE line on a router that needs none) holds up no later line, and is named at the end as never used; the
// run's status is the run's.
TEST_F(DemoRun, ALineForAQuestionNeverAskedHoldsUpNoOtherAndIsNamedAtTheEnd) {
    const std::string readme =
        "# The provider's account, then a network name and password of my own.\n"
        "answer HSCNeedPPPoECreds PPPoEUsername=robin@isp.example PPPoEPassword=ppp-secret\n"
        "answer HSCEditGeneratedSettings WorkingWirelessSSID=\"Robin at home\" WorkingWirelessPassword=blue-kettle-42\n"
        "press HSCNeedDSLSettings 1 cancel\n";
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "with a terminal" : "without a terminal");
        ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
        script_ = headless::parseAnswers(readme);
        ASSERT_TRUE(script_.ok()) << script_.error;
        // A terminal that would cancel whatever it were asked.
        std::istringstream typed("c\nc\n");
        const RunOutcome outcome = run({}, terminal ? &typed : nullptr);
        EXPECT_EQ(outcome.kind, RunOutcome::Kind::Succeeded) << out_.str();
        EXPECT_EQ(setuprun::exitStatus(outcome), 0);
        EXPECT_EQ(outcome.networkName, "Robin at home");
        EXPECT_FALSE(shown("Enter to accept")) << "nothing was asked on the terminal\n" << out_.str();
        EXPECT_TRUE(shown("    network: Robin at home\n")) << out_.str();
        EXPECT_TRUE(shown("Warning: these lines of the answers file were never used:\n"
                          "    line 2: answer HSCNeedPPPoECreds\n"
                          "    line 4: press HSCNeedDSLSettings 1 cancel\n"
                          "Set-up complete."))
            << out_.str();
        EXPECT_FALSE(shown("ppp-secret"));
        TearDown();
        out_.str("");
    }
}

// Ctrl-C once the router has its new settings: the worker resets it, the run ends cleanly.
TEST_F(DemoRun, CtrlCRestoresTheRouterAndEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    bool sent = false;
    const RunOutcome outcome = run([&](const std::string& notification) {
        if (sent || notification != kHSCProgressBar || routerCalls("SetDefaultWireless").empty())
            return;
        sent = true;
        const std::uint64_t before = setuprun::InterruptWatcher::handedOver();
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        // The worker waits while this notification is handled; it goes on once Ctrl-C is on the loop.
        ASSERT_TRUE(setuprun::InterruptWatcher::waitUntilHandedOver(before + 1, std::chrono::seconds(60)));
    });
    ASSERT_TRUE(sent) << out_.str();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_EQ(setuprun::exitStatus(outcome), 130);
    // Said while the router had its new settings: the reset is certain.
    EXPECT_TRUE(shown("Cancelling: the router is put back as it was found..."));
    const auto resets = routerCalls("RestoreFactoryDefaults");
    ASSERT_EQ(resets.size(), 1u) << out_.str();
    const std::string reset = resets[0]["Outcome"].asString();
    EXPECT_TRUE(reset == "OK" || reset == "REBOOT") << reset;
    EXPECT_TRUE(shown("Set-up cancelled. The router was put back as it was found."));
    expectTheBarStillAfterCancelling(outcome);
}

// Ctrl-C while the network adapter is prepared: the bar stands still from "Cancelling" on (the worker's next step,
// looking for the router, is not drawn as the set-up's), and the outcome is the last thing shown.
TEST_F(DemoRun, CtrlCWhileTheAdapterIsPreparedStopsTheBar) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    bool sent = false;
    const RunOutcome outcome = run([&](const std::string& notification) {
        if (sent || notification != kHSCProgressBar || !shown("Preparing your network adapter"))
            return;
        sent = true;
        const std::uint64_t before = setuprun::InterruptWatcher::handedOver();
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        ASSERT_TRUE(setuprun::InterruptWatcher::waitUntilHandedOver(before + 1, std::chrono::seconds(60)));
    });
    ASSERT_TRUE(sent) << out_.str();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    // Nothing was changed on the router yet, and the line says only that.
    EXPECT_TRUE(shown(setuprun::cancellingLine(false)));
    expectTheBarStillAfterCancelling(outcome);
}

// SIGTERM while the helper is still being blessed (the program's first seconds): it does not end the program with
// nothing said; the run is quit before it starts, or cancelled as it starts, with the signal's status.
TEST_F(DemoRun, SIGTERMWhileTheHelperIsBlessedEndsTheRunSayingSo) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    // The job blessing sends this process SIGTERM before it blesses.
    const std::filesystem::path blessing = root_->host("/usr/libexec/smjobbless");
    std::ifstream in(blessing);
    std::string shebang, rest;
    std::getline(in, shebang);
    std::getline(in, rest, '\0');
    in.close();
    std::ofstream(blessing, std::ios::trunc) << shebang << "\nkill -TERM " << ::getpid() << "\n" << rest;
    const RunOutcome outcome = run();
    EXPECT_TRUE(outcome.kind == RunOutcome::Kind::Quit || outcome.kind == RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_EQ(interruptedBy_, SIGTERM);
    EXPECT_EQ(setuprun::exitStatus(outcome, interruptedBy_), 143);
    std::string lines;
    for (const std::string& line : setuprun::renderOutcome(outcome))
        lines += setuprun::terminalText(line) + "\n";
    EXPECT_TRUE(out_.str().ends_with(lines)) << out_.str();
    EXPECT_TRUE(routerCalls("SetDefaultWireless").empty());
}

// The platform root removed in the middle of a run: the run stops within seconds with that error, and
// points to no log (it was inside the root).
TEST_F(DemoRun, ARunWhoseRootIsRemovedEndsAtOnceSayingSo) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    std::uint64_t removedAt = 0;
    const RunOutcome outcome = run([&](const std::string& notification) {
        if (removedAt != 0 || notification != kHSCProgressBar ||
            worker()->getProgressBarData()[WorkerKey::kStartPercentage].asInteger() < 20)
            return;
        helper_ = currentHelper();
        std::error_code ec;
        std::filesystem::remove_all(root_->path(), ec);
        removedAt = mac::Clock::monotonicMs();
    });
    ASSERT_NE(removedAt, 0u) << out_.str();
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::RootGone) << out_.str();
    EXPECT_EQ(setuprun::exitStatus(outcome), 1);
    EXPECT_LT(mac::Clock::monotonicMs() - removedAt, 10'000u) << out_.str();
    EXPECT_TRUE(shown("Set-up stopped: the platform root " + root_->path().string() + " was removed while it ran.\n"))
        << out_.str();
    EXPECT_FALSE(shown("Log: ")) << out_.str();
    EXPECT_FALSE(shown("? ")) << out_.str();
}

// Ctrl-C once the set-up has finished its work (the new network saved on the Mac, the settings
// written): the router is reset, and the Mac loses what this run added, or the outcome says what stays.
TEST_F(DemoRun, CtrlCAtTheEndPutsBackWhatTheRunAddedOnTheMac) {
    ASSERT_NO_FATAL_FAILURE(start("factory-fresh"));
    bool sent = false;
    std::string network, password;
    const RunOutcome outcome = run([&](const std::string& notification) {
        if (sent || notification != kHSCProgressBar ||
            worker()->getProgressBarData()[WorkerKey::kStartPercentage].asInteger() != 95)
            return;
        sent = true;
        network = worker()->stringThreadValueForKey(WorkerKey::kWorkingWirelessSSID);
        password = worker()->stringThreadValueForKey(WorkerKey::kWorkingWirelessPassword);
        const std::uint64_t before = setuprun::InterruptWatcher::handedOver();
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        ASSERT_TRUE(setuprun::InterruptWatcher::waitUntilHandedOver(before + 1, std::chrono::seconds(60)));
    });
    ASSERT_TRUE(sent) << out_.str();
    ASSERT_FALSE(network.empty());
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::Cancelled) << out_.str();
    EXPECT_EQ(routerCalls("RestoreFactoryDefaults").size(), 1u) << out_.str();
    // The Mac no longer joins the network that is gone (asked of the helper again: the run's controller
    // ended with the run).
    mac::Value profiles;
    ASSERT_TRUE(SMJobBlessAppController::helperAppController()->isValid(true));
    ASSERT_TRUE(SMJobBlessAppController::helperAppController()->wvt_getArrayOfSavedProfiles(&profiles));
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const mac::Value& profile = profiles.at(i);
        EXPECT_NE(profile.isDictionary() ? profile["SSID"].asString() : profile.asString(), network);
    }
    // No file of the Mac keeps the network's password (the world's own state aside), unless the outcome
    // names it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_->path())) {
        if (!entry.is_regular_file() || entry.path().string().find("/.sim/") != std::string::npos)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().find(password) == std::string::npos)
            continue;
        EXPECT_TRUE(
            shown("This Mac keeps:\n    the installed product's settings, with the cancelled network's name and "
                  "password: " +
                  entry.path().string() + "\n"))
            << entry.path() << " keeps the password\n"
            << out_.str();
    }
}

} // namespace
