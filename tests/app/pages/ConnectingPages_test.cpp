// The instructions, connecting, no-adapters and no-networks pages: their buttons, the worker started once
// per session, the progress bar, and a question asked again and again on its own page.

#include "app/SetupPageTestSupport.h"

#include "app/pages/DidezezingPageState.h"
#include "app/pages/HotspotInstructionsPageState.h"
#include "app/pages/NoAdaptersFoundPageState.h"
#include "app/pages/NoSSIDsFoundPageState.h"
#include "engine/VazavevAduroroShared.h"
#include "mac/Journal.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace {

using apptest::controlElement;
using apptest::parkUntil;
using apptest::ScriptedSteps;
using apptest::SetupPageTest;

// Runs the instructions, connecting and missing-adapter or missing-network pages against a real
// worker thread whose steps are scripted. Control hits and posted notifications go in; bindings,
// the list of pages advanced to and the worker's own flags come out. The connecting page creates
// its worker through a static steps factory, so a test must install its steps before entering that
// page and can follow the worker only afterwards. Results from the worker or the main loop are
// awaited by pumping.
class ConnectingPagesTest : public SetupPageTest {
protected:
    ConnectingPagesTest() { ZinqInitialize(); }
    // The factory is static and its lambda captures this fixture, so leaving it installed would
    // let a later test call into a destroyed object.
    ~ConnectingPagesTest() override { DidezezingPageState::setStepsFactory({}); }

    // The connecting page's worker runs the test's first step.
    void useSteps(ScriptedSteps::Action first) {
        // Keeps the steps in workerSteps as well as returning them, so the test can reach the same
        // object the worker uses.
        DidezezingPageState::setStepsFactory([this, first] {
            workerSteps = std::make_shared<ScriptedSteps>(first);
            return workerSteps;
        });
    }
    // The worker the connecting page started, followed to its end.
    std::shared_ptr<VazavevAduroroThreadObject> followWorker() {
        // Valid only after the connecting page has been entered, because that is where the global
        // worker is created.
        runningWorker = VazavevAduroroThreadObject::globalObject();
        runningWorker->setThreadEndHandler([this] { ended = true; });
        return runningWorker;
    }
};

TEST_F(ConnectingPagesTest, instructionsBackIsOpenOnlyAfterADslChoiceAndLeadsToThatChoice) {
    struct Case {
        const char* routerType;
        const char* backEnabled;
    };
    // Only the two DSL types enable Back; "Router" and "UnknownRouter" leave it disabled, though
    // Next is enabled for all four.
    const Case cases[] = {
        {"Router", "false"}, {"DSLRouterRJ11", "true"}, {"DSLRouterRJ45", "true"}, {"UnknownRouter", "false"}};
    auto page = addPage<HotspotInstructionsPageState>(kHotspotInstructionsPageIdentifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routerType);
        global->setValueForBinding(std::string(c.routerType), "RouterType");
        enter(page);
        EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), c.backEnabled);
        EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "true");
        EXPECT_EQ(global->valueForBinding("BackNextButtonsVisible"), "true");
        // Leaves the page and lets its metric finish before the next type enters the same page
        // object, so no entry begins with the last one's metric pending.
        page->exit();
        // The start metric sent on each entry finishes on the main loop.
        EXPECT_TRUE(pumpUntil([&page] { return !page->startMetricPending(); }));
    }
    struct Hit {
        const char* known;
        const char* target; // "" for none: the wizard ends
    };
    const Hit hits[] = {
        {"Back", kModemRouterChoicePageIdentifier}, {"Next", kDidezezingPageIdentifier}, {"Cancel", ""}};
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.known);
        advancedTo.clear();
        EXPECT_TRUE(page->handleControlHit(controlElement(std::string(hit.known) + "Button", hit.known)));
        EXPECT_EQ(advancedTo, std::vector<std::string>{hit.target});
    }
}

