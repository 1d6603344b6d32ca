// The worker's run with stub steps, played by the page harness in virtual time: the notifications and
// progress ranges of success, of a failure at each step, of Cancel, Back and quit, and the start of a
// run.

#include "WorkerWorld.h"

#include "engine/UsageMetrics.h"

#include <gmock/gmock.h>

namespace workertest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// The first two numbers of each range join up with the next one's, 0 to 5, 5 to 25 and so on to
// 100, so the progress never jumps back. Changing one end means changing its neighbour.
const ProgressRange kPreparing{0, 5, 10, 10091};
const ProgressRange kAdapter{5, 25, 30, 10092};
const ProgressRange kDiscovery{25, 50, 30, 10093};
const ProgressRange kWan{50, 75, 45, 10094};
// Covers the same 50 to 75 as kWan and differs only in its third number, 120 against 45. It takes
// kWan's place when a DSLRouterRJ11 is expected.
const ProgressRange kWanDsl{50, 75, 120, 10094};
const ProgressRange kConfiguration{75, 90, 45, 10095};
const ProgressRange kFinalCheck{90, 95, 60, 10096};
// Already posted when "savedProfile" fails, so reaching this range doesn't mean the run has
// succeeded.
const ProgressRange kDone{95, 100, 1, 10096};

// The order of calls for a router not yet configured. When the settings count as configured,
// "configureIfNecessary" is called as well, so this list doesn't fit such a run.
const std::vector<std::string> kWholeChain = {"dslRegions",    "prepAdapter", "discover",    "password", "serial",
                                              "model",         "reconcile",   "wan",         "generate", "configure",
                                              "internetCheck", "install",     "savedProfile"};

// The chain's calls up to and including the step.
std::vector<std::string> chainUpTo(const std::string& step) {
    // The name is added before it is compared, so the step itself is included. A name not in the
    // chain gives the whole chain, so a misspelt step would not be noticed here.
    std::vector<std::string> out;
    for (const auto& s : kWholeChain) {
        out.push_back(s);
        if (s == step)
            break;
    }
    return out;
}

// The recorded names with each "HSCProgressBar" left out.
std::vector<std::string> withoutProgress(const std::vector<std::string>& names) {
    // The order of the other names is kept. The ranges are checked separately through
    // progressRanges(), so dropping them here loses nothing.
    std::vector<std::string> out;
    for (const auto& n : names)
        if (n != kHSCProgressBar)
            out.push_back(n);
    return out;
}

using WorkerRun = WorkerWorld;

TEST_F(WorkerRun, SuccessPostsEveryRangeAndSavesTheRouterAsSetUp) {
    struct Case {
        RouterType expected;
        ProgressRange wanRange;
    };
    for (const Case& c : {Case{RouterType::Router, kWan}, Case{RouterType::DSLRouterRJ11, kWanDsl}}) {
        SCOPED_TRACE(static_cast<int>(c.expected));
        // The test framework sets the world up once per test, not once per case. It is rebuilt
        // here so that the first run's saved settings, log and recorded calls can't satisfy the
        // second run's checks.
        TearDown();
        SetUp();
        // A fatal failure inside SetUp doesn't end the test by itself, and harness_ might not be
        // usable.
        ASSERT_FALSE(HasFatalFailure());
        harness_->setExpectedRouterType(c.expected);
        ASSERT_TRUE(harness_->run());
        // Seven progress notifications stand between the start and the finish, one for each of the
        // seven ranges checked next.
        EXPECT_THAT(harness_->names(),
                    ElementsAre(kHSCThreadStarted, kHSCProgressBar, kHSCProgressBar, kHSCProgressBar, kHSCProgressBar,
                                kHSCProgressBar, kHSCProgressBar, kHSCProgressBar, kHSCThreadFinishedSuccessfully));
        EXPECT_THAT(harness_->progressRanges(),
                    ElementsAre(kPreparing, kAdapter, kDiscovery, c.wanRange, kConfiguration, kFinalCheck, kDone));
        EXPECT_THAT(steps_->called(), ElementsAreArray(kWholeChain));
        EXPECT_TRUE(steps_->restores().empty());
        EXPECT_EQ(worker_->lastError(), nullptr);
        EXPECT_FALSE(worker_->threadExists());
        EXPECT_THAT(settingsText(), HasSubstr("IsAlreadySetUp=\"true\""));
        EXPECT_THAT(logText(), HasSubstr("The setup operation took 3 seconds"));
        // Starts at -1 so that a metric that was never written can't be taken for a duration. The
        // log and the metric must both give 3 seconds, counted in virtual time.
        std::int32_t seconds = -1;
        EXPECT_TRUE(GetMetricIntValue(kMetricsAppRouterSetup, L"st", &seconds));
        EXPECT_EQ(seconds, 3);
    }
}

