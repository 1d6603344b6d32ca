// The set-up page base: the worker's notifications routed to pages, bindings, recorded errors and the
// progress bar; the end of a run; the Cancel and Back prompts around a paused worker; the quit check;
// the customer-support link on every page.

#include "app/SetupPageTestSupport.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/QuestionPageFixture.h"
#include "app/pages/SetupPageIdentifiers.h"
#include "app/pages/SetupPages.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"
#include "engine/VazavevAduroroShared.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace {

using apptest::controlElement;
using apptest::parkUntil;
using apptest::SetupPageTest;
using pagetest::QuestionPageTest;
using pagetest::WirelessPages;

// Plays the worker's part towards a set-up page and watches what the page does with it.
// Notifications are posted by name, directly or from a worker the test starts, and the effect is
// read from the recorded moves, the bindings, the session's error code, the opened sheets and the
// shared progress bar. The usual order is addPage(), userClickedNext(), enter(), then post(),
// because questions move no page before the first Next. Tests that start several workers end each
// one and drop the global thread object before the next.
constexpr const char* kConnectingId = "DidezezingPageStateIdentifier";

// A page that records the notifications it is handed, in order.
class RecordingSetupPage : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;
    // The name is noted before the base class acts, so the list keeps the order of arrival, and
    // the page still routes as any other.
    void handleNotification(const mac::Notification& notification) override {
        handled.push_back(notification.name);
        SetupWizardState::handleNotification(notification);
    }
    std::vector<std::string> handled;
};

// A page that may be shown only so often.
class LimitedSetupPage : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;
    // The test flips the flag between two questions to play a page that has been shown often
    // enough.
    bool shouldEnterState() override { return allowed; }
    bool allowed = true;
};

class SetupWizardStateTest : public SetupPageTest {
protected:
    // The fixture is built anew for each test, so this call is repeated within one process and has
    // to bear that.
    SetupWizardStateTest() { ZinqInitialize(); }

    // A control as markup makes it: a button with an Id and a known button.
};

TEST_F(SetupWizardStateTest, questionsLeadToTheirPagesWithTheirErrorCodes) {
    struct Case {
        const char* notification;
        const char* page;
        int code; // 0: none recorded
        // Whether the question puts the bar back to the start of its current range.
        bool restartsRange;
    };
    const Case cases[] = {
        {"HSCNoAdaptersFound", "NoAdaptersFoundPageStateIdentifier", 2004, true},
        {"HSCWrongWirelessSSID", "WrongSSIDOrPasswordPageStateIdentifier", 2029, true},
        {"HSCWrongWirelessPassword", "WrongSSIDOrPasswordPageStateIdentifier", 2043, true},
        {"HSCWrongAdminPassword", "WrongAdminPasswordPageStateIdentifier", 2001, true},
        {"HSCUpdateSettings", "UpdateSettingsPageStateIdentifier", 2023, true},
        {"HSCNeedLANCable", "LANCableInstructionsPageStateIdentifier", 2031, true},
        {"HSCNeedWANCable", "WANCableInstructionsStateIdentifier", 2030, true},
        {"HSCNeedPPPoECreds", "PPPOECrendentialsPageStateIdentifier", 0, false},
        {"HSCNeedDSLSettings", "DSLSettingsPageStateIdentifier", 0, false},
        {"HSCMultipleHotspotSSIDsFound", "MultipleHotspotSSIDsFoundPageStateIdentifier", 0, false},
        {"HSCAirportNeedsPower", "PowerOnAirportPageStateIdentifier", 0, false},
        // Restarts the bar's range, but records no error.
        {"HSCGatewayConflict", "ConflictingGatewaysPageStateIdentifier", 0, true},
        {"HSCRebootModem", "RebootModemPageStateIdentifier", 0, false},
        {"HSCEditGeneratedSettings", "EditGeneratedSettingsPageStateIdentifier", 0, false},
        {"HSCOverwriteInstall", "ChangeInstalledToolAssociationPageStateIdentifier", 0, false},
    };
    // This page is not the target of any row, so each question has to cause a move; a question for
    // the page already shown goes another way and has its own test.
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    ProgressTimerWrapper& bar = ProgressTimerWrapper::progressTimer();
    // The shared bar is given no controller and an empty callback; only its position matters here.
    bar.initializeWithBindings(
        global, HSResourceLoader::resourceLoader(), nullptr, [] {}, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        // Codes and moves would otherwise carry over: the row after HSCNeedWANCable expects 0 and
        // would still find 2030.
        session.sessionDictionary().clear();
        advancedTo.clear();
        global->setValueForBinding(std::string("true"), "Working");
        bar.setRange(0, 60, 30, 10093);
        // Moves the bar off its start. The assertion after it matters, because a bar still at the
        // start would look restarted in every row.
        for (int i = 0; i < 50; ++i)
            bar.tick();
        ASSERT_GT(bar.timer().currentTick(), bar.timer().startTick());

        post(c.notification);
        EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
        EXPECT_EQ(recordedCode(), c.code);
        EXPECT_EQ(global->valueForBinding("Working"), "false");
        // Checks both ways: the bar is at its start exactly when the row says so, and otherwise
        // keeps the position it had reached.
        EXPECT_EQ(bar.timer().currentTick() == bar.timer().startTick(), c.restartsRange);
    }
    // The bar is one object for the whole process, so a range left running would reach into later
    // tests.
    bar.stop();
}

