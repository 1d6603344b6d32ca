// The set-up wizard on the framework, headless with the shipped markup: the pages get the shell as their host,
// the wizard starts on the update page, the page base's advanced-settings warning opens as a sheet over the
// wizard and a Cancel in it closes and releases it, and the quit answer comes from the current page.

#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupWizardControllerDelegate.h"
#include "appshell/HSWizardShell.h"
#include "engine/UsageMetrics.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Window.h"
#include "platform/setup/HSSettings.h"
#include "services/HSMetrics.h"
#include "services/RedirectURLs.h"
#include "support/ServeMainLoop.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

// Each test builds the wizard shell from a delegate, loads the wizard's interface and drains the
// main loop, then acts on the current page or on a sheet the page opened. Results are read back
// from the layers a user's action would reach: element properties, bindings, the window's attached
// sheet, notifications and the platform journal. The framework has to be initialised before the
// shell is made and terminated only after the shell is gone, which the fixture takes care of. The
// button test is table driven and puts the page's bindings back to one baseline before each case.
class HSWizardShellTest : public apptest::AppTest {
protected:
    void SetUp() override {
        ZinqInitialize();
        delegate = std::make_shared<SetupWizardControllerDelegate>();
        delegate->setResourceLoader(HSResourceLoader::resourceLoader());
        shell = HSWizardShell::create(delegate);
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with an empty shell; resetting a null pointer does nothing.
        ASSERT_TRUE(shell);
    }
    void TearDown() override {
        // The shell goes first, then the drain runs what is still queued on the main loop, while
        // the framework is still initialised.
        shell.reset();
        mac::MainLoop::main().drain();
        ZinqTerminate();
    }
    std::shared_ptr<HSWizardState> page() const {
        // The cast gives null both when there is no current state and when the state is of another
        // type, so the tests assert the result before using it.
        return std::dynamic_pointer_cast<HSWizardState>(shell->controller()->currentState());
    }

    std::shared_ptr<SetupWizardControllerDelegate> delegate;
    std::shared_ptr<HSWizardShell> shell;
};

TEST_F(HSWizardShellTest, startsOnTheUpdatePageWithEveryPageHostedByTheShell) {
    shell->loadMainWizardUI();
    mac::MainLoop::main().drain();
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->stateIdentifier(), "HotspotPreemptiveUpdatePageStateIdentifier");
    EXPECT_EQ(page()->host(), shell);
    const auto pane = shell->controller()->teskWizard()->findElementWithId("HotspotPreemptiveUpdatePage");
    ASSERT_TRUE(pane);
    EXPECT_FALSE(pane->boolPropertyWithName("Collapsed"));
    EXPECT_TRUE(shell->actionButtonProperty("Visible"));
    // The update page holds a quit while it is current (its check may be downloading).
    EXPECT_EQ(shell->applicationShouldTerminate(), mac::TerminateReply::Cancel);
    EXPECT_TRUE(shell->sessionData());
    // With a start position of 0, rfind can match only at the front, so 0 means the title begins
    // with this text. An unset title becomes the empty string, gives npos and fails.
    EXPECT_EQ(shell->globalBindings()->valueForBinding("Title").value_or("").rfind("Tarvolk Rurarud", 0), 0u);
}

TEST_F(HSWizardShellTest, theAdvancedSettingsWarningClosesOnCancelAndIsLetGo) {
    shell->loadMainWizardUI();
    mac::MainLoop::main().drain();
    const auto current = page();
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->handleControlHitWithId("ChangeAdvancedSettings"));
    auto sheet = current->advancedSettingsWarningSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->rootElement()->valueForBinding("Working"), "false");
    EXPECT_EQ(shell->controller()->window()->attachedSheet(), sheet->window());
    // A second request while it is open opens no other.
    EXPECT_TRUE(current->handleControlHitWithId("ChangeAdvancedSettings"));
    EXPECT_EQ(current->advancedSettingsWarningSheet(), sheet);

    // The weak pointer watches the sheet's lifetime without prolonging it; the test's own strong
    // pointer has to be reset below before expiry can mean anything.
    const std::weak_ptr<wizard::TeskSheet> released = sheet;
    const auto cancel = sheet->rootElement()->findElementWithId("Cancel");
    ASSERT_TRUE(cancel);
    // Cancel is sent through the sheet, not the page, whose own handler turns the same id down at
    // the end of this test.
    sheet->controlHit(cancel);
    sheet.reset();
    EXPECT_FALSE(current->advancedSettingsWarningSheet());
    EXPECT_FALSE(shell->controller()->window()->attachedSheet());
    mac::MainLoop::main().drain();
    // The button element is still held by the local variable here, so this also requires that an
    // element does not keep its sheet alive.
    EXPECT_TRUE(released.expired());
    // The page no longer listens: another sheet's close changes nothing.
    EXPECT_FALSE(current->handleControlHitWithId("Cancel"));
}

