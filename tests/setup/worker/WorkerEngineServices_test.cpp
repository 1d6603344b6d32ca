// What the worker answers the engine, asked from a step of a real run: the questions and their
// answers, the cancel test and the Internet state.

#include "WorkerWorld.h"

#include <gmock/gmock.h>

namespace workertest {
namespace {

using ::testing::ElementsAre;

using EngineServices = WorkerWorld;

// Calls the worker from inside a step of a running set-up and checks what it gets back. Each test
// hooks a function onto a named step, scripts page answers where a question is expected, and
// starts the harness. Results needed later are copied into a shared record, which the test body
// compares once run() has returned. Steps and script have to be in place before run(), because the
// hooked function executes during it.
struct PPPCase {
    const char* label;
    PageAnswer answer;
    VazavevAduroroErrorCode code;
    std::string user, password;
};

class PPPQuestion : public WorkerWorld, public ::testing::WithParamInterface<PPPCase> {};

TEST_P(PPPQuestion, HandsOutTheCredentialsAsThePageAnswered) {
    const PPPCase& c = GetParam();
    // The start values match no expected result, so a step that never ran, or a call that left its
    // outputs untouched, fails the comparisons. In the cancel case both strings must go from
    // "stale" to empty.
    struct Seen {
        VazavevAduroroErrorCode code = -1;
        std::string user = "stale", password = "stale";
    };
    auto seen = std::make_shared<Seen>();
    steps_->on("wan", [seen](Worker& w) {
        seen->code = w.getPPPName(&seen->user, &seen->password);
        return seen->code;
    });
    harness_->setScript({c.answer});
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(seen->code, c.code);
    EXPECT_EQ(seen->user, c.user);
    EXPECT_EQ(seen->password, c.password);
    // No question reaches the pages in the first 3 s of a run.
    const auto& recorded = harness_->notifications();
    // Takes the first notification of that name; the assertion after it stops the test before an
    // end iterator could be dereferenced.
    auto question =
        std::find_if(recorded.begin(), recorded.end(), [](const auto& n) { return n.name == kHSCNeedPPPoECreds; });
    ASSERT_NE(question, recorded.end());
    EXPECT_GE(question->atMs, VazavevAduroroThreadObject::kQuietStartMs);
    // The one scripted answer must have been used up, which shows that the question was really put
    // to the page.
    EXPECT_EQ(harness_->unusedAnswers(), 0u);
}

// The two rows without credentials differ only in the last flag: true gives code 0, false gives
// kVAErrorNoInternet. Labels become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, PPPQuestion,
    ::testing::Values(PPPCase{"credentials", PageAnswer::pppoeCredentials("alice@isp", "open-sesame"), 0, "alice@isp",
                              "open-sesame"},
                      PPPCase{"only_a_user_name", PageAnswer::pppoeCredentials("alice@isp", ""), 0, "alice@isp", ""},
                      PPPCase{"nothing_skipped", PageAnswer::pppoeCredentials("", "", true), 0, "", ""},
                      PPPCase{"nothing", PageAnswer::pppoeCredentials("", "", false), kVAErrorNoInternet, "", ""},
                      PPPCase{"cancel", PageAnswer::cancel(kHSCNeedPPPoECreds), 0, "", ""}),
    [](const ::testing::TestParamInfo<PPPCase>& info) { return std::string(info.param.label); });

TEST_F(EngineServices, DSLSettingsAreHandedOutAsThePagesStoredThem) {
    struct Seen {
        VazavevAduroroErrorCode code = -1;
        std::string user, password;
        mac::Value values[8];
    };
    auto seen = std::make_shared<Seen>();
    steps_->on("wan", [seen](Worker& w) {
        // Points into the shared record, which the captured pointer keeps alive while the step
        // runs.
        mac::Value* v = seen->values;
        seen->code = w.getPPPName(&seen->user, &seen->password, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
        return seen->code;
    });
    // The page's answer is a function that stores its values through the worker's setters, and
    // getPPPName then hands them out in order: v[0] to v[2] are 8, 35 and 1, v[3] is the type, and
    // v[4] to v[7] are the four static address values.
    PageAnswer answer{kHSCNeedDSLSettings, PageAction::Answer, {}, [](Worker& w) {
                          w.setPPPoEUsername("bob@dsl", "line-secret");
                          w.setDSLSettingsVpi(mac::Value(8), mac::Value(35), mac::Value(1));
                          w.setDSLSettingsType(mac::Value("PPPoA"));
                          w.setStaticDSLSettingsIpAddress(mac::Value("203.0.113.9"), mac::Value("255.255.255.0"),
                                                          mac::Value("203.0.113.1"), mac::Value("198.51.100.53"));
                      }};
    harness_->setScript({answer});
    ASSERT_TRUE(harness_->run());
    EXPECT_EQ(seen->code, 0);
    EXPECT_EQ(seen->user, "bob@dsl");
    EXPECT_EQ(seen->password, "line-secret");
    EXPECT_EQ(seen->values[0], mac::Value(8));
    EXPECT_EQ(seen->values[1], mac::Value(35));
    EXPECT_EQ(seen->values[2], mac::Value(1));
    EXPECT_EQ(seen->values[3], mac::Value("PPPoA"));
    EXPECT_EQ(seen->values[4], mac::Value("203.0.113.9"));
    EXPECT_EQ(seen->values[7], mac::Value("198.51.100.53"));
}

TEST_F(EngineServices, TheWANCableQuestionWaitsForTheLinkOrEndsOnCancel) {
    struct Case {
        const char* label;
        PageAnswer answer;
        VazavevAduroroErrorCode code;
    };
    const Case cases[] = {
        {"plugged in", PageAnswer::any(kHSCNeedWANCable), 0},
        {"cancel", PageAnswer::cancel(kHSCNeedWANCable), kVAErrorCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one test body, so the fixture is rebuilt by hand to give each a fresh
        // world. A fatal failure inside SetUp() only leaves SetUp(), hence the explicit check
        // after it.
        TearDown();
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        struct Seen {
            VazavevAduroroErrorCode code = -1;
            std::uint64_t returnedAtMs = 0;
        };
        auto seen = std::make_shared<Seen>();
        steps_->on("wan", [seen](Worker& w) {
            seen->code = w.notifyUserWANCableUnplugged();
            seen->returnedAtMs = mac::Clock::monotonicMs();
            return seen->code;
        });
        harness_->setScript({c.answer});
        // Taken before the run starts, so the measured time includes the quiet start.
        const std::uint64_t start = mac::Clock::monotonicMs();
        ASSERT_TRUE(harness_->run());
        EXPECT_EQ(seen->code, c.code);
        EXPECT_THAT(logText(), ::testing::HasSubstr("VazavevAduroroThreadObject : getWANDidezezionType() - Wan Status "
                                                    "is WANStatus_DISDIDEZEZED."));
        // Only the plugged-in case has a minimum time. The parts add up to 14500 ms, and as this
        // is a lower bound a slow machine cannot break it.
        if (c.code == 0) {
            // The question after the quiet start, the page's second, the 0.5 s after it and 10 s for the link.
            EXPECT_GE(seen->returnedAtMs - start, 3000u + 1000u + 500u + 10000u);
        }
    }
}

TEST_F(EngineServices, CancellingIsTrueOnlyWhileTheChainRuns) {
    // Cancel, Back and quit each stop the engine's work.
    for (void (Worker::*signal)() : {&Worker::signalCANCEL, &Worker::signalBACK, &Worker::signalTERM}) {
        // One assignment puts the new worker into both the fixture and the harness. Steps and
        // resource loader must then be set again, since they were given to the previous pair.
        harness_ = std::make_unique<testsupport::SetupPageHarness>(worker_ = std::make_shared<Worker>());
        worker_->setSteps(steps_);
        harness_->setResourceLoader(testsupport::FixtureResourceLoader::standard());
        EXPECT_FALSE(worker_->isCancelling());
        auto seen = std::make_shared<std::vector<bool>>();
        steps_->on("discover", [seen, signal](Worker& w) {
            // Sampled on both sides of the signal within one step, giving false and then true. The
            // step still returns 0, so the change comes from the signal and not from an error
            // code.
            seen->push_back(w.isCancelling());
            (w.*signal)();
            seen->push_back(w.isCancelling());
            return VazavevAduroroErrorCode(0);
        });
        ASSERT_TRUE(harness_->run());
        EXPECT_THAT(*seen, ElementsAre(false, true));
        // The flag does not outlast the run, even though nothing here clears it.
        EXPECT_FALSE(worker_->isCancelling());
    }
}

TEST_F(EngineServices, InternetFoundIsPostedForEachReportButNotForARepeatedQuestion) {
    auto seen = std::make_shared<std::vector<bool>>();
    steps_->on("wan", [seen](Worker& w) {
        w.setHasInternet(true);
        w.setHasInternet(true);
        // Asking must not post: the two reports above account for both expected notifications, and
        // a third would mean the question had posted as well.
        seen->push_back(w.hasInternet());
        return VazavevAduroroErrorCode(0);
    });
    ASSERT_TRUE(harness_->run());
    EXPECT_THAT(*seen, ElementsAre(true));
    EXPECT_EQ(harness_->count(kHSCInternetFound), 2u);
}

TEST_F(EngineServices, TheEngineStateReachesTheWorker) {
    steps_->on("wan", [](Worker& w) {
        w.setRestoreIfCancelled(true);
        w.setWanTypeIsPPPAndWanIPIsValid(true);
        w.setBoolThreadValue(true, WorkerKey::kFirstTime);
        // Reads the value back while the run is still going and turns a mismatch into an error
        // code, so a lost value also shows in the final notification.
        return VazavevAduroroErrorCode(w.boolThreadValueForKey(WorkerKey::kFirstTime) ? 0 : kVAErrorUndefined);
    });
    ASSERT_TRUE(harness_->run());
    // These two flags are read after the run, so they must survive its end.
    EXPECT_TRUE(worker_->doRestoreIfCancelled());
    EXPECT_TRUE(worker_->wanTypeIsPPPAndWanIPIsValid());
    EXPECT_EQ(harness_->names().back(), kHSCThreadFinishedSuccessfully);
    EXPECT_EQ(worker_->hotspotIPAddress(), enginetest::kWirelessRouterAddress);
}

} // namespace
} // namespace workertest