// The ranges a run has posted by the time the step's failure ends it. They don't grow with each
// step: "discover" to "model" share three, while a failing "wan" already counts kConfiguration
// where "reconcile" stops at kWan.
struct FailureCase {
    const char* step;
    std::vector<ProgressRange> ranges;
};

class FailingStep : public WorkerWorld, public ::testing::WithParamInterface<FailureCase> {};

// Whatever the step, the run must report the error before the finish, call nothing after the
// failed step and restore exactly once, with false. The argument is true only when the user goes
// back.
TEST_P(FailingStep, EndsTheChainWithItsErrorAndNoInstall) {
    const FailureCase& c = GetParam();
    steps_->fail(c.step, kVAErrorCouldNotConnect);
    ASSERT_TRUE(harness_->run());
    EXPECT_THAT(withoutProgress(harness_->names()),
                ElementsAre(kHSCThreadStarted, kHSCErrorFound, kHSCThreadFinishedWithFailure));
    EXPECT_THAT(harness_->progressRanges(), ElementsAreArray(c.ranges));
    EXPECT_THAT(steps_->called(), ElementsAreArray(chainUpTo(c.step)));
    EXPECT_THAT(steps_->restores(), ElementsAre(false));
    ASSERT_NE(worker_->lastError(), nullptr);
    EXPECT_EQ(worker_->lastError()->code(), kVAErrorCouldNotConnect);
    // The settings are saved as set up once the router's configuration went through.
    const bool configured = std::string(c.step) == "install" || std::string(c.step) == "savedProfile";
    EXPECT_EQ(settingsText().find("IsAlreadySetUp=\"true\"") != std::string::npos, configured);
}

// The step's name becomes the test's name, so it must be unique and hold only characters the
// framework accepts.
INSTANTIATE_TEST_SUITE_P(
    EachStep, FailingStep,
    ::testing::Values(FailureCase{"prepAdapter", {kPreparing, kAdapter}},
                      FailureCase{"discover", {kPreparing, kAdapter, kDiscovery}},
                      FailureCase{"password", {kPreparing, kAdapter, kDiscovery}},
                      FailureCase{"serial", {kPreparing, kAdapter, kDiscovery}},
                      FailureCase{"model", {kPreparing, kAdapter, kDiscovery}},
                      FailureCase{"reconcile", {kPreparing, kAdapter, kDiscovery, kWan}},
                      FailureCase{"wan", {kPreparing, kAdapter, kDiscovery, kWan, kConfiguration}},
                      FailureCase{"generate", {kPreparing, kAdapter, kDiscovery, kWan, kConfiguration}},
                      FailureCase{"configure", {kPreparing, kAdapter, kDiscovery, kWan, kConfiguration}},
                      FailureCase{"install", {kPreparing, kAdapter, kDiscovery, kWan, kConfiguration, kFinalCheck}},
                      FailureCase{"savedProfile",
                                  {kPreparing, kAdapter, kDiscovery, kWan, kConfiguration, kFinalCheck, kDone}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.step); });

TEST_F(WorkerRun, NoInternetFromTheWanStepLetsTheChainGoOn) {
    // The same step failing with kVAErrorCouldNotConnect ends the chain. Only the code differs
    // here, so the decision to go on must rest on the code and not on the step.
    steps_->fail("wan", kVAErrorNoInternet);
    ASSERT_TRUE(harness_->run());
    EXPECT_THAT(steps_->called(), ElementsAreArray(kWholeChain));
    EXPECT_EQ(harness_->names().back(), kHSCThreadFinishedSuccessfully);
}

TEST_F(WorkerRun, ARouterThatNeverGetsReadyIsAsked24TimesThenFails) {
    simrouter::Fault fault;
    fault.method = "IsDeviceReady";
    // Far above the 24 calls expected, so it is the worker's own limit that ends the asking and
    // not a router that recovers.
    fault.times = 1000;
    fault.kind = simrouter::FaultKind::Result;
    fault.result = "ERROR";
    router(enginetest::kWirelessRouter).addFault(fault);

    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(calls(enginetest::kWirelessRouter, "IsDeviceReady").size(), 24u);
    // The polling lies between "password" and "serial": the first has been called, the second has
    // not.
    EXPECT_THAT(steps_->called(), ElementsAreArray(chainUpTo("password")));
    ASSERT_NE(worker_->lastError(), nullptr);
    EXPECT_EQ(worker_->lastError()->code(), kVAErrorRouterNeverReady);
    // Each failed call is followed by 5 s.
    const auto& recorded = harness_->notifications();
    auto error = std::find_if(recorded.begin(), recorded.end(), [](const auto& n) { return n.name == kHSCErrorFound; });
    ASSERT_NE(error, recorded.end());
    // 24 times 5000 ms is 120000 ms of virtual time before the error is posted, so the last failed
    // call is followed by its wait too.
    EXPECT_GE(error->atMs, 24u * 5000u);
}