TEST_F(SetupWizardStateTest, beforeTheFirstNextQuestionsShowNothing) {
    auto page = addPage(kConnectingId);
    enter(page);
    // Set beforehand, so that a page which wrongly handled a question would be seen turning it to
    // "false".
    global->setValueForBinding(std::string("true"), "Working");
    for (const char* name : {"HSCWrongAdminPassword", "HSCNeedPPPoECreds", "HSCThreadFinishedSuccessfully",
                             "HSCThreadFinishedWithFailure"})
        post(name);
    EXPECT_TRUE(advancedTo.empty());
    EXPECT_EQ(global->valueForBinding("Working"), "true");
    // The question's code is kept all the same.
    EXPECT_EQ(recordedCode(), 2001);
}

TEST_F(SetupWizardStateTest, theSameQuestionAgainKeepsThePageOrEndsOnTheFailurePage) {
    // The page carries the identifier that the question leads to, so the question finds its own
    // page already showing.
    auto page = addPage<LimitedSetupPage>("WrongAdminPasswordPageStateIdentifier");
    userClickedNext();
    enter(page);
    // Turned off by hand because initialising the page turns it on again; that makes the second
    // initialisation visible.
    page->setValueForBinding(std::string("false"), "CancelButtonEnabled");
    post("HSCWrongAdminPassword");
    EXPECT_TRUE(advancedTo.empty());
    EXPECT_EQ(page->valueForBinding("ProblemStillNotFixed"), "true");
    EXPECT_EQ(page->valueForBinding("CancelButtonEnabled"), "true"); // initialised again
    EXPECT_EQ(NotificationReceiver::globalReceiver().delegate(), page.get());

    // A page that may not be shown again must not leave the worker's question hanging: the wizard
    // goes to the failure page, and the question's code stays as the reason.
    page->allowed = false;
    post("HSCWrongAdminPassword");
    EXPECT_EQ(advancedTo, std::vector<std::string>{kFailurePageStateIdentifier});
    EXPECT_EQ(recordedCode(), 2001);

    page->exit();
    // Leaving the page clears the mark, so a later visit does not start by claiming that the
    // problem is still there. The receiver is released as well.
    EXPECT_EQ(page->valueForBinding("ProblemStillNotFixed"), "false");
    EXPECT_EQ(NotificationReceiver::globalReceiver().delegate(), nullptr);
}

TEST_F(SetupWizardStateTest, notificationsThatSetBindings) {
    struct Case {
        const char* notification;
        const char* binding;
        // Tells which table must get the value: the wizard's shared one, or the page's own.
        bool global;
        const char* value;
    };
    const Case cases[] = {
        {"HSCInternetFound", "InternetDidezezed", true, "true"},
        {"HSCInstallStarted", "CancelButtonEnabled", false, "false"},
        {"HSCInstallStarted", "BackButtonEnabled", false, "false"},
        {"HSCIsMainstream", "IsMainstream", true, "true"},
        {"HSCRunningFromCD", "IsRunningFromCD", true, "true"},
    };
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        post(c.notification);
        const auto& table = c.global ? global : page->bindings();
        // The table's own entries are read, which shows where the value was stored. A missing
        // entry reads as empty text and fails the comparison.
        EXPECT_EQ(table->entries().count(c.binding) ? table->entries().at(c.binding) : std::string(), c.value);
    }
    // Notifications only logged, and the ones no row takes, change nothing.
    const auto before = global->entries();
    for (const char* name :
         {"HSCWiredAdapterFound", "HSCWiFiAdapterFound", "HSCWiFiOn", "HSCWiFiOff", "HSCInstallSucceeded",
          "HSCInstallFailed", "HSCThreadStarted", "HSCBackCancelSucceeded", "HSCBackCancelFailed"})
        post(name);
    // The whole shared table is compared with its earlier copy, so a change to a binding nobody
    // thought of is caught too.
    EXPECT_EQ(global->entries(), before);
    EXPECT_TRUE(advancedTo.empty());
    EXPECT_EQ(recordedCode(), 0);
}