TEST_F(HSWizardShellTest, okInTheAdvancedSettingsWarningOpensTheRoutersPageThenClosesTheSheet) {
    shell->loadMainWizardUI();
    mac::MainLoop::main().drain();
    const auto current = page();
    ASSERT_TRUE(current);
    shell->sessionData()->sessionDictionary()["HSWizardStateRouterIPAddress"] = std::string("192.168.0.1");
    // The product's folder, where the usage counts are kept, exists once the product is set up.
    std::filesystem::create_directories(root_.host(HSMetrics::metricsFilePath()).parent_path());
    ASSERT_TRUE(current->handleControlHitWithId("ChangeAdvancedSettings"));
    const auto sheet = current->advancedSettingsWarningSheet();
    ASSERT_TRUE(sheet);
    std::vector<std::string> closes;
    // The observer is registered under the fixture's address, the key by which it is removed at
    // the end of the test.
    mac::NotificationCenter::defaultCenter().addObserver(
        wizard::kTeskSheetDidCloseWithKnownButtonNotification,
        [&](const mac::Notification& note) {
            closes.push_back(std::any_cast<std::string>(note.userInfo.at(wizard::kTeskSheetKnownButtonKey)));
        },
        this);
    // The sheet's Ok is the page's: it carries no known button.
    EXPECT_TRUE(current->handleControlHitWithId("Ok"));
    // Working is already true before the main loop is served again, so the sheet shows as busy
    // from the moment Ok is handled.
    EXPECT_EQ(sheet->rootElement()->valueForBinding("Working"), "true");
    // The wait ends when the page lets go of its sheet. The local pointer keeps the sheet alive,
    // so its binding can still be read afterwards.
    ASSERT_TRUE(testsupport::serveMainLoopUntil([&] { return !current->advancedSettingsWarningSheet(); },
                                                std::chrono::seconds(60)));
    // If the root element is already gone the left side is nullopt, which differs from "false", so
    // the check fails instead of dereferencing null.
    EXPECT_EQ(sheet->rootElement() ? sheet->rootElement()->valueForBinding("Working") : std::nullopt,
              std::optional<std::string>("false"));
    EXPECT_EQ(closes, std::vector<std::string>{"Ok"});
    std::wstring uses;
    EXPECT_TRUE(GetMetricValueText(kMetricsAppRouterSetup, 19, &uses));
    EXPECT_EQ(uses, L"1");
    // Without a password the page opens without the router's exemption.
    const auto opened = mac::Journal::entries("WorkspaceOpenURL");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front()["URL"].asString(), "http://192.168.0.1/");
    // The handler captures the local vector by reference, so it must be removed before that vector
    // goes out of scope.
    mac::NotificationCenter::defaultCenter().removeObservers(this);
}

TEST_F(HSWizardShellTest, theCustomerSupportSheetShowsTheModelsSupportSiteAndClosesOnItsButton) {
    shell->loadMainWizardUI();
    mac::MainLoop::main().drain();
    const auto current = page();
    ASSERT_TRUE(current);
    HSSettings settings;
    settings.setModelName("R1");
    // Three outcomes stay distinct: an empty string means the callback never ran, "(none)" that it
    // ran without a button, and otherwise it holds the button's id.
    std::string closedBy;
    const auto sheet = current->showCustomerSupportSheet(settings, [&](const std::shared_ptr<ZinqElement>& button) {
        closedBy = button ? button->elementId() : "(none)";
    });
    ASSERT_TRUE(sheet);
    const auto window = shell->controller()->window();
    EXPECT_TRUE(window->attachedSheet());
    const auto root = sheet->sheet()->rootElement();
    // The expected address is looked up for the same model name, so the test checks the link from
    // settings to sheet and not one fixed address.
    EXPECT_EQ(root->findElementWithId("CustomerSupportAddress")->text(), GetSupportURL(std::string("R1")));
    EXPECT_FALSE(root->findElementWithId("CustomerSupportPhone")->text().empty());
    sheet->controlHit(root->findElementWithId("CloseCustomerSupport"));
    // Nothing drains the main loop after the hit, so both the callback and the detaching of the
    // sheet must happen within controlHit.
    EXPECT_EQ(closedBy, "CloseCustomerSupport");
    EXPECT_FALSE(window->attachedSheet());
}

// What the three buttons show, as the markup's binding expressions read the page's bindings.
struct WizardButtonsShown {
    // The order matters: the helper's return statement and each case's expected values fill these
    // by position.
    bool nextShown, nextEnabled, backShown, backEnabled, cancelEnabled;
};