// One way of leaving a question, and what must follow. The restore result is set by the case, so
// the same action can be tried with a restore that works and one that fails.
struct StopCase {
    const char* label;
    PageAction action;
    VazavevAduroroErrorCode restoreResult;
    std::vector<std::string> afterQuestion; // names after the question, progress left out
    std::vector<bool> restores;
    VazavevAduroroErrorCode lastError; // 0: none
};

class StopAtAQuestion : public WorkerWorld, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopAtAQuestion, StopsTheChainAndRestores) {
    const StopCase& c = GetParam();
    // The step puts the question from inside the worker's run, and the script supplies the answer.
    // The stop therefore arrives while a step is still at work, not between two steps.
    steps_->on("discover", asking(kHSCWrongWirelessSSID));
    steps_->setRestoreResult(c.restoreResult);
    PageAnswer answer{kHSCWrongWirelessSSID, c.action, {}, {}};
    harness_->setScript({answer});
    ASSERT_TRUE(harness_->run());

    std::vector<std::string> expected = {kHSCThreadStarted, kHSCWrongWirelessSSID};
    expected.insert(expected.end(), c.afterQuestion.begin(), c.afterQuestion.end());
    EXPECT_THAT(withoutProgress(harness_->names()), ElementsAreArray(expected));
    // The range after discovery still follows the step the user stopped.
    EXPECT_THAT(harness_->progressRanges(), ElementsAre(kPreparing, kAdapter, kDiscovery));
    EXPECT_THAT(steps_->called(), ElementsAreArray(chainUpTo("discover")));
    EXPECT_THAT(steps_->restores(), ElementsAreArray(c.restores));
    // A code of 0 means there must be no error object at all, not one that carries the code 0.
    if (c.lastError) {
        ASSERT_NE(worker_->lastError(), nullptr);
        EXPECT_EQ(worker_->lastError()->code(), c.lastError);
    } else {
        EXPECT_EQ(worker_->lastError(), nullptr);
    }
    // The script holds a single answer, so a second question, such as one asked after the stop,
    // would show up here.
    EXPECT_TRUE(harness_->unexpectedQuestions().empty());
}

// Cancel finishes as a failure but leaves no error, Back posts no finish at all, and quit reports
// kVAErrorCancelled. If the restore fails, its code becomes the last error and kHSCErrorFound is
// posted, but Back still ends without a finish.
INSTANTIATE_TEST_SUITE_P(
    CancelBackQuit, StopAtAQuestion,
    ::testing::Values(
        StopCase{"cancel", PageAction::Cancel, 0, {kHSCBackCancelSucceeded, kHSCThreadFinishedWithFailure}, {false}, 0},
        StopCase{"back", PageAction::Back, 0, {kHSCBackCancelSucceeded}, {true}, 0},
        StopCase{
            "quit", PageAction::Quit, 0, {kHSCErrorFound, kHSCThreadFinishedWithFailure}, {false}, kVAErrorCancelled},
        StopCase{"cancel_restore_fails",
                 PageAction::Cancel,
                 kVAErrorUpdateRouterSettings,
                 {kHSCBackCancelFailed, kHSCErrorFound, kHSCThreadFinishedWithFailure},
                 {false},
                 kVAErrorUpdateRouterSettings},
        StopCase{"back_restore_fails",
                 PageAction::Back,
                 kVAErrorUpdateRouterSettings,
                 {kHSCBackCancelFailed, kHSCErrorFound},
                 {true},
                 kVAErrorUpdateRouterSettings}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.label); });

