// The first step of a run: Wi-Fi or Ethernet, the join-mode fallback, enabling and powering, and the
// no-adapter questions, through the helper and Wi-Fi tool stand-ins in virtual time.

#include "setup/worker/AdapterPreparation.h"

#include "WorkerWorld.h"
#include "mac/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace workertest;

// Runs prepAdapter as a step of a real Worker inside a page harness that plays scripted answers to
// its questions. A test arranges the network and Wi-Fi state, runs the harness, then compares the
// recorded outcome, the posted notifications, the helper calls and the state left behind. The
// outcome is filled in by the step handler during the run, because some of it is undone by the
// time the run ends. The table tests reuse one world for all their cases, so each case must put
// back what it removed or switched off.
class AdapterPreparation : public WorkerWorld {
protected:
    struct Outcome {
        // Starts at a value that no case expects, so a step that was never reached cannot pass for
        // the success code 0.
        VazavevAduroroErrorCode code = -1;
        bool useAirport = false;
        // nullopt means that no earlier mode was set aside, which is different from an empty one.
        std::optional<std::string> oldJoinMode;
        std::string joinModeDuringRun;
        std::uint64_t elapsedMs = 0;
    };

    void SetUp() override {
        WorkerWorld::SetUp();
        // A fatal assertion in the base set-up only leaves that function, so this one has to stop
        // by itself before using what the base should have made.
        if (HasFatalFailure())
            return;
        mac::Journal::clear();
        steps_->on("prepAdapter", [this](Worker& w) {
            const std::uint64_t start = mac::Clock::monotonicMs();
            outcome_.code = prepAdapter(w);
            outcome_.elapsedMs = mac::Clock::monotonicMs() - start;
            outcome_.useAirport = w.boolThreadValueForKey(WorkerKey::kUseAirport);
            if (w.threadObjectForKey(WorkerKey::kOldJoinModeFallback).has_value())
                outcome_.oldJoinMode = w.stringThreadValueForKey(WorkerKey::kOldJoinModeFallback);
            // Read while the step is still running: the user's mode is put back at the end of the
            // run, and a later look would show "Prompt" again.
            outcome_.joinModeDuringRun = wifiState("JoinModeFallback").asString();
            return outcome_.code;
        });
    }

    // Gives a table case its own worker and harness but keeps steps_, so the handler registered in
    // SetUp goes on recording into outcome_. Call it after the case is arranged, so the journal
    // starts empty for the run, and before setScript, because the harness is replaced here.
    void freshRun() {
        outcome_ = {};
        mac::Journal::clear();
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
    }

    // The adapter notifications the run posted, in order.
    std::vector<std::string> adapterNotifications() const {
        static const std::vector<std::string> kinds = {kHSCNoAdaptersFound, kHSCWiFiAdapterFound, kHSCWiredAdapterFound,
                                                       kHSCAirportNeedsPower, kHSCWiFiOn};
        // Order and repeats are kept, so a question asked three times shows up as three entries;
        // other notifications of the run are left out.
        std::vector<std::string> out;
        for (const auto& name : harness_->names())
            if (std::find(kinds.begin(), kinds.end(), name) != kinds.end())
                out.push_back(name);
        return out;
    }

    Outcome outcome_;
};

// The user switches the radio on while the question shows.
PageAnswer radioSwitchedOn() {
    PageAnswer answer = PageAnswer::any(kHSCAirportNeedsPower);
    // Changes the Wi-Fi state directly and not through the helper, so it works even while
    // wvt_SetPower: is refused.
    answer.apply = [](Worker&) { setWiFi("Power", true); };
    return answer;
}

