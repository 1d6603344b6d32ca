#include "setup/endtoendgui/SetupOnScreen.h"

#include "setup/endtoendgui/PageAnswers.h"

#include "app/details/DetailsSheet.h"
#include "app/pages/DidezezingPageState.h"
#include "app/state/SetupWizardState.h"
#include "appshell/AppTestSupport.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWizardShell.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/Pasteboard.h"
#include "mac/UserDefaults.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowPeer.h"
#include "services/LicenceAgreement.h"
#include "setup/worker/StartupChecks.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerNotifications.h"
#include "setup/worker/WorkerSetupSteps.h"
#include "wizard/controller/WizardController.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

#include <algorithm>
#include <cstdio>

namespace endtoendgui {

namespace {

constexpr const char* kSetupPath = "/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup";
constexpr const char* kStateSuffix = "StateIdentifier";
// The smallest screen the wizard is made for: a window that widens for a page with boxes stays on it.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Virtual time that passes for each idle turn of the display's loop while a page is waited for.
constexpr std::uint64_t kIdleStepMs = 250;

// Pages that move on by themselves: the update check, the connecting page while the worker runs, the
// cancelling page while it puts things back.
bool pageWaitsOnItsOwn(const std::string& page) {
    return page == "HotspotPreemptiveUpdatePage" || page == "DidezezingPage" || page == "CancellingPage";
}

bool pageEndsTheRun(const std::string& page) {
    return page == "SuccessPage" || page == "FailurePage";
}

// The page (state identifier without its suffix) that asks each of the worker's questions.
struct QuestionPage {
    const char* question;
    const char* page;
};
constexpr QuestionPage kQuestionPages[] = {
    {"HSCNoAdaptersFound", "NoAdaptersFoundPage"},
    {"HSCWrongWirelessSSID", "WrongSSIDOrPasswordPage"},
    {"HSCWrongWirelessPassword", "WrongSSIDOrPasswordPage"},
    {"HSCWrongAdminPassword", "WrongAdminPasswordPage"},
    {"HSCUpdateSettings", "UpdateSettingsPage"},
    {"HSCNeedLANCable", "LANCableInstructionsPage"},
    {"HSCNeedWANCable", "WANCableInstructions"},
    {"HSCNeedPPPoECreds", "PPPOECrendentialsPage"},
    {"HSCMultipleHotspotSSIDsFound", "MultipleHotspotSSIDsFoundPage"},
    {"HSCAirportNeedsPower", "PowerOnAirportPage"},
    {"HSCGatewayConflict", "ConflictingGatewaysPage"},
    {"HSCRebootModem", "RebootModemPage"},
    {"HSCEditGeneratedSettings", "EditGeneratedSettingsPage"},
    {"HSCOverwriteInstall", "ChangeInstalledToolAssociationPage"},
};

std::string pageAsking(const std::string& question) {
    for (const auto& entry : kQuestionPages)
        if (question == entry.question)
            return entry.page;
    return {};
}

} // namespace

// A user waits: with nothing for the display to do, virtual time moves on to the pages' timers. On the real
// clock time moves by itself, and asking the loop whether it has work would only cost a poll.
// While a worker thread exists it moves time itself, by its sleeps, as it does headless. Moving time for it
// as well would let its exchanges with the router take virtual time: on a loaded machine a slow answer
// would become minutes and run out the set-up's own time-outs.
void SetupOnScreen::letTimeMoveWhenIdle() const {
    if (mac::Clock::mode() != mac::ClockMode::Virtual || g_main_context_pending(nullptr))
        return;
    if (std::any_of(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->threadExists(); }))
        return;
    mac::Clock::advance(kIdleStepMs);
}

mac::Value SetupOnScreen::world() {
    mac::Value w = EndToEndWorld::world();
    mac::Value host = w["Host"];
    host.set("Screens", mac::Value::array({mac::Value::dictionary(
                            {{"Width", mac::Value(kScreenWidth)}, {"Height", mac::Value(kScreenHeight)}})}));
    w.set("Host", host);
    mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
    tools.set(kGroupsToolPath, "sim/groups/sim-groups");
    w.set("Tools", tools);
    return apptest::withShippedResources(w);
}

void SetupOnScreen::SetUp() {
    EndToEndWorld::SetUp();
    if (HasFatalFailure())
        return;
    if (!macgtk::test::XvfbDisplay::ensure(kScreenWidth, kScreenHeight))
        GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
    mac::UserDefaults::standard().reset();
    ASSERT_TRUE(beginOnDisplay());
    // The connecting page starts each worker run with the real steps; the run is kept to read the error it
    // recorded once it has ended (the worker lets go of its global object then).
    DidezezingPageState::setStepsFactory([this] {
        workers_.push_back(VazavevAduroroThreadObject::globalObject());
        return std::make_shared<WorkerSetupSteps>();
    });
}

