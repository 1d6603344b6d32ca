// The cancelling page: the whole Cancel and Back through the page base's prompt, the worker's restore
// and the page's answer (the application quits, the set-up starts over, or the failure page shows).

#include "app/SetupPageTestSupport.h"

#include "app/pages/CancellingPageState.h"
#include "app/pages/DidezezingPageState.h"
#include "app/pages/FailurePageState.h"
#include "platform/setup/HSSettings.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace {

using apptest::controlElement;
using apptest::parkUntil;
using apptest::SetupPageTest;

class CancellingPageTest : public SetupPageTest {
protected:
    CancellingPageTest() {
        ZinqInitialize();
        HSSettings::resetSharedSettings();
        navigate = true;
    }
    ~CancellingPageTest() override { HSSettings::resetSharedSettings(); }
};

TEST_F(CancellingPageTest, theWorkersAnswerDecidesWhereTheWizardGoes) {
    struct Case {
        const char* name;
        const char* button; // pressed on the connecting page
        const char* model;  // the set-up key's model
        VazavevAduroroErrorCode restore;
        const char* target; // "" for none: the application quits
        bool startOver;     // the next connecting page starts a new worker
    };
    const Case cases[] = {
        {"cancel", "Cancel", "Rq230", 0, "", false},
        {"back", "Back", "Rq230", 0, kHotspotInstructionsPageStateIdentifier, true},
        {"back on a DSL router", "Back", "Pz31", 0, kModemRouterChoicePageStateIdentifier, true},
        {"restore failed", "Cancel", "Rq230", 2010, kFailurePageStateIdentifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings ModelName=\"") + c.model +
                            "\"></Settings>\n");
        HSSettings::resetSharedSettings();
        advancedTo.clear();
        host->sheets.clear();
        ended = false;
        auto connecting = addPage(kDidezezingPageStateIdentifier);
        auto cancelling = addPage<CancellingPageState>(kCancellingPageStateIdentifier, "CancellingPage");
        userClickedNext();
        connecting->setPersistentValue(mac::Value(true), kHaveStartedVazavevAduroroThreadKey);
        enter(connecting);
        auto w = startWorker(parkUntil(release));
        workerSteps->restoreResult = c.restore;
        ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));

        ASSERT_TRUE(connecting->handleControlHit(controlElement(std::string(c.button) + "Button", c.button)));
        ASSERT_EQ(host->sheets.size(), 1u);
        host->pendingSheet(controlElement("Ok"));
        ASSERT_TRUE(pumpUntil([this] { return advancedTo.size() >= 2; }));
        EXPECT_EQ(advancedTo, (std::vector<std::string>{kCancellingPageStateIdentifier, c.target}));
        EXPECT_EQ(cancelling->valueForBinding("BackNextButtonsVisible"), "false");
        EXPECT_EQ(cancelling->valueForBinding("CancelButtonEnabled"), "false");
        EXPECT_EQ(connecting->persistentFlag(kHaveStartedVazavevAduroroThreadKey), !c.startOver);
        ASSERT_TRUE(pumpUntil([this] { return ended.load(); }));
        // The worker's later notifications (its finish) leave the page where it went.
        EXPECT_EQ(advancedTo.size(), 2u);
        runningWorker.reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        for (auto& [id, page] : pages)
            page->exit();
        pages.clear();
        // What the run posted after its answer (a cancelled run's finish) belongs to no later case.
        NotificationReceiver::globalReceiver().reset();
    }
}

// The page says the router is being put back only when the run's end will reset it; a reset that fails shows
// the failure page with the reset's own error and that the router was not put back, not the advice of a
// router put back as it was found.
TEST_F(CancellingPageTest, theRoutersFateIsSaidAsFarAsItIsKnown) {
    struct Case {
        const char* name;
        bool changed; // the run changed the router before the cancel
        VazavevAduroroErrorCode restore;
        const char* resetAhead;
        const char* target;
    };
    const Case cases[] = {
        {"nothing changed", false, 0, "false", ""},
        {"changed, then reset", true, 0, "true", ""},
        {"changed, and the reset is not answered", true, kVAErrorClientConnection, "true", kFailurePageStateIdentifier},
    };
    root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings ModelName=\"Rq230\"></Settings>\n");
    HSSettings::resetSharedSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advancedTo.clear();
        host->sheets.clear();
        ended = false;
        auto connecting = addPage(kDidezezingPageStateIdentifier);
        auto cancelling = addPage<CancellingPageState>(kCancellingPageStateIdentifier, "CancellingPage");
        auto failure = addPage<FailurePageState>(kFailurePageStateIdentifier, "FailurePage");
        userClickedNext();
        enter(connecting);
        auto park = parkUntil(release);
        auto w = startWorker([park, changed = c.changed](VazavevAduroroThreadObject& worker) {
            if (changed)
                worker.setRestoreIfCancelled(true);
            return park(worker);
        });
        workerSteps->restoreResult = c.restore;
        ASSERT_TRUE(pumpUntil(
            [&w, changed = c.changed] { return w->threadRunning() && w->doRestoreIfCancelled() == changed; }));

        ASSERT_TRUE(connecting->handleControlHit(controlElement("CancelButton", "Cancel")));
        ASSERT_EQ(host->sheets.size(), 1u);
        host->pendingSheet(controlElement("Ok"));
        ASSERT_TRUE(pumpUntil([this] { return ended.load(); }));
        // Decided when the page was entered, whenever the worker began its restore.
        EXPECT_EQ(cancelling->valueForBinding("RouterResetAhead"), c.resetAhead);
        ASSERT_GE(advancedTo.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(advancedTo.begin(), advancedTo.begin() + 2),
                  (std::vector<std::string>{kCancellingPageStateIdentifier, c.target}));
        if (*c.target) {
            // The reset's error came after the page: it is said all the same.
            EXPECT_EQ(failure->valueForBinding("FailureReason"), "The computer could not reach the router.");
            EXPECT_EQ(failure->valueForBinding("FailureReasonKnown"), "true");
            EXPECT_EQ(failure->valueForBinding("RouterAfterRun"), "not restored");
        }
        runningWorker.reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        for (auto& [id, page] : pages)
            page->exit();
        pages.clear();
        NotificationReceiver::globalReceiver().reset();
    }
}

TEST_F(CancellingPageTest, quittingIsRefusedWithoutAPromptUntilTheWorkerAnswers) {
    auto page = addPage<CancellingPageState>(kCancellingPageStateIdentifier, "CancellingPage");
    userClickedNext();
    enter(page);
    EXPECT_TRUE(page->exitDisabled());
    EXPECT_FALSE(page->applicationShouldTerminate());
    EXPECT_TRUE(host->sheets.empty());
    // Anything but the two answers is only logged.
    for (const char* name : {"HSCThreadFinishedWithFailure", "HSCErrorFound", "HSCWrongAdminPassword"})
        post(name);
    EXPECT_TRUE(advancedTo.empty());
    EXPECT_FALSE(page->applicationShouldTerminate());
    post("HSCBackCancelSucceeded");
    EXPECT_TRUE(page->applicationShouldTerminate());
    EXPECT_EQ(advancedTo, std::vector<std::string>{""});
}

} // namespace