TEST_F(SetupWizardStateTest, endOfRunChoosesThePageByTheWorkersError) {
    // No run: the worker has no error to give, whichever finish arrives.
    struct Case {
        const char* notification;
        const char* page;
        int code;
    };
    const Case cases[] = {
        {"HSCThreadFinishedSuccessfully", kSuccessPageStateIdentifier, 0},
        // Failure without a reason is the undefined error, never a success.
        {"HSCThreadFinishedWithFailure", kFailurePageStateIdentifier, 0x7FFF},
    };
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        advancedTo.clear();
        // Cleared so that the code and the address checked below must come from this finish and
        // not from the row before.
        session.sessionDictionary().clear();
        post(c.notification);
        EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
        EXPECT_EQ(recordedCode(), c.code);
        // Once the run is over the window may be closed, whether it succeeded or not.
        EXPECT_EQ(page->valueForBinding("AllowUserToClose"), "true");
        // Without a worker there is no router address, and the page records the zero address in
        // its place. The cast throws if nothing was stored under the key.
        EXPECT_EQ(std::any_cast<std::string>(session.valueForSessionDictionaryKey(kHSWizardStateRouterIPAddressKey)),
                  "0.0.0.0");
    }
}

TEST_F(SetupWizardStateTest, aRunThatFailsRecordsTheWorkersErrorAndItsRouter) {
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    startWorker([](VazavevAduroroThreadObject& w) {
        w.setThreadObject(std::string("router-admin-1"), WorkerKey::kCurrentAdminPassword);
        // The first part of the address is in the lowest byte: 0xC0 is 192, 0xA8 is 168, then come
        // 0x00 and 0x01.
        SetHotspotIPAddress(w.shared(), 0x0100A8C0); // 192.168.0.1
        // The returned code is the run's error; the test posts no finish itself and relies on the
        // end of the worker to bring one.
        return VazavevAduroroErrorCode(2010);
    });
    // The worker runs on its own thread, so the main loop has to be pumped until its notifications
    // have arrived and the run has ended.
    ASSERT_TRUE(pumpUntil([this] { return ended.load(); }));
    EXPECT_EQ(advancedTo, std::vector<std::string>{kFailurePageStateIdentifier});
    EXPECT_EQ(recordedCode(), 2010);
    EXPECT_EQ(global->valueForBinding("AdminPassword"), "router-admin-1");
    // The password is kept twice, in the shared bindings and in the session, and both copies have
    // to agree with the worker's.
    EXPECT_EQ(std::any_cast<std::string>(session.valueForSessionDictionaryKey(kHSWizardStateAdminPasswordKey)),
              "router-admin-1");
    EXPECT_EQ(std::any_cast<std::string>(session.valueForSessionDictionaryKey(kHSWizardStateRouterIPAddressKey)),
              "192.168.0.1");
}

TEST_F(SetupWizardStateTest, aFailureTheWorkerGivesNoReasonForShowsTheFailurePage) {
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    startWorker([this](VazavevAduroroThreadObject& w) {
        // The finish is posted while the worker is still running, so it has returned no error yet.
        // Parking it afterwards keeps a returned code from arriving and deciding the page instead.
        w.postNotification(kHSCThreadFinishedWithFailure);
        return parkUntil(release)(w);
    });
    ASSERT_TRUE(pumpUntil([this] { return !advancedTo.empty(); }));
    EXPECT_EQ(advancedTo, std::vector<std::string>{kFailurePageStateIdentifier});
    EXPECT_EQ(recordedCode(), 0x7FFF);
}