void SetupOnScreen::TearDown() {
    // A run that a failed case left going (a question never answered) is stopped first: it would ask before the
    // application quits, and would go on into the next case, its sleeps moving that case's virtual clock.
    for (const auto& worker : workers_)
        if (worker->threadExists()) {
            worker->signalTERM();
            robot.waitFor([&] {
                letTimeMoveWhenIdle();
                return !worker->threadExists();
            });
        }
    endOnDisplay();
    DidezezingPageState::setStepsFactory({});
    workers_.clear();
    EndToEndWorld::TearDown();
}

void SetupOnScreen::attachDisplayAgain() {
    // The headless run started its main loop afresh, which let go of the display's driver: without it work
    // queued by other threads (the worker's hand-overs to the main thread) would wait for the loop's next timer.
    display_.reset();
    display_ = std::make_unique<macgtk::GtkDisplaySession>();
}

RunRecord SetupOnScreen::record(bool setUp, int code) {
    RunRecord out;
    out.setUp = setUp;
    out.code = code;
    for (const auto& entry : router(enginetest::kWirelessRouter).journal())
        out.routerCalls.push_back(entry["Method"].asString() + " " + entry["Outcome"].asString() +
                                  (entry["Password"].asString().empty() ? "" : " with a password"));
    for (const char* path : {endtoend::kInstalledBundle, endtoend::kInstalledSettings,
                             endtoend::kInstalledWindowsProgram, endtoend::kInstalledDocumentation})
        if (exists(path))
            out.files.push_back(std::string(path) + " " + std::to_string(static_cast<int>(mode(path))));
    return out;
}

RunRecord SetupOnScreen::screenRecord() {
    const std::string last = run_.pages.empty() ? std::string() : run_.pages.back();
    RunRecord out = record(last == "SuccessPage", workerErrorCode());
    const bool cancelling = std::find(run_.pages.begin(), run_.pages.end(), "CancellingPage") != run_.pages.end();
    const bool back = !run_.prompts.empty() && run_.prompts.front() == "back";
    // The cancelling page leaves the wizard (Cancel, quit) or goes to the first page (Back) only once the router is
    // put back; a failed restore shows the failure page.
    if (!run_.ended)
        out.outcome = "never ended";
    else if (last == "SuccessPage")
        out.outcome = "set up";
    else if (last == "FailurePage")
        out.outcome = cancelling ? std::string(back ? "back" : "cancelled") + ", restore failed" : "failed";
    else if (cancelling && !(run_.quit && !run_.prompts.empty() && run_.prompts.back() == "quit"))
        out.outcome = back ? "back, restored" : "cancelled, restored";
    else if (run_.quit)
        out.outcome = "quit";
    else
        out.outcome = "ended on " + last;
    if (out.code != 0)
        out.outcome += " " + std::to_string(out.code);
    return out;
}

int SetupOnScreen::workerErrorCode() const {
    if (workers_.empty())
        return 0;
    const auto error = workers_.back()->lastError();
    return error ? static_cast<int>(error->code()) : 0;
}

int SetupOnScreen::shownErrorCode() const {
    const auto controller = wizardController();
    const auto& session = controller ? controller->sessionData() : nullptr;
    if (!session)
        return 0;
    const std::any value = session->valueForSessionDictionaryKey(kFailurePageErrorSessionKey);
    const auto* error = std::any_cast<std::shared_ptr<const VazavevAduroroError>>(&value);
    return error && *error ? static_cast<int>((*error)->code()) : 0;
}

RunRecord SetupOnScreen::playHeadlessFirst(const std::string& scenario, const std::string& routerScenario,
                                           endtoend::Link link, const mac::Value& overrides,
                                           const std::string& keyAttributes, const std::function<void()>& prepare) {
    return playHeadlessFirst(scenario, testsupport::LoadAnswerScript(scenarioFile(scenario)), routerScenario, link,
                             overrides, keyAttributes, prepare);
}

RunRecord SetupOnScreen::playHeadlessFirst(const std::string& scenario, const testsupport::AnswerScript& script,
                                           const std::string& routerScenario, endtoend::Link link,
                                           const mac::Value& overrides, const std::string& keyAttributes,
                                           const std::function<void()>& prepare) {
    useRouter(routerScenario, link, overrides, keyAttributes);
    if (prepare)
        prepare();
    const endtoend::RunOutcome& outcome = play(scenario, script);
    RunRecord headless = record(outcome.text == "set up", static_cast<int>(outcome.code));
    headless.outcome = outcome.text;
    // The world as before the run: the root put back, the router fresh from its scenario.
    startAgain();
    attachDisplayAgain();
    useRouter(routerScenario, link, overrides, keyAttributes);
    if (prepare)
        prepare();
    return headless;
}

