#include "setup/endtoendgui/SetupOnScreen.h"

#include "setup/endtoendgui/PageAnswers.h"

#include "app/AppTestSupport.h"
#include "app/shell/HSEULAWizard.h"
#include "app/shell/HSWindowPresenter.h"
#include "app/shell/HSWizardShell.h"
#include "mac/Clock.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/UserDefaults.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "macgtk/XTestInput.h"
#include "services/LicenceAgreement.h"
#include "setup/worker/StartupChecks.h"
#include "setup/worker/WorkerNotifications.h"
#include "support/XvfbDisplay.h"
#include "zinq/element/ZinqElement.h"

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
    const RunRecord headless = record(outcome.text == "set up", static_cast<int>(outcome.code));
    // The world as before the run: the root put back, the router fresh from its scenario.
    startAgain();
    // The headless run started its main loop afresh, which let go of the display's driver: without it work
    // queued by other threads (the worker's hand-overs to the main thread) would wait for the loop's next timer.
    display_.reset();
    display_ = std::make_unique<macgtk::GtkDisplaySession>();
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
    if (!robot.waitFor([&] {
            const auto button = robot.find(buttonId);
            return robot.isShown(buttonId) && button && !button->boolPropertyWithName("Disabled");
        })) {
        run_.problem = "\"" + buttonId + "\" never enabled on " + currentPage();
        return false;
    }
    if (!robot.focusByTab(buttonId)) {
        run_.problem = robot.lastProblem();
        return false;
    }
    robot.key(XK_space);
    return true;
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
                    // A user waits: with nothing for the display to do, time moves on to the pages' timers.
                    if (!g_main_context_pending(nullptr))
                        mac::Clock::advance(kIdleStepMs);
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