TEST_F(AdapterPreparation, WiFiOrEthernetIsMadeUsable) {
    const std::string wifiFound = kHSCWiFiAdapterFound, wiredFound = kHSCWiredAdapterFound;
    const std::string needsPower = kHSCAirportNeedsPower, wifiOn = kHSCWiFiOn;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<PageAnswer> answers;
        // The code alone does not tell whether Wi-Fi came on. Cancelling the power question gives
        // 0 without a kHSCWiFiOn, while a refused EnableAirportAdapters: gives an error and still
        // posts it.
        VazavevAduroroErrorCode code;
        bool useAirport;
        std::vector<std::string> posted;
        const char* logLine; // nullptr: none asked for
    } cases[] = {
        {"Wi-Fi and a wired adapter: Wi-Fi is used", [] {}, {}, 0, true, {wifiFound, wiredFound, wifiOn}, nullptr},
        {"powering refused, the user switches the radio on",
         [] {
             setWiFi("Power", false);
             refuseHelperCommands({"wvt_SetPower:"});
         },
         {radioSwitchedOn()},
         0,
         true,
         {wifiFound, wiredFound, needsPower, wifiOn},
         "Need airport power to continue"},
        {"powering refused, the user cancels",
         [] {
             setWiFi("Power", false);
             refuseHelperCommands({"wvt_SetPower:"});
         },
         {PageAnswer::cancel(kHSCAirportNeedsPower)},
         0,
         true,
         {wifiFound, wiredFound, needsPower},
         "Failed to power on airport"},
        {"the power state cannot be read",
         [] {
             // With the status refused too, the question is still shown once; the failure comes
             // after the answer, when the power state is read.
             setWiFi("Power", false);
             refuseHelperCommands({"wvt_SetPower:", "wvt_GetStatus"});
         },
         {PageAnswer::any(kHSCAirportNeedsPower)},
         kVAErrorWifiToolFailed,
         true,
         {wifiFound, wiredFound, needsPower},
         "Couldn't get airport power status"},
        {"enabling Wi-Fi refused: still powered and announced",
         [] { refuseHelperCommands({"EnableAirportAdapters:"}); },
         {},
         kVAErrorEnableAdapterFailed,
         true,
         {wifiFound, wiredFound, wifiOn},
         nullptr},
        {"only a wired adapter: Ethernet is enabled",
         [] { removeService(nettest::kWiFi); },
         {},
         0,
         false,
         {wiredFound},
         "Waiting for adapters to obtain IPs"},
        {"enabling Ethernet refused",
         [] {
             // Wi-Fi has to be gone for the wired path to be taken at all. The refused command
             // still counts as one helper call in the check below.
             removeService(nettest::kWiFi);
             refuseHelperCommands({"EnableEthernetAdapters:"});
         },
         {},
         kVAErrorEnableAdapterFailed,
         false,
         {wiredFound},
         nullptr},
    };
    // Saved before the loop, because the wired cases remove this service and it is added back from
    // this copy.
    const mac::Value wifiService = mac::WorldState::read("Network")["Services"][nettest::kWiFi];
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        freshRun();
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_TRUE(harness_->unexpectedQuestions().empty());
        // Together with the check above, this makes the script exact: no question without an
        // answer and no answer left over.
        EXPECT_EQ(harness_->unusedAnswers(), 0u);
        EXPECT_EQ(outcome_.code, c.code);
        EXPECT_EQ(outcome_.useAirport, c.useAirport);
        EXPECT_EQ(adapterNotifications(), c.posted);
        if (c.logLine) {
            EXPECT_NE(logText().find(c.logLine), std::string::npos);
        }
        // Ethernet is enabled only when Wi-Fi is not used; then the addresses get 15 s.
        EXPECT_EQ(helperCalls("EnableEthernetAdapters:"), c.useAirport ? 0u : 1u);
        if (!c.useAirport && c.code == 0) {
            // The time is measured around prepAdapter, so both waits must happen inside it. A
            // refused enabling is not held to this minimum.
            EXPECT_GE(outcome_.elapsedMs, kWiredAddressSettleMs + kAfterAdapterPreparationMs);
        }
        // Wi-Fi runs keep the user's join mode aside for the run and put it back at the end.
        if (c.useAirport) {
            EXPECT_EQ(outcome_.oldJoinMode, std::optional<std::string>("Prompt"));
            EXPECT_EQ(outcome_.joinModeDuringRun, kJoinModeDoNothing);
        }
        // Expected after wired runs and failed ones too, not only after a successful Wi-Fi run.
        EXPECT_EQ(wifiState("JoinModeFallback").asString(), "Prompt");
        // Every case starts from the world as it was.
        refuseHelperCommands({});
        setWiFi("Power", true);
        // The cases that do not use Wi-Fi are exactly those whose arrange step removed its
        // service.
        if (!c.useAirport)
            addService(nettest::kWiFi, wifiService);
    }
}