TEST_F(SetupWizardStateTest, workerValuesDecideAndAreSetByTheRouting) {
    struct Case {
        const char* question;
        bool firstTime;
        const char* page;
        // Empty for questions that are not about the wireless values; the flag is then not
        // checked.
        std::optional<bool> invalidSSIDError;
    };
    const Case cases[] = {
        {"HSCNeedDSLSettings", true, "DSLRegionPageStateIdentifier", std::nullopt},
        {"HSCNeedDSLSettings", false, "DSLSettingsPageStateIdentifier", std::nullopt},
        {"HSCWrongWirelessSSID", false, "WrongSSIDOrPasswordPageStateIdentifier", true},
        {"HSCWrongWirelessPassword", false, "WrongSSIDOrPasswordPageStateIdentifier", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        auto page = addPage(kConnectingId);
        userClickedNext();
        enter(page);
        advancedTo.clear();
        // Reset for each pass, since the end of the previous worker has left it set.
        ended = false;
        auto w = startWorker([c](VazavevAduroroThreadObject& worker) {
            // On the first time round the DSL question starts with the region page; later it goes
            // straight to the settings page.
            worker.setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime);
            // The flag starts as the opposite of what is expected, so only the page's own write
            // can make the check pass: a row that expects true starts with false, and the other
            // way round.
            worker.setBoolThreadValue(!c.invalidSSIDError.value_or(false), WorkerKey::kInvalidSSIDError);
            worker.ask(c.question);
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        });
        ASSERT_TRUE(pumpUntil([this] { return !advancedTo.empty(); }));
        EXPECT_EQ(advancedTo, std::vector<std::string>{c.page});
        if (c.invalidSSIDError)
            EXPECT_EQ(w->boolThreadValueForKey(WorkerKey::kInvalidSSIDError), *c.invalidSSIDError);
        // The worker is still waiting in ask(), and no answer will come. The cancel signal lets it
        // return, which it must do before endWorker() can finish.
        w->signalCANCEL();
        endWorker();
        // The next pass needs a thread object without this worker's values and signals.
        VazavevAduroroThreadObject::invalidateGlobalObject();
    }
}

TEST_F(SetupWizardStateTest, theWorkersProgressRangeReachesTheBar) {
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    ProgressTimerWrapper& bar = ProgressTimerWrapper::progressTimer();
    bar.initializeWithBindings(
        global, HSResourceLoader::resourceLoader(), nullptr, [] {}, 100);
    auto seen = std::make_shared<std::atomic<bool>>(false);
    startWorker([this](VazavevAduroroThreadObject& w) {
        // The call is made on the worker's thread, so the new range is waited for below instead of
        // being read at once.
        w.progressBarSetRange(30, 45, 20, 10094);
        return parkUntil(release)(w);
    });
    ASSERT_TRUE(pumpUntil([&bar] { return bar.timer().titleId() == 10094; }));
    // The worker's units are ten ticks each: 30 becomes tick 300 and 45 becomes tick 450.
    EXPECT_EQ(bar.timer().startTick(), 300);
    EXPECT_EQ(bar.timer().endTick(), 450);
    bar.stop();
}

TEST_F(SetupWizardStateTest, cancelWithNoRunningWorkerOnlyClearsGoingBack) {
    auto page = addPage(kConnectingId);
    enter(page);
    global->setValueForBinding(std::string("true"), "GoingBack");
    // The hit counts as handled although nothing opens: with no worker to stop, there is nothing
    // to ask about.
    EXPECT_TRUE(page->handleControlHit(controlElement("CancelButton", "Cancel")));
    EXPECT_EQ(global->valueForBinding("GoingBack"), "false");
    EXPECT_TRUE(host->sheets.empty());
    EXPECT_TRUE(advancedTo.empty());
    // For the same reason the application may quit without a prompt.
    EXPECT_TRUE(page->applicationShouldTerminate());
}

