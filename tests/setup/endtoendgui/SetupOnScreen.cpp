#include "setup/endtoendgui/SetupOnScreen.h"

#include "app/AppTestSupport.h"
#include "app/details/DetailsSheet.h"
#include "app/pages/ConnectingPages.h"
#include "app/shell/HSEULAWizard.h"
#include "app/shell/HSWindowPresenter.h"
#include "app/shell/HSWizardShell.h"
#include "app/state/SetupWizardState.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/Pasteboard.h"
#include "mac/UserDefaults.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "macgtk/XTestInput.h"
#include "services/LicenceAgreement.h"
#include "setup/worker/StartupChecks.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "setup/worker/WorkerSetupSteps.h"
#include "support/XvfbDisplay.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

#include <algorithm>
#include <cstdio>

namespace endtoendgui {

namespace {

constexpr const char* kSetupPath = "/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup";
constexpr const char* kStateSuffix = "StateIdentifier";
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

// What shownSheet() calls the prompt that asks whether Back or Cancel should go on.
constexpr const char* kPromptSheet = "prompt";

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

mac::Value SetupOnScreen::world() {
    mac::Value w = EndToEndWorld::world();
    mac::Value host = w["Host"];
    host.set("Screens",
             mac::Value::array({mac::Value::dictionary({{"Width", mac::Value(800)}, {"Height", mac::Value(600)}})}));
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
    if (!macgtk::test::XvfbDisplay::ensure())
        GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
    mac::MainLoop::setMainThread();
    mac::MainLoop::main().reset();
    mac::Application::shared().reset();
    mac::UserDefaults::standard().reset();
    HSResourceLoader::resetSharedLoader();
    display_ = std::make_unique<macgtk::GtkDisplaySession>();
    ASSERT_TRUE(display_->attached());
    shelf_ = std::make_unique<macgtk::GtkWindowShelf>();
    HSSetWindowPresenter([this](const std::shared_ptr<mac::Window>& window) { shelf_->present(window); });
    sheetShown_ = mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidFinishShowingNotification, [this](const mac::Notification& notification) {
            if (const auto* sheet = std::any_cast<wizard::TeskSheet*>(&notification.object))
                sheetRoot_ = (*sheet)->rootElement();
        });
    // The connecting page starts each worker run with the real steps; the run is kept to read the error it
    // recorded once it has ended (the worker lets go of its global object then).
    DidezezingPageState::setStepsFactory([this] {
        workers_.push_back(VazavevAduroroThreadObject::globalObject());
        return std::make_shared<WorkerSetupSteps>();
    });
}

void SetupOnScreen::TearDown() {
    auto& application = mac::Application::shared();
    if (launch_.delegate && !application.hasTerminated()) {
        application.terminate();
        robot.waitFor([&] { return application.hasTerminated(); });
    }
    if (launch_.delegate)
        HSApplicationEnd();
    HSSetWindowPresenter(nullptr);
    DidezezingPageState::setStepsFactory({});
    mac::NotificationCenter::defaultCenter().removeObserver(sheetShown_);
    sheetRoot_.reset();
    workers_.clear();
    launch_ = {};
    shelf_.reset();
    application.reset();
    display_.reset();
    HSResourceLoader::resetSharedLoader();
    mac::MainLoop::main().reset();
    EndToEndWorld::TearDown();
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
    // The cancelling page leaves the wizard (Cancel) or goes to the first page (Back) only once the router is
    // put back; a failed restore shows the failure page.
    if (!run_.ended)
        out.outcome = "never ended";
    else if (last == "SuccessPage")
        out.outcome = "set up";
    else if (last == "FailurePage")
        out.outcome = cancelling
                          ? std::string(run_.sheets.empty() || run_.sheets.front() == "SetupCancelPrompt" ? "cancelled"
                                                                                                          : "back") +
                                ", restore failed"
                          : "failed";
    else if (cancelling)
        out.outcome = run_.quit ? "cancelled, restored" : "back, restored";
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
    useRouter(routerScenario, link, overrides, keyAttributes);
    if (prepare)
        prepare();
    const endtoend::RunOutcome& outcome = play(scenario);
    RunRecord headless = record(outcome.text == "set up", static_cast<int>(outcome.code));
    headless.outcome = outcome.text;
    // The world as before the run: the root put back, the router fresh from its scenario.
    startAgain();
    useRouter(routerScenario, link, overrides, keyAttributes);
    if (prepare)
        prepare();
    return headless;
}

std::shared_ptr<wizard::WizardController> SetupOnScreen::wizardController() const {
    const auto shell =
        launch_.delegate ? std::dynamic_pointer_cast<HSWizardShell>(launch_.delegate->wizardController()) : nullptr;
    return shell ? shell->controller() : nullptr;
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

std::shared_ptr<ZinqElement> SetupOnScreen::frontRoot() const {
    if (const auto licence =
            launch_.delegate ? std::dynamic_pointer_cast<HSEULAWizard>(launch_.delegate->eulaWizard()) : nullptr)
        return licence->teskWizard()->rootElement();
    const auto controller = wizardController();
    return controller && controller->teskWizard() ? controller->teskWizard()->rootElement() : nullptr;
}

macgtk::GtkWindowPeer* SetupOnScreen::frontPeer() const {
    const auto root = frontRoot();
    const auto window = root ? root->window() : nullptr;
    return window ? shelf_->peerFor(window.get()) : nullptr;
}

GtkWidget* SetupOnScreen::frontCanvas() const {
    macgtk::GtkWindowPeer* peer = frontPeer();
    return peer ? peer->canvas() : nullptr;
}

bool SetupOnScreen::waitForPainted() {
    return robot.waitFor([&] {
        macgtk::GtkWindowPeer* peer = frontPeer();
        return peer && gtk_widget_get_mapped(peer->canvas()) && peer->frames() > 0;
    });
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

GtkWidget* SetupOnScreen::sheetCanvas() const {
    macgtk::GtkWindowPeer* peer = frontPeer();
    return peer && peer->sheet() ? peer->sheet()->canvas() : nullptr;
}

std::string SetupOnScreen::shownSheet() const {
    macgtk::GtkWindowPeer* peer = frontPeer();
    if (!peer || !peer->sheet() || !sheetRoot_ || peer->sheet()->frames() == 0 ||
        !gtk_widget_get_mapped(peer->sheet()->canvas()))
        return {};
    // The sheets by their buttons: the error details' copy button, a prompt's Ok and Continue.
    if (sheetRobot.find("CopyDetails"))
        return kErrorDetailsMarkup;
    if (sheetRobot.find("Ok") && sheetRobot.find("Continue"))
        return kPromptSheet;
    return sheetRoot_->elementId();
}

void SetupOnScreen::keepScreenshot(const std::string& scenario, const std::string& what) {
    // The window and its sheet drawn again after what happened so far, then nothing left to draw.
    macgtk::GtkWindowPeer* peer = frontPeer();
    if (peer) {
        const int before = peer->frames();
        const int sheetBefore = peer->sheet() ? peer->sheet()->frames() : 0;
        peer->setNeedsDisplay();
        if (peer->sheet())
            gtk_widget_queue_draw(peer->sheet()->canvas());
        robot.waitFor(
            [&] {
                macgtk::GtkWindowPeer* now = frontPeer();
                return now != peer ||
                       (now->frames() > before && (!now->sheet() || now->sheet()->frames() > sheetBefore));
            },
            5000);
        robot.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
    }
    char name[200];
    std::snprintf(name, sizeof name, "e2e-%s-%02zu-%s.png", scenario.c_str(), ++screenshots_, what.c_str());
    robot.screenshot(name);
}

bool SetupOnScreen::answerPrompt(const std::string& scenario, const std::string& shownPage, const std::string& prompt) {
    auto& application = mac::Application::shared();
    std::string sheet;
    if (!robot.waitFor([&] {
            sheet = shownSheet();
            return sheet == kPromptSheet || currentPage() != shownPage || application.hasTerminated();
        })) {
        run_.problem = "neither a prompt nor another page after leaving " + shownPage;
        return false;
    }
    if (sheet != kPromptSheet)
        return true;
    run_.sheets.push_back(prompt);
    keepScreenshot(scenario, prompt);
    if (!pressByKeyboard(sheetRobot, "Ok"))
        return false;
    if (!robot.waitFor([&] { return shownSheet().empty(); })) {
        run_.problem = prompt + " stayed after its Ok";
        return false;
    }
    return true;
}

std::optional<std::string> SetupOnScreen::copyErrorDetails(const std::string& scenario) {
    if (currentPage() != "FailurePage") {
        run_.problem = "no error details on " + currentPage();
        return std::nullopt;
    }
    if (!pressByKeyboard("ShowErrorDetails"))
        return std::nullopt;
    // The sheet with the router's rows filled in (its loader has answered).
    if (!robot.waitFor([&] {
            const auto sheet = DetailsSheet::openSheet();
            return shownSheet() == kErrorDetailsMarkup && sheet && !sheet->loading() &&
                   sheetRobot.isShown("CopyDetails") && !sheetRobot.isShown("LoadingDetails");
        })) {
        run_.problem = "the error details never showed loaded (sheet \"" + shownSheet() + "\")";
        return std::nullopt;
    }
    run_.sheets.push_back(kErrorDetailsMarkup);
    keepScreenshot(scenario, kErrorDetailsMarkup);
    mac::Pasteboard::general().declareTypes({}, {});
    if (!pressByKeyboard(sheetRobot, "CopyDetails"))
        return std::nullopt;
    std::optional<std::string> copied;
    if (!robot.waitFor([&] {
            copied = mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString);
            return copied && !copied->empty();
        })) {
        run_.problem = "nothing copied from the error details";
        return std::nullopt;
    }
    if (!pressByKeyboard(sheetRobot, "Cancel"))
        return std::nullopt;
    if (!robot.waitFor([&] { return !DetailsSheet::openSheet() && shownSheet().empty(); })) {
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
    screenshots_ = 0;
    workers_.clear();
    // The display's hold on the main loop afresh: a headless run before this one started from a reset loop, which
    // let go of the display's driver. Without it what the worker asks of the main thread waits for a timer of the
    // loop to come due, and the virtual clock, which no longer sees the loop's work, leaps to the next sleeper's
    // deadline (days on).
    display_.reset();
    display_ = std::make_unique<macgtk::GtkDisplaySession>();
    if (!display_->attached()) {
        run_.problem = "no display";
        return run_;
    }
    StoreEulaHash();
    launch_ = HSApplicationLaunch({kSetupPath}, HSMakeShellWizardController, HSMakeLicenceWindow);
    if (launch_.status || !launch_.delegate) {
        run_.problem = "Setup did not launch";
        return run_;
    }
    auto& application = mac::Application::shared();
    std::size_t nextAnswer = 0;
    bool lastWasBackOrCancel = false;
    std::string shown;
    for (int step = 0; step < 60; ++step) {
        // The next page: another one than the last, shown and painted (or the application gone after a Cancel).
        if (!robot.waitFor(
                [&] {
                    if (application.hasTerminated())
                        return true;
                    const std::string page = currentPage();
                    if (!page.empty() && page != shown)
                        return true;
                    // A user waits: with nothing for the display to do, time moves on to the pages' timers.
                    if (!g_main_context_pending(nullptr))
                        mac::Clock::advance(kIdleStepMs);
                    return false;
                },
                60000)) {
            run_.problem = "no page after " + (shown.empty() ? std::string("the launch") : shown);
            break;
        }
        if (application.hasTerminated()) {
            // Cancel ends the wizard once the router is put back, and the application quits.
            run_.ended = run_.quit = lastWasBackOrCancel && nextAnswer == script.answers.size();
            if (!run_.ended)
                run_.problem = "the application quit after " + shown;
            break;
        }
        shown = currentPage();
        // The window draws the new page after the change: a frame after it, then nothing left to draw.
        waitForPainted();
        const auto framesBefore = frontPeer() ? frontPeer()->frames() : 0;
        robot.waitFor([&] { return frontPeer() && frontPeer()->frames() > framesBefore; }, 5000);
        robot.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
        run_.pages.push_back(shown);
        keepScreenshot(scenario, shown);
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
        // A question's page takes the script's next answer; an instruction page is passed with Next.
        testsupport::PageAction action = testsupport::PageAction::Answer;
        if (nextAnswer < script.answers.size() && pageAsking(script.answers[nextAnswer].question) == shown)
            action = script.answers[nextAnswer++].action;
        lastWasBackOrCancel = action == testsupport::PageAction::Back || action == testsupport::PageAction::Cancel;
        const char* button = action == testsupport::PageAction::Cancel ? "CancelButton"
                             : action == testsupport::PageAction::Back ? "BackButton"
                                                                       : "NextButton";
        if (!pressByKeyboard(button))
            break;
        if (lastWasBackOrCancel &&
            !answerPrompt(scenario, shown,
                          action == testsupport::PageAction::Back ? "SetupBackPrompt" : "SetupCancelPrompt"))
            break;
    }
    return run_;
}

} // namespace endtoendgui