std::string SetupOnScreen::currentPage() const {
    const auto controller = wizardController();
    const auto state = controller ? controller->currentState() : nullptr;
    if (!state)
        return {};
    std::string page = state->stateIdentifier();
    if (page.size() > std::string(kStateSuffix).size() && page.ends_with(kStateSuffix))
        page.resize(page.size() - std::string(kStateSuffix).size());
    return page;
}

bool SetupOnScreen::pressByKeyboard(const std::string& buttonId) {
    return pressByKeyboard(robot, buttonId);
}

bool SetupOnScreen::pressByKeyboard(testsupport::GuiRobot& on, const std::string& buttonId) {
    if (!on.waitFor([&] {
            const auto button = on.find(buttonId);
            return on.isShown(buttonId) && button && !button->boolPropertyWithName("Disabled");
        })) {
        run_.problem = "\"" + buttonId + "\" never enabled on " + currentPage();
        return false;
    }
    if (!on.focusByTab(buttonId)) {
        run_.problem = on.lastProblem();
        return false;
    }
    on.key(XK_space);
    return true;
}

std::optional<std::string> SetupOnScreen::copyErrorDetails(const std::string& scenario) {
    if (currentPage() != "FailurePage") {
        run_.problem = "no error details on " + currentPage();
        return std::nullopt;
    }
    std::shared_ptr<ZinqElement> sheetRoot;
    const mac::ObserverToken shown = mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidFinishShowingNotification, [&sheetRoot](const mac::Notification& n) {
            if (const auto* sheet = std::any_cast<wizard::TeskSheet*>(&n.object))
                sheetRoot = (*sheet)->rootElement();
        });
    struct Unobserve {
        mac::ObserverToken token;
        ~Unobserve() { mac::NotificationCenter::defaultCenter().removeObserver(token); }
    } unobserve{shown};
    testsupport::GuiRobot sheet{[&sheetRoot] { return sheetRoot; }, [this] { return sheetCanvas(); }};

    if (!pressByKeyboard("ShowErrorDetails"))
        return std::nullopt;
    // The sheet with the router's rows filled in (its loader has answered), painted.
    if (!robot.waitFor([&] {
            const auto details = DetailsSheet::openSheet();
            macgtk::GtkWindowPeer* peer = frontPeer();
            return details && !details->loading() && sheetRoot && sheet.isShown("CopyDetails") &&
                   !sheet.isShown("LoadingDetails") && peer && peer->sheet() && peer->sheet()->frames() > 0;
        })) {
        run_.problem = "the error details never showed loaded";
        return std::nullopt;
    }
    macgtk::GtkWindowPeer* peer = frontPeer();
    const int framesBefore = peer->sheet()->frames();
    gtk_widget_queue_draw(peer->sheet()->canvas());
    robot.waitFor(
        [&] { return !frontPeer() || !frontPeer()->sheet() || frontPeer()->sheet()->frames() > framesBefore; }, 5000);
    robot.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
    char name[160];
    std::snprintf(name, sizeof name, "e2e-%s-%02zu-%s-details.png", scenario.c_str(), run_.pages.size(),
                  currentPage().c_str());
    robot.screenshot(name);

    mac::Pasteboard::general().declareTypes({}, {});
    if (!pressByKeyboard(sheet, "CopyDetails"))
        return std::nullopt;
    std::optional<std::string> copied;
    if (!robot.waitFor([&] {
            copied = mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString);
            return copied && !copied->empty();
        })) {
        run_.problem = "nothing copied from the error details";
        return std::nullopt;
    }
    if (!pressByKeyboard(sheet, "Cancel"))
        return std::nullopt;
    if (!robot.waitFor([&] { return !DetailsSheet::openSheet() && !sheetCanvas(); })) {
        run_.problem = "the error details stayed after Cancel";
        return std::nullopt;
    }
    return copied;
}

const ScreenRun& SetupOnScreen::playOnScreen(const std::string& scenario) {
    return playOnScreen(scenario, testsupport::LoadAnswerScript(scenarioFile(scenario)));
}