TEST_F(SetupWizardStateTest, promptsAnsweredOkSignalTheWorkerAndMoveToTheCancellingPage) {
    struct Case {
        const char* knownButton;
        const char* prompt;
        // The worker value that OK must set; it is how the worker learns whether it is being
        // cancelled or sent back.
        const char* flag;
    };
    const Case cases[] = {
        {"Cancel", kSetupCancelPromptFile, WorkerKey::kCancel},
        {"Back", kSetupBackPromptFile, WorkerKey::kBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knownButton);
        auto page = addPage(kConnectingId);
        userClickedNext();
        enter(page);
        advancedTo.clear();
        host->sheets.clear();
        ended = false;
        auto w = startWorker(parkUntil(release));
        // The prompt belongs to a running worker, so the click has to wait until the thread has
        // really started.
        ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));

        EXPECT_TRUE(page->handleControlHit(controlElement(c.knownButton, c.knownButton)));
        EXPECT_EQ(host->sheets, std::vector<std::string>{c.prompt});
        // With the prompt open the page no longer receives notifications, and the worker is
        // paused, so nothing can move the wizard behind the sheet.
        EXPECT_EQ(NotificationReceiver::globalReceiver().delegate(), nullptr);
        EXPECT_TRUE(w->boolThreadValueForKey(WorkerKey::kPauseThread));

        // Stands for the user's click: the host keeps the sheet's handler, and the test calls it
        // with the button that was hit.
        host->pendingSheet(controlElement("Ok"));
        EXPECT_EQ(advancedTo, std::vector<std::string>{kCancellingPageStateIdentifier});
        EXPECT_TRUE(w->boolThreadValueForKey(c.flag));
        // The pause has to end along with the signal, because a paused worker would not get far
        // enough to notice it.
        EXPECT_FALSE(w->boolThreadValueForKey(WorkerKey::kPauseThread));
        endWorker();
        VazavevAduroroThreadObject::invalidateGlobalObject();
    }
}

TEST_F(SetupWizardStateTest, aDeclinedPromptResumesTheWorkerAndDeliversWhatWasHeld) {
    auto page = addPage<RecordingSetupPage>(kConnectingId);
    userClickedNext();
    enter(page);
    auto w = startWorker(parkUntil(release));
    ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));
    // Entering the page may already have delivered something; from here on the list shows only
    // what this test posts.
    page->handled.clear();

    EXPECT_TRUE(page->handleControlHit(controlElement("BackButton", "Back")));
    EXPECT_EQ(global->valueForBinding("GoingBack"), "true");
    ASSERT_EQ(host->sheets, std::vector<std::string>{kSetupBackPromptFile});
    // Held while the prompt is open; an equal one is held once.
    post("HSCInternetFound");
    post("HSCIsMainstream");
    post("HSCInternetFound");
    EXPECT_TRUE(page->handled.empty());

    host->pendingSheet(controlElement("Cancel"));
    // Three notifications were posted and two arrive: the repeated HSCInternetFound is dropped,
    // and the rest keep the order in which they first came.
    EXPECT_EQ(page->handled, (std::vector<std::string>{"HSCInternetFound", "HSCIsMainstream"}));
    EXPECT_TRUE(advancedTo.empty());
    EXPECT_EQ(NotificationReceiver::globalReceiver().delegate(), page.get());
    // Declining undoes the pause and leaves the back signal unset, so the worker carries on as if
    // nothing had been asked.
    EXPECT_FALSE(w->boolThreadValueForKey(WorkerKey::kPauseThread));
    EXPECT_FALSE(w->boolThreadValueForKey(WorkerKey::kBack));
}

TEST_F(SetupWizardStateTest, backWithoutThePreparedPromptIsLeftToTheWizard) {
    auto page = addPage(kConnectingId);
    page->run(); // never prepared: no prompt armed
    EXPECT_FALSE(page->promptForBack());
    // False tells the caller that the page did not deal with the click. GoingBack is set all the
    // same, for whoever handles it next.
    EXPECT_FALSE(page->handleControlHit(controlElement("BackButton", "Back")));
    EXPECT_EQ(global->valueForBinding("GoingBack"), "true");
    EXPECT_TRUE(host->sheets.empty());
}

