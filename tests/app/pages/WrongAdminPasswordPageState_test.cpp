// The administrator password page: its rule as a table, and the typed password handed to a waiting worker
// trimmed once, down to the router the worker asks with it.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/WrongAdminPasswordPageState.h"

#include "RouterSim.h"
#include "Scenario.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/SecretDigest.h"
#include "setup/worker/AdminPassword.h"

namespace {

using pagetest::QuestionPageTest;

TEST_F(QuestionPageTest, AdminPasswordRuleDecidesNext) {
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    struct Case {
        std::string text;
        bool next;
    };
    const Case cases[] = {{"", false},
                          {"castle", true},
                          {"  castle \n", true},
                          {std::string(63, 'a'), true},
                          {std::string(64, 'a'), false},
                          {" " + std::string(63, 'a') + " ", true},
                          {"cas<tle", false},
                          {"cas/tle", false},
                          {"   ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(*page, "WrongAdminPasswordEdit", c.text);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), c.next ? "true" : "false");
    }
    // The page shows again with what the edit holds.
    page->findStateElementWithId("WrongAdminPasswordEdit")->setProperty(std::string(" castle "), "Text");
    page->initializeUI();
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    EXPECT_EQ(pageBinding(*page, "BackButtonEnabled"), "true");
    EXPECT_EQ(pageBinding(*page, "AllowUserToClose"), "true");
}

TEST_F(QuestionPageTest, AdminPasswordGoesToTheWorkerTrimmed) {
    askQuestion(kHSCWrongAdminPassword);
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", "  open sesame\t");
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    EXPECT_EQ(globalBinding("Working"), "true");
    EXPECT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kWorkingAdminPassword), "open sesame");
}

// The whole way of a typed administrator password: the page trims it once, the worker's password step
// tries it, and the router at 192.168.0.1 (the simulator, on loopback) is asked with exactly that text.
TEST_F(QuestionPageTest, TheTypedAdminPasswordReachesTheRouterOnceTrimmed) {
    ASSERT_TRUE(Zek::Initialize());
    const std::string password = "open sesame ~7";
    simrouter::RouterOptions options;
    options.address = "192.168.0.1";
    options.state = simrouter::loadScenario("factory-fresh.plist");
    simrouter::deepMerge(options.state, mac::Value::dictionary({{"AdminPassword", password}}));
    options.worldState = true;
    simrouter::RouterSim router(std::move(options));
    router.start();
    auto code = std::make_shared<std::atomic<VazavevAduroroErrorCode>>(-1);
    startWorker([code](VazavevAduroroThreadObject& w) {
        SetHotspotIPAddress(w.shared(), 0x0100A8C0u); // 192.168.0.1
        code->store(determineCurrentHotspotAdminPasswordAllowUserRetry(w));
        return VazavevAduroroErrorCode(kVAErrorCouldNotConnect); // the run ends here
    });
    // The known passwords are refused: the worker asks the page.
    ASSERT_TRUE(waitFor([this] { return runningWorker->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }));
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", " \t" + password + " \r\n");
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    EXPECT_TRUE(waitFor([this] { return ended.load(); }));
    EXPECT_EQ(code->load(), 0);
    const std::vector<mac::Value> tries = router.calls("IsDeviceReady");
    ASSERT_FALSE(tries.empty());
    EXPECT_EQ(tries.back()["Password"].asString(), mac::secretDigest(password));
    router.stop();
    Zek::Terminate();
}

TEST_F(QuestionPageTest, AdminPasswordNextWithoutAWorkerIsLeftToTheWizard) {
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", "castle");
    EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
    EXPECT_EQ(globalBinding("Working"), "false");
}

// Next is known by its known button, whatever the button's Id (a frame without "NextButton" has its
// "ActionButton").
TEST_F(QuestionPageTest, AdminPasswordTakesNextByItsKnownButton) {
    askQuestion(kHSCWrongAdminPassword);
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", "castle");
    EXPECT_TRUE(page->handleControlHit(apptest::controlElement("ActionButton", "Next")));
    EXPECT_EQ(globalBinding("Working"), "true");
    EXPECT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kWorkingAdminPassword), "castle");
}

} // namespace