const ScreenRun& SetupOnScreen::playOnScreen(const std::string& scenario, const testsupport::AnswerScript& script) {
    run_ = {};
    // A new process's worker: nothing of an earlier run in this process (a router's password found) carries over.
    VazavevAduroroThreadObject::invalidateGlobalObject();
    StoreEulaHash();
    launch_ = HSApplicationLaunch({kSetupPath}, HSMakeShellWizardController, HSMakeLicenceWindow);
    if (launch_.status || !launch_.delegate) {
        run_.problem = "Setup did not launch";
        return run_;
    }
    PageAnswers values(robot);
    // The worker's questions as they reach the pages: a page asked again stays, and is a new page all the same.
    std::size_t asked = 0, askedWhenShown = 0;
    std::vector<mac::ObserverToken> questionTokens;
    std::vector<std::string> questions = {kHSCNeedDSLSettings};
    for (const auto& entry : kQuestionPages)
        questions.push_back(entry.question);
    for (const auto& question : questions)
        questionTokens.push_back(mac::NotificationCenter::defaultCenter().addObserver(
            question, [&asked](const mac::Notification&) { ++asked; }));
    struct Unobserve {
        std::vector<mac::ObserverToken>& tokens;
        ~Unobserve() {
            for (const auto token : tokens)
                mac::NotificationCenter::defaultCenter().removeObserver(token);
        }
    } unobserve{questionTokens};
    std::size_t nextAnswer = 0;
    bool lastWasBackOrCancel = false;
    std::string shown;
    for (int step = 0; step < 60; ++step) {
        // The next page: another one than the last, shown and painted.
        if (!robot.waitFor(
                [&] {
                    if (mac::Application::shared().hasTerminated())
                        return true;
                    const std::string page = currentPage();
                    if (!page.empty() && (page != shown || asked > askedWhenShown))
                        return true;
                    letTimeMoveWhenIdle();
                    return false;
                },
                60000)) {
            run_.problem = "no page after " + (shown.empty() ? std::string("the launch") : shown);
            break;
        }
        if (mac::Application::shared().hasTerminated()) {
            run_.ended = run_.quit = true;
            break;
        }
        shown = currentPage();
        askedWhenShown = asked;
        // The window draws the new page after the change: a frame after it, then nothing left to draw.
        waitForPainted();
        const auto framesBefore = frontPeer() ? frontPeer()->frames() : 0;
        robot.waitFor([&] { return frontPeer() && frontPeer()->frames() > framesBefore; }, 5000);
        robot.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
        run_.pages.push_back(shown);
        char name[160];
        std::snprintf(name, sizeof name, "e2e-%s-%02zu-%s.png", scenario.c_str(), run_.pages.size(), shown.c_str());
        if (keepPageScreenshots)
            robot.screenshot(name);
        if (pageEndsTheRun(shown)) {
            run_.ended = true;
            break;
        }
        if (pageWaitsOnItsOwn(shown))
            continue;
        // Back or Cancel as the last answer ends the run on the page the wizard goes back to.
        if (nextAnswer == script.answers.size() && lastWasBackOrCancel) {
            run_.ended = true;
            break;
        }
        // A question's page takes the script's next answer with its values typed in (the DSL question's later
        // pages the same one); an instruction page is passed with Next.
        if (whilePageShows)
            whilePageShows(shown);
        // Ended meanwhile (a signal the case sent while the page showed).
        if (mac::Application::shared().hasTerminated()) {
            run_.ended = run_.quit = true;
            break;
        }
        testsupport::PageAction action = testsupport::PageAction::Answer;
        const testsupport::PageAnswer* answer = nullptr;
        if (nextAnswer < script.answers.size() && (pageAsking(script.answers[nextAnswer].question) == shown ||
                                                   pageAsksToo(script.answers[nextAnswer].question, shown)))
            answer = &script.answers[nextAnswer++];
        else if (nextAnswer > 0 && pageGoesOnWithAnswer(script.answers[nextAnswer - 1].question, shown))
            answer = &script.answers[nextAnswer - 1];
        if (answer) {
            action = answer->action;
            if (action == testsupport::PageAction::Answer && !values.enter(*answer, shown)) {
                run_.problem = values.problem();
                break;
            }
        }
        if (action == testsupport::PageAction::Quit) {
            if (!quitByKeyboard(scenario))
                break;
            continue;
        }
        lastWasBackOrCancel = action == testsupport::PageAction::Back || action == testsupport::PageAction::Cancel;
        const char* button = action == testsupport::PageAction::Cancel ? "CancelButton"
                             : action == testsupport::PageAction::Back ? "BackButton"
                                                                       : "NextButton";
        if (action == testsupport::PageAction::Answer
                ? !pressByKeyboard(button)
                : !pressAndConfirm(scenario, action == testsupport::PageAction::Cancel ? "cancel" : "back",
                                   [&] { return pressByKeyboard(button); }))
            break;
    }
    run_.untyped = values.untyped();
    return run_;
}

} // namespace endtoendgui