TEST_F(WorkerRun, WithBackAndCancelBothSetOnlyTheRestoreOutcomeIsDelivered) {
    // Both signals are set directly in the step, without a question. Back decides: the restore
    // gets true and no finish follows, though Cancel alone would post one. Unlike a stop at a
    // question, kDiscovery isn't posted either.
    steps_->on("discover", [](Worker& w) {
        w.signalBACK();
        w.signalCANCEL();
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_THAT(withoutProgress(harness_->names()), ElementsAre(kHSCThreadStarted, kHSCBackCancelSucceeded));
    EXPECT_THAT(harness_->progressRanges(), ElementsAre(kPreparing, kAdapter));
    EXPECT_THAT(steps_->restores(), ElementsAre(true));
}

TEST_F(WorkerRun, NothingIsSavedOnceTheUserQuits) {
    // The configuration step finishes its work after the quit's clean-up.
    writeSettings("", "", "");
    // The step returns 0 as if it had done its work, although the user quit at its question. The
    // worker therefore can't rely on the step's result and has to notice the quit itself before it
    // saves.
    steps_->on("configure", [](Worker& w) {
        w.ask(kHSCEditGeneratedSettings);
        return VazavevAduroroErrorCode(0);
    });
    harness_->setScript({PageAnswer::quit(kHSCEditGeneratedSettings)});
    ASSERT_TRUE(harness_->run());
    // Neither the settings nor the final Internet check follow the quit.
    EXPECT_THAT(steps_->called(), ElementsAreArray(chainUpTo("configure")));
    // The bare attribute name is looked for, so saving it with any value, even "false", would fail
    // the test.
    EXPECT_THAT(settingsText(), Not(HasSubstr("IsAlreadySetUp")));
    EXPECT_EQ(harness_->names().back(), kHSCThreadFinishedWithFailure);
}

TEST_F(WorkerRun, TheSettingsDecideConfiguredAndTheCurrentValues) {
    struct Case {
        const char* label;
        std::string ssid, wifiPassword, adminPassword;
        bool configured;
        std::string currentWifiPassword, currentAdminPassword;
    };
    // Configured needs all three values, while each password falls back on its own. In the second
    // case the missing Wi-Fi password becomes the factory setting and configured turns false, but
    // the admin password stays "castle".
    const Case cases[] = {
        {"all three", "Home", "sesame-home", "castle", true, "sesame-home", "castle"},
        {"no Wi-Fi password", "Home", "", "castle", false, kFactoryWifiPasswordSetting, "castle"},
        {"none", "", "", "", false, kFactoryWifiPasswordSetting, kFactoryAdminPasswordSetting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        writeSettings(c.ssid, c.wifiPassword, c.adminPassword);
        // The defaults are false and empty, so the expected true for radio and broadcast also
        // shows that the step really ran and filled this in.
        struct Seen {
            bool configured = false, wasConfigured = false, radio = false, broadcast = false, retry = false;
            std::string ssid, wifiPassword, adminPassword;
        };
        // The stub keeps the lambda, so the record is shared with it and not captured by reference
        // to a variable of this loop.
        auto seen = std::make_shared<Seen>();
        // The values are read inside the first step after the start, while the thread exists;
        // without a thread they can't be set or read back.
        steps_->on("prepAdapter", [seen](Worker& w) {
            seen->configured = w.boolThreadValueForKey(WorkerKey::kConfigured);
            seen->wasConfigured = w.wasConfigured();
            seen->radio = w.boolThreadValueForKey(WorkerKey::kRadioEnabled);
            seen->broadcast = w.boolThreadValueForKey(WorkerKey::kSSIDBroadcast);
            // The connecting page has taken "HSCThreadStarted" by now.
            seen->retry = w.boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely);
            seen->ssid = w.getCurrentWirelessSSID().value_or("(none)");
            seen->wifiPassword = w.getCurrentWirelessPassword().value_or("(none)");
            seen->adminPassword = w.stringThreadValueForKey(WorkerKey::kCurrentAdminPassword);
            return VazavevAduroroErrorCode(0);
        });
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(seen->configured, c.configured);
        EXPECT_EQ(seen->wasConfigured, c.configured);
        EXPECT_TRUE(seen->radio);
        EXPECT_TRUE(seen->broadcast);
        EXPECT_FALSE(seen->retry);
        // In the last case the SSID must be an empty string and not absent, which would read
        // "(none)".
        EXPECT_EQ(seen->ssid, c.ssid);
        EXPECT_EQ(seen->wifiPassword, c.currentWifiPassword);
        EXPECT_EQ(seen->adminPassword, c.currentAdminPassword);
        const std::vector<std::string> called = steps_->called();
        const bool ranConfigureIfNecessary =
            std::find(called.begin(), called.end(), "configureIfNecessary") != called.end();
        EXPECT_EQ(ranConfigureIfNecessary, c.configured);
    }
}

TEST_F(WorkerRun, TheStartTellsAMainstreamModelAndARunFromAnOpticalDisc) {
    struct Case {
        const char* label;
        std::string model;
        const char* opticalType; // of the application's volume; null: a USB key
        std::vector<std::string> start;
    };
    // The type is matched without regard to case and anywhere in the text: "dvd/cd-rom" counts as
    // a CD, "DVD-ROM" does not. The model and the disc are judged separately, so one run can post
    // both notifications, the model's first.
    const Case cases[] = {
        {"mainstream from a CD", "Vd51", "CD-ROM", {kHSCThreadStarted, kHSCIsMainstream, kHSCRunningFromCD}},
        {"other model from a DVD drive that reads CDs", "Rq230", "dvd/cd-rom", {kHSCThreadStarted, kHSCRunningFromCD}},
        {"other model from a DVD", "Rq230", "DVD-ROM", {kHSCThreadStarted}},
        {"mainstream from a USB key", "Vd51", nullptr, {kHSCThreadStarted, kHSCIsMainstream}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        writeSettings("", "", "", c.model);
        mac::Value facts = mac::Value::dictionary({{"Removable", true}, {"BusProtocol", "USB"}});
        if (c.opticalType) {
            facts = mac::Value::dictionary(
                {{"Removable", true}, {"BusProtocol", "ATAPI"}, {"OpticalDeviceType", c.opticalType}});
        }
        // Written after SetUp and before the run, so the worker finds these facts when it looks at
        // the volume it was started from.
        mac::WorldState::write(mac::kVolumesWorldDocument, mac::Value::dictionary({{"/Volumes/Tarvolk", facts}}));
        ASSERT_TRUE(harness_->run());
        std::vector<std::string> names = withoutProgress(harness_->names());
        // What is left must be exactly the start's notifications, since nothing else but progress
        // is posted in a run without questions.
        names.pop_back(); // the finish
        EXPECT_THAT(names, ElementsAreArray(c.start));
        EXPECT_EQ(worker_->firedIsMainstream(), c.model == "Vd51");
    }
}

// Records the calls in order, so a resume without a pause, or a second pair, would show.
struct RecordingPauseHook : ProgressPauseHook {
    std::vector<std::string> calls;
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
};

TEST_F(WorkerRun, ADeclinedPromptPausesAndResumesTheProgress) {
    auto hook = std::make_shared<RecordingPauseHook>();
    worker_->setProgressPauseHook(hook);
    // The user opens the Cancel prompt while discovery runs, then declines it.
    harness_->actOn(kHSCProgressBar, 2, PageAction::Answer);
    steps_->on("discover", [](Worker&) {
        // Keeps discovery busy for 5 seconds of virtual time, so the prompt is opened and declined
        // within the step and the pause falls inside the run.
        mac::Clock::sleepMs(5000);
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_THAT(hook->calls, ElementsAre("pause", "resume"));
    // Declining the prompt must leave no trace in the chain: no step is skipped or repeated, and
    // the run still ends in success.
    EXPECT_THAT(steps_->called(), ElementsAreArray(kWholeChain));
    EXPECT_EQ(harness_->names().back(), kHSCThreadFinishedSuccessfully);
    EXPECT_THAT(logText(), HasSubstr("VazavevAduroroThread: pausing background thread"));
    EXPECT_THAT(logText(), HasSubstr("VazavevAduroroThread: resuming background thread after pause"));
}

// Without a thread the signals are dropped, not kept for later. The run afterwards proves it: a
// remembered Cancel, Back or quit would stop it before the successful finish.
TEST_F(WorkerRun, SignalsWithoutAThreadChangeNothing) {
    worker_->signalBACK();
    worker_->signalCANCEL();
    worker_->signalTERM();
    // Setting the flag by its key must be ignored just like the signals, so there is no second way
    // to cancel a run ahead of its start.
    worker_->setBoolThreadValue(true, WorkerKey::kCancel);
    EXPECT_FALSE(worker_->threadExists());
    EXPECT_FALSE(worker_->boolThreadValueForKey(WorkerKey::kCancel));
    EXPECT_FALSE(worker_->isCancelling());
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(harness_->names().back(), kHSCThreadFinishedSuccessfully);
    EXPECT_FALSE(worker_->isCancelling());
}

TEST_F(WorkerRun, TheGlobalWorkerIsFreshForEachRun) {
    auto first = Worker::globalObject();
    EXPECT_EQ(Worker::globalObject(), first);
    // The global worker isn't the fixture's, so it needs the stub steps and a harness of its own
    // before it can run.
    first->setSteps(steps_);
    testsupport::SetupPageHarness harness(first);
    ASSERT_TRUE(harness.run());
    // The run's end forgot it.
    auto second = Worker::globalObject();
    EXPECT_NE(second, first);
    // Drops the second worker, which never ran and so wasn't forgotten by a run's end; otherwise a
    // later test could be handed it.
    Worker::invalidateGlobalObject();
}

} // namespace
} // namespace workertest