TEST_F(AdapterPreparation, AJoinModeAlreadyDoNothingIsNeitherChangedNorRestored) {
    setWiFi("JoinModeFallback", kJoinModeDoNothing);
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(outcome_.code, 0);
    EXPECT_EQ(outcome_.oldJoinMode, std::nullopt);
    // Zero calls covers both directions: the mode is not set at the start, and with no old mode
    // stored there is nothing to put back at the end.
    EXPECT_EQ(helperCalls("wvt_SetFallback:"), 0u);
    EXPECT_EQ(wifiState("JoinModeFallback").asString(), kJoinModeDoNothing);
}

TEST_F(AdapterPreparation, WithoutAdaptersTheUserIsAskedThreeTimes) {
    const std::string none = kHSCNoAdaptersFound;
    PageAnswer pluggedIn = PageAnswer::any(kHSCNoAdaptersFound);
    mac::Value wifi;
    // Captures wifi by reference because it is still empty here; the loop fills it before each
    // run, and the copies of this answer held in the table see the same variable.
    pluggedIn.apply = [&](Worker&) { addService(nettest::kWiFi, wifi); };
    struct Case {
        const char* name;
        std::vector<PageAnswer> answers;
        // Three answers without an adapter end in kVAErrorNoAdapters, while cancelling the first
        // question ends the asking at once with code 0.
        VazavevAduroroErrorCode code;
        std::vector<std::string> posted;
    } cases[] = {
        {"never any adapter",
         {PageAnswer::any(kHSCNoAdaptersFound), PageAnswer::any(kHSCNoAdaptersFound),
          PageAnswer::any(kHSCNoAdaptersFound)},
         kVAErrorNoAdapters,
         {none, none, none}},
        {"Wi-Fi appears after the first answer", {pluggedIn}, 0, {none, kHSCWiFiAdapterFound, kHSCWiFiOn}},
        {"the user cancels", {PageAnswer::cancel(kHSCNoAdaptersFound)}, 0, {none}},
    };
    // Ethernet stays away for the whole table, so only Wi-Fi can end the questions; it is added
    // back after the loop.
    const mac::Value ethernet = removeService(nettest::kEth);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The removed description is kept both for the plugged-in answer and for the clean-up at
        // the end of the case.
        wifi = removeService(nettest::kWiFi);
        freshRun();
        harness_->setScript(c.answers);
        ASSERT_TRUE(harness_->run());
        EXPECT_TRUE(harness_->unexpectedQuestions().empty());
        EXPECT_EQ(outcome_.code, c.code);
        EXPECT_EQ(adapterNotifications(), c.posted);
        if (c.code == kVAErrorNoAdapters) {
            ASSERT_TRUE(worker_->lastError() && worker_->lastError()->code() == kVAErrorNoAdapters);
        }
        // In the plugged-in case the answer has already added the service. In the others it is
        // still missing and must return, or the next case would have no description to remove and
        // keep.
        if (!mac::WorldState::read("Network")["Services"][nettest::kWiFi].isDictionary())
            addService(nettest::kWiFi, wifi);
    }
    addService(nettest::kEth, ethernet);
}

} // namespace
