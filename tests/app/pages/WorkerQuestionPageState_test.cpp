// The worker's cable, power and network questions in a headless wizard of the real pages: Back by the
// set-up key, a question asked again up to its page's limit, the views counted per worker run, the
// customer-support link, and Next answering a waiting worker (or left to the wizard without one).

#include "app/pages/PagesTestSupport.h"

#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerKeys.h"
#include "support/ServeMainLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using pagestest::CablePagesTest;

TEST_F(CablePagesTest, questionPagesEnableBackUnlessTheKeySaysAlreadySetUp) {
    for (bool alreadySetUp : {false, true}) {
        SCOPED_TRACE(alreadySetUp);
        pagestest::writeSiblingSettings(root_, "Vd52", alreadySetUp);
        for (const char* page : {kLANPage, kWANPage, kAirportPage, kGatewaysPage, kModemPage}) {
            SCOPED_TRACE(page);
            wizard.page(page)->bindings()->setValueForBinding(std::string("false"), "BackButtonEnabled");
            wizard.start(page);
            EXPECT_EQ(wizard.binding("BackButtonEnabled"), alreadySetUp ? "false" : "true");
            EXPECT_EQ(wizard.binding("BackNextButtonsVisible"), "true");
            EXPECT_EQ(wizard.binding("NextButtonEnabled"), "true");
        }
    }
}

// A question that comes again while its page is current re-shows the page until the page has been
// shown as often as it allows; the next one ends on the failure page.
TEST_F(CablePagesTest, repeatedQuestionsEndOnTheFailurePageAtTheirLimit) {
    struct Case {
        const char* question;
        const char* page;
        int shownBeforeFailure; // 0: never fails
        int recordedCode;       // 0: none
    };
    const Case cases[] = {
        {"HSCNeedLANCable", kLANPage, 2, 2031},      {"HSCAirportNeedsPower", kAirportPage, 2, 0},
        {"HSCGatewayConflict", kGatewaysPage, 3, 0}, {"HSCRebootModem", kModemPage, 2, 0},
        {"HSCNeedWANCable", kWANPage, 0, 2030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // Each case is a run of its own.
        VazavevAduroroThreadObject::invalidateGlobalObject();
        wizard.start(kUnplugFromPC);
        wizard.post("HSCNeedWANCable");
        ASSERT_EQ(wizard.current(), kWANPage);
        wizard.session->sessionDictionary().erase(kFailurePageErrorSessionKey);
        const int asks = c.shownBeforeFailure ? c.shownBeforeFailure : 6;
        wizard.post(c.question);
        for (int shown = 1; shown < asks; ++shown) {
            ASSERT_EQ(wizard.current(), c.page) << "shown " << shown;
            wizard.post(c.question);
            EXPECT_EQ(wizard.binding("ProblemStillNotFixed"), "true");
        }
        wizard.post(c.question);
        EXPECT_EQ(wizard.current(), c.shownBeforeFailure ? kFailurePage : c.page);
        // The failure page shows the error the question recorded.
        const std::any recorded = wizard.session->valueForSessionDictionaryKey(kFailurePageErrorSessionKey);
        const auto* error = std::any_cast<std::shared_ptr<const VazavevAduroroError>>(&recorded);
        EXPECT_EQ(error && *error ? static_cast<int>((*error)->code()) : 0, c.recordedCode);
    }
}

// The views are counted per worker run: after Back a new run may show the page as often again.
TEST_F(CablePagesTest, aNewWorkerRunStartsTheViewCountsAgain) {
    wizard.start(kWANPage);
    wizard.post("HSCNeedLANCable");
    wizard.post("HSCNeedLANCable");
    EXPECT_EQ(wizard.page<WorkerQuestionPageState>(kLANPage)->countPageViews(), 2u);
    wizard.post("HSCNeedWANCable");

    // The first run ended after Back; the connecting page starts another.
    VazavevAduroroThreadObject::invalidateGlobalObject();
    wizard.post("HSCNeedLANCable");
    EXPECT_EQ(wizard.current(), kLANPage);
    EXPECT_EQ(wizard.page<WorkerQuestionPageState>(kLANPage)->countPageViews(), 1u);
    wizard.post("HSCNeedLANCable");
    EXPECT_EQ(wizard.current(), kLANPage);
    wizard.post("HSCNeedLANCable");
    EXPECT_EQ(wizard.current(), kFailurePage);
}

TEST_F(CablePagesTest, customerSupportOpensItsSheet) {
    for (const char* page : {kLANPage, kWANPage, kAirportPage, kGatewaysPage, kModemPage}) {
        SCOPED_TRACE(page);
        wizard.host->sheets.clear();
        wizard.start(page);
        wizard.press("", "ShowCustomerSupport");
        EXPECT_EQ(wizard.host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
        EXPECT_EQ(wizard.current(), page);
    }
}

// Holds the worker between two questions until the test has looked at the page in between: the worker's
// sleeps take no real time, so its next question could otherwise come while the press is still handled.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::seconds(60), [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST_F(CablePagesTest, nextAnswersTheWaitingWorkerAndTheNextQuestionMovesOn) {
    // The worker's first step asks two questions, each once the page has answered the one before.
    auto answered = std::make_shared<std::atomic<int>>(0);
    auto gate = std::make_shared<Gate>();
    // A failed check before the gate opens lets the worker go all the same.
    const std::unique_ptr<Gate, void (*)(Gate*)> opensAtEnd(gate.get(), [](Gate* g) { g->open(); });
    auto steps = std::make_shared<apptest::ScriptedSteps>([answered, gate](VazavevAduroroThreadObject& w) {
        for (const char* question : {"HSCNeedLANCable", "HSCAirportNeedsPower"}) {
            if (!w.ask(question))
                return 0;
            ++*answered;
            gate->pass();
        }
        return 2031;
    });
    auto worker = VazavevAduroroThreadObject::globalObject();
    worker->setSteps(steps);
    worker->setResourceLoader(HSResourceLoader::resourceLoader());
    wizard.start(kUnplugFromPC);
    worker->startThread();
    auto waiting = [&] { return worker->boolThreadValueForKey(WorkerKey::kWaitForUserInput); };

    ASSERT_TRUE(testsupport::serveMainLoopUntil([&] { return wizard.current() == kLANPage && waiting(); }));
    EXPECT_EQ(wizard.binding("NextButtonEnabled"), "true");
    wizard.press("Next");
    // The page stays, Next off and the wizard working, until the worker's next notification.
    EXPECT_EQ(wizard.current(), kLANPage);
    EXPECT_EQ(wizard.binding("NextButtonEnabled"), "false");
    EXPECT_EQ(wizard.global->valueForBinding("Working"), "true");
    gate->open();

    ASSERT_TRUE(testsupport::serveMainLoopUntil([&] { return wizard.current() == kAirportPage && waiting(); }));
    EXPECT_EQ(*answered, 1);
    EXPECT_EQ(wizard.global->valueForBinding("Working"), "false");
    wizard.press("Next");
    ASSERT_TRUE(testsupport::serveMainLoopUntil([&] { return !worker->threadExists(); }));
    EXPECT_EQ(*answered, 2);
}

TEST_F(CablePagesTest, nextWithoutARunningWorkerIsLeftToTheWizard) {
    wizard.start(kLANPage);
    wizard.press("Next");
    // The framework's Next: the page names no next page, so the wizard ends.
    EXPECT_EQ(wizard.endings, 1);
}

} // namespace