TEST_F(SetupWizardStateTest, quittingWhileTheWorkerRunsAsksFirst) {
    auto page = addPage(kConnectingId);
    userClickedNext();
    enter(page);
    auto w = startWorker(parkUntil(release));
    ASSERT_TRUE(pumpUntil([&w] { return w->threadRunning(); }));
    // Quitting counts as a cancel, not as going back, so a mark left by an earlier Back click has
    // to be cleared.
    global->setValueForBinding(std::string("true"), "GoingBack");
    // The answer is no for now: the cancel prompt opens in its place, and the worker is only
    // signalled if the user agrees.
    EXPECT_FALSE(page->applicationShouldTerminate());
    EXPECT_EQ(global->valueForBinding("GoingBack"), "false");
    EXPECT_EQ(host->sheets, std::vector<std::string>{kSetupCancelPromptFile});
    host->pendingSheet(controlElement("Cancel"));
    EXPECT_FALSE(w->boolThreadValueForKey(WorkerKey::kCancel));
}

TEST_F(SetupWizardStateTest, equalNotificationsHeldBetweenPagesAreDeliveredOnceToTheNextPage) {
    auto first = addPage<RecordingSetupPage>(kConnectingId);
    auto next = addPage<RecordingSetupPage>("NextPageStateIdentifier");
    userClickedNext();
    enter(first);
    // After the exit no page is receiving, so the receiver itself holds what is posted until the
    // next page is entered.
    first->exit();
    post("HSCWiFiOn");
    post("HSCWiFiOn");
    post("HSCWiredAdapterFound");
    EXPECT_TRUE(first->handled.empty());
    enter(next);
    // The next page gets them on entry, the two equal ones as a single notification and the others
    // in their order.
    EXPECT_EQ(next->handled, (std::vector<std::string>{"HSCWiFiOn", "HSCWiredAdapterFound"}));
}

TEST_F(SetupWizardStateTest, persistentValuesLiveInTheSession) {
    auto page = addPage(kConnectingId);
    EXPECT_FALSE(page->persistentFlag(kHaveStartedVazavevAduroroThreadKey));
    // The value goes through the session's model, which must list the key; the shipped model does
    // so for its two wizard flags.
    page->setPersistentValue(mac::Value(true), kHaveStartedVazavevAduroroThreadKey);
    EXPECT_TRUE(page->persistentFlag(kHaveStartedVazavevAduroroThreadKey));
    // A key the session's model does not know is refused and logged, not kept.
    page->setPersistentValue(mac::Value(true), "NoSuchKey");
    EXPECT_TRUE(page->persistentValueForKey("NoSuchKey").isNull());
}

// The customer-support link is the page base's: a plain set-up page and every page of the wizard open the sheet
// for the set-up key's model on it.
TEST_F(SetupWizardStateTest, theCustomerSupportLinkOpensItsSheetOnEveryPage) {
    // The plain base page comes first, then one page from each row of the wizard's table, so a
    // page added to the table is tested without a change here.
    std::vector<std::shared_ptr<SetupWizardState>> made = {std::make_shared<SetupWizardState>(kConnectingId, "Page")};
    for (const SetupPage& row : SetupPageTable())
        made.push_back(row.make(row.identifier, row.pane));
    for (const auto& page : made) {
        SCOPED_TRACE(page->stateIdentifier());
        // The pages come straight from their makers, so what the link needs is supplied by hand:
        // bindings for the address, a loader for resources and a host to open the sheet.
        page->setBindings(wizard::Bindings::bindings());
        page->bindings()->setParent(global);
        page->setResourceLoader(HSResourceLoader::resourceLoader());
        page->setHost(host);
        host->sheets.clear();
        EXPECT_TRUE(page->handleControlHit(controlElement("ShowCustomerSupport")));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
        // A missing binding is turned into empty text, so both a missing and an empty address
        // fail.
        EXPECT_FALSE(page->valueForBinding("CustomerSupportUrl").value_or(std::string()).empty());
    }
}

// The link as the wizard's markup has it, on the question pages.
TEST_F(QuestionPageTest, EveryQuestionPageOpensCustomerSupport) {
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage"),
        makePage<PPPOECredentialsPageState>("PPPOECredentialsPage"),
        makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        host->sheets.clear();
        // The link is looked up in the page's loaded markup and not made by hand, so a page whose
        // markup lacks it fails here even though the base class could handle the click.
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

TEST_F(WirelessPages, EveryPageOpensCustomerSupport) {
    // The same check for the pages that need the wireless fixture to be built.
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage"),
        makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage"),
        makePage<UpdateSettingsPageState>("UpdateSettingsPage"),
        makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        // The host is shared by all the pages, so the sheet opened for the previous one has to go
        // first.
        host->sheets.clear();
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

} // namespace