WizardButtonsShown wizardButtonsShown(wizard::TeskWizard& window) {
    const auto shown = [](const std::shared_ptr<ZinqElement>& button) {
        // A button must be both visible and not collapsed to count as shown, and a missing button
        // counts as neither shown nor enabled.
        return button && button->boolPropertyWithName("Visible") && !button->boolPropertyWithName("Collapsed");
    };
    const auto enabled = [](const std::shared_ptr<ZinqElement>& button) {
        // Enabled is judged apart from shown, so a collapsed Back button can still report enabled,
        // as the last case expects.
        return button && !button->boolPropertyWithName("Disabled");
    };
    const auto next = window.actionButton();
    const auto back = window.backButton();
    const auto cancel = window.findElementWithId("CancelButton");
    return {shown(next), enabled(next), shown(back), enabled(back), enabled(cancel)};
}

TEST_F(HSWizardShellTest, theButtonsFollowThePagesButtonBindings) {
    shell->loadMainWizardUI();
    mac::MainLoop::main().drain();
    const auto current = page();
    ASSERT_TRUE(current);
    wizard::TeskWizard& window = *shell->controller()->teskWizard();
    // The update page, as it starts: no way forward or back while it checks (the buttons show: the instructions
    // page, configured with the others, shows them for the whole wizard).
    WizardButtonsShown buttons = wizardButtonsShown(window);
    EXPECT_TRUE(buttons.nextShown);
    EXPECT_FALSE(buttons.nextEnabled);
    EXPECT_FALSE(buttons.backEnabled);

    struct Case {
        const char* what;
        // Only the bindings that depart from the baseline are listed; the loop below clears the
        // others, apart from Cancel, which it enables.
        std::vector<std::pair<const char*, const char*>> bindings;
        WizardButtonsShown expected;
    };
    // For example, "Next hidden on its own" sets NextButtonVisible to false, so Next disappears
    // while Back stays shown. NextButtonEnabled is not listed there, and an unset value reads as
    // disabled, which gives {false, false, true, true, true}.
    const Case cases[] = {
        {"a question page with a valid answer",
         {{"BackNextButtonsVisible", "true"}, {"NextButtonEnabled", "true"}, {"BackButtonEnabled", "true"}},
         {true, true, true, true, true}},
        {"a question page whose value is invalid",
         {{"BackNextButtonsVisible", "true"}, {"NextButtonEnabled", "false"}, {"BackButtonEnabled", "true"}},
         {true, false, true, true, true}},
        {"the connecting page: Cancel only",
         {{"BackNextButtonsVisible", "false"}, {"NextButtonEnabled", "false"}, {"BackButtonEnabled", "false"}},
         {false, false, false, false, true}},
        {"the installation started: nothing to cancel",
         {{"BackNextButtonsVisible", "true"}, {"BackButtonEnabled", "false"}, {"CancelButtonEnabled", "false"}},
         {true, false, true, false, false}},
        {"Next hidden on its own",
         {{"BackNextButtonsVisible", "true"}, {"NextButtonVisible", "false"}, {"BackButtonEnabled", "true"}},
         {false, false, true, true, true}},
        {"Back collapsed on its own",
         {{"BackNextButtonsVisible", "true"},
          {"BackButtonCollapsed", "true"},
          {"BackButtonEnabled", "true"},
          {"NextButtonEnabled", "true"}},
         {true, true, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this clearing a case would inherit from the one before: NextButtonVisible=false
        // would still hide Next in the "Back collapsed" case, which expects it shown.
        for (const char* name : {"BackNextButtonsVisible", "NextButtonEnabled", "BackButtonEnabled",
                                 "CancelButtonEnabled", "NextButtonVisible", "BackButtonCollapsed"})
            current->setValueForBinding(std::nullopt, name);
        // This default has to come before the case's own bindings, so that the installation case
        // can override it with false.
        current->setValueForBinding(std::string("true"), "CancelButtonEnabled");
        for (const auto& [name, value] : c.bindings)
            current->setValueForBinding(std::string(value), name);
        // The elements are read straight after the bindings are set, so a change must reach the
        // buttons without a turn of the main loop.
        buttons = wizardButtonsShown(window);
        EXPECT_EQ(buttons.nextShown, c.expected.nextShown);
        EXPECT_EQ(buttons.nextEnabled, c.expected.nextEnabled);
        EXPECT_EQ(buttons.backShown, c.expected.backShown);
        EXPECT_EQ(buttons.backEnabled, c.expected.backEnabled);
        EXPECT_EQ(buttons.cancelEnabled, c.expected.cancelEnabled);
    }
}

} // namespace
