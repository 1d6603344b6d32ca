// The PPPoE account page: Next by the edits and the skip box, what it shows of an earlier answer, the
// answers it hands to a waiting worker, and Back to the DSL type page.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/PPPOECredentialsPageState.h"

namespace {

using pagetest::QuestionPageTest;

// Drives the PPPoE page through its controls, then reads back bindings, box and panel properties,
// the sheets the host recorded and the values a worker kept. The first test runs one page and
// starts no worker. The other three loop over cases and begin each with askQuestion(), which
// returns once the worker waits, so the page is made after the worker's values are set. Each such
// case then ends its worker's question, by an answer or by signalCANCEL(), because
// workerTookAnswer() waits for the run to end.
TEST_F(QuestionPageTest, PPPoENextNeedsBothEditsOrTheSkipBox) {
    auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
    page->initializeUI();
    auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
    auto panel = page->findStateElementWithId("PPPOECredentialsRowGridPanel");
    ASSERT_TRUE(box && panel);
    struct Case {
        const char* user;
        const char* password;
        bool skip;
        bool next;
    };
    const Case cases[] = {{"", "", false, false},          {"anna", "", false, false}, {"", "secret", false, false},
                          {"anna", "secret", false, true}, {"", "", true, true},       {"anna", "", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << "|" << c.password << "|" << c.skip);
        type(*page, "PPPOEUsername", c.user);
        type(*page, "PPPOEPassword", c.password);
        // One page serves all six cases, so the box keeps its state between them and is hit only
        // when the case needs the other one. The fifth case leaves it checked, so the sixth sends
        // no hit.
        if (box->boolValueForProperty("Checked") != c.skip) {
            box->setProperty(std::string(c.skip ? "true" : "false"), "Checked");
            EXPECT_TRUE(page->handleControlHit(box));
        }
        // type() asks the page about a change before the edit holds the new text, so the page is
        // updated once more when both texts are in place.
        page->UpdatePPPOECredentialsPage();
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), c.next ? "true" : "false");
        // Checking the box takes the edits out of use.
        EXPECT_EQ(panel->boolValueForProperty("Disabled"), c.skip);
    }
}

TEST_F(QuestionPageTest, PPPoEShowsWhetherTheProviderRefusedAndWhetherTheUserSkippedBefore) {
    struct Case {
        bool firstTime, skippedBefore;
        const char* problem;
    };
    for (const Case& c : {Case{true, false, "false"}, Case{false, true, "true"}}) {
        SCOPED_TRACE(testing::Message() << c.firstTime << c.skippedBefore);
        askQuestion(kHSCNeedPPPoECreds, [c](VazavevAduroroThreadObject& w) {
            w.setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime);
            w.setBoolThreadValue(c.skippedBefore, WorkerKey::kSkipCredentials);
        });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
        auto panel = page->findStateElementWithId("PPPOECredentialsRowGridPanel");
        // Both properties start as true so that a change made by initializeUI() shows: the first
        // case expects them still true, the second expects both false.
        box->setProperty(std::string("true"), "Checked");
        panel->setProperty(std::string("true"), "Disabled");
        page->initializeUI();
        EXPECT_EQ(pageBinding(*page, "ProblemStillNotFixed"), c.problem);
        EXPECT_EQ(box->boolValueForProperty("Checked"), !c.skippedBefore);
        EXPECT_EQ(panel->boolValueForProperty("Disabled"), !c.skippedBefore);
        // The cancel makes the worker's ask() return false, which is the value workerTookAnswer()
        // hands back.
        runningWorker->signalCANCEL();
        EXPECT_FALSE(workerTookAnswer());
    }
}

TEST_F(QuestionPageTest, PPPoEAnswersGoToTheWorkerAsTyped) {
    struct Case {
        const char* label;
        bool skipBox;
        bool skipLink;
        std::string user, password;
        bool skipped;
        const char* working;
    };
    // The spaces in the first case must reach the worker untrimmed. The two ways to skip differ:
    // the box sets the worker's skip flag and leaves Working false, while the link leaves the flag
    // false and sets Working to true.
    const Case cases[] = {
        {"typed", false, false, " anna@isp ", "se cret", false, "true"},
        {"skip box", true, false, "", "", true, "false"},
        {"skip link", false, true, "", "", false, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The global table outlasts each case. Without this reset the "true" left by the typed
        // case would still be there when the skip box case expects "false".
        global->setValueForBinding(std::string("false"), "Working");
        askQuestion(kHSCNeedPPPoECreds, [](VazavevAduroroThreadObject& w) { w.setBoolThreadValue(true, "FirstTime"); });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        page->initializeUI();
        type(*page, "PPPOEUsername", c.user);
        type(*page, "PPPOEPassword", c.password);
        auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
        if (c.skipBox) {
            box->setProperty(std::string("true"), "Checked");
            page->handleControlHit(box);
        }
        if (c.skipLink)
            EXPECT_TRUE(page->handleControlHit(page->findStateElementWithId("SkipPPPOECreds")));
        else
            EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), c.working);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
        // This wait comes before the reads below: the worker stores its texts and flags only after
        // ask() returns, and until then they read as empty and false.
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kPPPoEUsername), c.user);
        EXPECT_EQ(answeredText(WorkerKey::kPPPoEPassword), c.password);
        EXPECT_EQ(answeredFlag(WorkerKey::kSkipCredentials), c.skipped);
        box->setProperty(std::string("false"), "Checked");
    }
}

TEST_F(QuestionPageTest, PPPoEBackReturnsToTheDslTypePageOnlyForATelephoneLineRouterAskedAgain) {
    struct Case {
        const char* label;
        bool firstTime;
        const char* working;
        const char* routerType;
        bool toDslType;
    };
    // Each later row changes one condition of the first, so a failing row points to the condition
    // that was missed.
    const Case cases[] = {
        {"asked again, RJ11", false, "false", "DSLRouterRJ11", true},
        {"first request", true, "false", "DSLRouterRJ11", false},
        {"working", false, "true", "DSLRouterRJ11", false},
        {"Ethernet DSL router", false, "false", "DSLRouterRJ45", false},
        {"plain router", false, "false", "Router", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        askQuestion(kHSCNeedPPPoECreds,
                    [c](VazavevAduroroThreadObject& w) { w.setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime); });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        // The host is shared by all cases, so a sheet from the second case would otherwise be
        // counted again in the third, where exactly one is expected.
        host->sheets.clear();
        page->prepareWithSessionData(session);
        // Both bindings are written in every case, so the "true" of the working case does not
        // reach the Ethernet case after it.
        global->setValueForBinding(std::string(c.working), "Working");
        global->setValueForBinding(std::string(c.routerType), "RouterType");
        EXPECT_TRUE(page->handleControlHit(wizard_->backButton()));
        EXPECT_EQ(page->nextStateIdentifier().value_or("(none)"),
                  c.toDslType ? "DSLTypePageStateIdentifier" : "(none)");
        // Otherwise the user confirms going back, as on every set-up page.
        EXPECT_EQ(host->sheets,
                  c.toDslType ? std::vector<std::string>{} : std::vector<std::string>{"SetupBackPrompt.zinq"});
        // Where the prompt came up, the worker is resumed before the cancel, so that it can run to
        // the end awaited below.
        if (!c.toDslType)
            runningWorker->resumeThreadAfterPause();
        runningWorker->signalCANCEL();
        EXPECT_FALSE(workerTookAnswer());
    }
}

} // namespace