TEST_F(ConnectingPagesTest, wiredDetectionChoosesTheUnplugPageAndIsKeptInTheSession) {
    auto page = addPage<HotspotInstructionsPageState>(kHotspotInstructionsPageIdentifier);
    enter(page);
    EXPECT_TRUE(page->handleControlHit(controlElement("WANCableDetails")));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    // A second hit while it runs starts nothing new.
    EXPECT_TRUE(page->handleControlHit(controlElement("WANCableDetails")));
    // Detection ends asynchronously, so the target page appears only once the main loop has been
    // pumped.
    ASSERT_TRUE(pumpUntil([this] { return !advancedTo.empty(); }));
    EXPECT_EQ(advancedTo.size(), 1u);
    // The result depends on the machine running the test, so the expected page is taken from what
    // the page itself detected: unplug from the PC when wired, from the modem otherwise.
    EXPECT_EQ(advancedTo.front(), page->wired() ? "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"
                                                : "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier");
    EXPECT_EQ(global->valueForBinding("Working"), "false");
    page->commitToSessionData(session);
    // The cast throws if the key is missing or holds another type, so this checks that a bool was
    // stored as well as its value.
    EXPECT_EQ(std::any_cast<bool>(session.valueForSessionDictionaryKey(kSetupVazavevAduroroedWiredKey)), page->wired());
    EXPECT_TRUE(pumpUntil([&page] { return !page->startMetricPending(); }));
}

TEST_F(ConnectingPagesTest, theWorkerStartsOnceAndTheBarIsSetUpOnEveryEntry) {
    // The first step parks until release, which keeps the worker alive through the checks on the
    // bar and the second entry.
    useSteps(parkUntil(release));
    global->setValueForBinding(std::string("DSLRouterRJ11"), "RouterType");
    auto page = addPage<DidezezingPageState>(kDidezezingPageIdentifier, "DidezezingPage");
    enter(page);
    auto w = followWorker();
    EXPECT_TRUE(page->persistentFlag(kUserClickedNextOnFirstPageKey));
    EXPECT_TRUE(page->persistentFlag(kHaveStartedVazavevAduroroThreadKey));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "false");
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "true");
    ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));
    // The type set in the global binding before entry has reached the worker's shared data.
    EXPECT_EQ(GetExpectedRouterType(w->shared()), RouterType::DSLRouterRJ11);
    // "HSCThreadStarted": no retrying without limit.
    ASSERT_TRUE(pumpUntil([&w] { return !w->boolThreadValueForKey(WorkerKey::kShouldRetryIndefinitely); }));

    // The bar moves while the wizard works, and stands while it waits for the user.
    ProgressTimerWrapper& bar = ProgressTimerWrapper::progressTimer();
    // Gives the bar a known range, so that the ticks compared below start from a set state.
    bar.setRange(0, 50, 5, 10091);
    const auto before = bar.timer().currentTick();
    // The "Working" binding decides whether timerCallback moves the bar: with "false" the tick
    // must stay equal, with "true" it must have risen after five calls. The size of a step is left
    // open.
    global->setValueForBinding(std::string("false"), "Working");
    page->timerCallback();
    EXPECT_EQ(bar.timer().currentTick(), before);
    global->setValueForBinding(std::string("true"), "Working");
    for (int i = 0; i < 5; ++i)
        page->timerCallback();
    EXPECT_GT(bar.timer().currentTick(), before);

    // Back on the page in the same session: the bar starts afresh, the worker is not started again.
    page->exit();
    // Entering again resets the progress to 0, while the unchanged global pointer shows that the
    // worker from the first entry was kept.
    enter(page);
    EXPECT_EQ(global->valueForBinding("ProgressBarProgress"), "0");
    EXPECT_EQ(VazavevAduroroThreadObject::globalObject(), w);
    // The timer is shared by the whole process, so it is stopped here and not left running into
    // later tests.
    bar.stop();
}

TEST_F(ConnectingPagesTest, aMissingAdapterIsAskedTwiceOnItsPageThenFails) {
    // With navigation on, an advance really enters the target page, which the later rounds need:
    // they are posted while the missing-adapter page is current.
    navigate = true;
    auto connecting = addPage(kDidezezingPageIdentifier);
    auto missing = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    addPage(kFailurePageIdentifier);
    userClickedNext();
    enter(connecting);
    // The list is never cleared between rounds. The first post adds the missing page, the second
    // adds nothing because that page is already showing, and the third adds the failure page.
    const std::vector<std::string> expected[] = {
        {"NoAdaptersFoundPageStateIdentifier"},
        {"NoAdaptersFoundPageStateIdentifier"},
        {"NoAdaptersFoundPageStateIdentifier", kFailurePageIdentifier},
    };
    for (int time = 0; time < 3; ++time) {
        SCOPED_TRACE(time + 1);
        post("HSCNoAdaptersFound");
        // Delivery goes through the main loop, so the effect of the post is visible only after
        // draining it.
        mac::MainLoop::main().drain();
        EXPECT_EQ(advancedTo, expected[time]);
        if (time == 1) {
            EXPECT_EQ(current, missing);
            EXPECT_EQ(missing->valueForBinding("ProblemStillNotFixed"), "true");
        }
    }
    // The repeated question counted as a second view although no advance was recorded for it; the
    // third went to the failure page and left the count at 2.
    EXPECT_EQ(missing->countPageViews(), 2);
    EXPECT_EQ(recordedCode(), 2004);
}

TEST_F(ConnectingPagesTest, nextOnAMissingAdapterPageLetsTheWaitingWorkerLookAgain) {
    auto page = addPage<NoSSIDsFoundPageState>("NoSSIDsFoundPageStateIdentifier", "NoSSIDsFoundPage");
    userClickedNext();
    enter(page);
    // Without a running worker Next is the wizard's.
    EXPECT_FALSE(page->handleControlHit(controlElement("NextButton", "Next")));

    // Atomic because the worker's thread writes it while this thread polls it: 1 for an answered
    // question, -1 for one that ended without an answer.
    auto asked = std::make_shared<std::atomic<int>>(0);
    auto w = startWorker([asked](VazavevAduroroThreadObject& worker) {
        const bool answered = worker.ask(kHSCAirportNeedsPower);
        asked->store(answered ? 1 : -1);
        // Holds the worker after its answer until signalCANCEL below sets a flag; then it ends
        // with the cancelled code.
        while (worker.flagsClear())
            mac::Clock::sleepMs(100);
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    });
    // The same hit that was refused above is accepted once the worker is waiting, so the wait has
    // to be seen first.
    ASSERT_TRUE(pumpUntil([&w] { return w->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }));
    EXPECT_TRUE(page->handleControlHit(controlElement("NextButton", "Next")));
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "false");
    ASSERT_TRUE(pumpUntil([asked] { return asked->load() != 0; }));
    EXPECT_EQ(asked->load(), 1);
    w->signalCANCEL();
}

TEST_F(ConnectingPagesTest, backOnTheMissingPagesFollowsTheSetUpKey) {
    auto page = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    enter(page);
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "true");
    root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings IsAlreadySetUp=\"true\"></Settings>\n");
    HSSettings::resetSharedSettings();
    // Sets the buttons up again without leaving the page, so the change in Back comes from the
    // settings alone.
    page->initializeUI();
    EXPECT_EQ(page->valueForBinding("BackButtonEnabled"), "false");
    EXPECT_EQ(page->valueForBinding("NextButtonEnabled"), "true");
    // Keeps the set-up key written here from staying loaded for later tests.
    HSSettings::resetSharedSettings();
}

TEST_F(ConnectingPagesTest, customerSupportOpensItsSheet) {
    auto page = addPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageStateIdentifier", "NoAdaptersFoundPage");
    enter(page);
    EXPECT_TRUE(page->handleControlHit(controlElement("ShowCustomerSupport")));
    EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    // A missing binding is turned into an empty string, so this fails both when the link is absent
    // and when it is blank.
    EXPECT_FALSE(page->valueForBinding("CustomerSupportUrl").value_or(std::string()).empty());
}

} // namespace
