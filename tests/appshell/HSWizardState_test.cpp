// The application's page base: explicit jumps, the Next button's guard, copying the administrator
// password, the user guide and the quit confirmation.

#include "appshell/AppTestSupport.h"

#include "appshell/HSWizardState.h"
#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/Pasteboard.h"
#include "platform/setup/HSSettings.h"
#include "services/RedirectURLs.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/navigation/WizardNotifications.h"

namespace {

// Runs a page without a real wizard window. The recording host answers the page's questions from
// plain flags and notes the sheets, warnings and alerts it is asked for, so a test sets the flags,
// acts on the page and reads the notes. The page's bindings have the global ones as parent, which
// is where a value is looked up when the page has none. Advances come back as notifications, which
// the fixture counts once the main loop has been drained.
class RecordingHost : public HSWizardHost {
public:
    wizard::WizardSessionData* sessionData() override { return nullptr; }
    // Any name other than "Visible" is answered with the disabled flag.
    bool actionButtonProperty(const std::string& name) override { return name == "Visible" ? visible : disabled; }
    std::shared_ptr<wizard::EasyTeskSheet>
    runEasyTeskSheet(const std::string& file, HSWizardState&,
                     std::function<void(const std::shared_ptr<ZinqElement>&)>) override {
        // Only the file name is kept. No sheet is made and the callback is not run, so a test sees
        // the request but no effects of a loaded sheet.
        sheets.push_back(file);
        return nullptr;
    }
    std::shared_ptr<wizard::TeskSheet> makeAdvancedSettingsWarningSheet() override {
        ++warnings;
        return nullptr;
    }
    bool runConfirmationAlert(const std::string& title, const std::string& message, const std::string& first,
                              const std::string& second) override {
        // The four texts are joined with bars so that one comparison covers the whole alert and
        // the order of its buttons.
        alerts.push_back(title + "|" + message + "|" + first + "|" + second);
        return answer;
    }

    // By default the button is shown and enabled, and a confirmation is declined.
    bool visible = true, disabled = false, answer = false;
    int warnings = 0;
    std::vector<std::string> sheets, alerts;
};

// A page that cannot quit at once and supplies the title and message of the question, but not the
// button titles.
class CarefulPage : public HSWizardState {
public:
    using HSWizardState::HSWizardState;
    bool canQuitGracefully() override { return false; }
    std::optional<std::pair<std::string, std::string>> cancelConfirmationTitleAndMessage() override {
        return std::make_pair(std::string("Quit?"), std::string("The set-up is not finished."));
    }
};

class HSWizardStateTest : public apptest::AppTest {
protected:
    HSWizardStateTest() {
        // The password is set on the parent only, so the page can find it only by falling back.
        global->setValueForBinding(std::string("global-secret"), "AdminPassword");
        page->setBindings(wizard::Bindings::bindings());
        page->bindings()->setParent(global);
        page->setResourceLoader(HSResourceLoader::resourceLoader());
        page->setHost(host);
        advances = mac::NotificationCenter::defaultCenter().addObserver(wizard::kWizardShouldAdvanceNotification,
                                                                        [this](const auto&) { ++advanceCount; });
    }
    // The observer captures this fixture, while the notification centre is shared by the process.
    // Left registered, it would write to a destroyed object at the next advance.
    ~HSWizardStateTest() override { mac::NotificationCenter::defaultCenter().removeObserver(advances); }

    std::shared_ptr<wizard::Bindings> global = wizard::Bindings::bindings();
    std::shared_ptr<HSWizardState> page = std::make_shared<HSWizardState>("PageIdentifier", "Page");
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    mac::ObserverToken advances{};
    int advanceCount = 0;
};

TEST_F(HSWizardStateTest, nextButtonGuardsTheManualAdvance) {
    struct Case {
        bool visible, disabled;
        int advances;
    };
    const Case cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 0}, {false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << c.disabled);
        // One fixture serves all rows, so the count starts again for each.
        advanceCount = 0;
        host->visible = c.visible;
        host->disabled = c.disabled;
        page->manualAdvanceState();
        // The loop is drained before counting so that an advance still waiting there is not
        // missed, which matters most in the rows that expect none.
        mac::MainLoop::main().drain();
        EXPECT_EQ(advanceCount, c.advances);
    }
}

TEST_F(HSWizardStateTest, explicitJumpsSetTheNextPage) {
    EXPECT_EQ(page->nextStateIdentifier(), std::nullopt);
    page->autoAdvanceToState(std::string("OtherPageIdentifier"));
    EXPECT_EQ(page->nextStateIdentifier(), "OtherPageIdentifier");
    // None leaves the page's own answer, which ends the wizard for a page that names none.
    page->autoAdvanceToState(std::nullopt);
    EXPECT_EQ(page->nextStateIdentifier(), std::nullopt);
    mac::MainLoop::main().drain();
    // Both jumps count, so a jump to no page still asks the wizard to advance.
    EXPECT_EQ(advanceCount, 2);
}

TEST_F(HSWizardStateTest, copyPasswordFallsBackToTheGlobalBinding) {
    EXPECT_TRUE(page->handleControlHitWithId("CopyPassword"));
    EXPECT_EQ(mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString), "global-secret");
    // A value on the page hides the parent's value of the same name.
    page->setValueForBinding(std::string("page-secret"), "AdminPassword");
    page->handleControlHitWithId("CopyPassword");
    EXPECT_EQ(mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString), "page-secret");
}

TEST_F(HSWizardStateTest, aBindingWithNoValueLeavesThePasteboard) {
    page->copyBindingToPasteBoard("AdminPassword");
    // The first copy puts the global password on the pasteboard. This one finds no value on the
    // page or its parent and must leave that text there, not clear it.
    page->copyBindingToPasteBoard("NoSuchBinding");
    EXPECT_EQ(mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString), "global-secret");
}

TEST_F(HSWizardStateTest, userGuideBesideTheBundle) {
    EXPECT_FALSE(page->userGuideExists());
    EXPECT_FALSE(page->handleControlHitWithId("OpenUserGuide"));
    const std::string bundle = mac::Bundle::main()->bundlePath();
    // The guide belongs in a Documentation folder next to the bundle, so the bundle's own name is
    // cut off at the last slash.
    root_.writeFile(bundle.substr(0, bundle.find_last_of('/')) + "/Documentation/User Guide.pdf", "%PDF-1.4");
    EXPECT_TRUE(page->userGuideExists());
    EXPECT_TRUE(page->handleControlHitWithId("OpenUserGuide"));
    // Two hits but one entry: the first hit, made before the file existed, opened nothing.
    EXPECT_EQ(mac::Journal::entries("WorkspaceOpenFile").size(), 1u);
}

TEST_F(HSWizardStateTest, advancedSettingsAndUnknownIds) {
    // The hit counts as handled although the host returned no sheet.
    EXPECT_TRUE(page->handleControlHitWithId("ChangeAdvancedSettings"));
    EXPECT_EQ(host->warnings, 1);
    // False tells the caller that the page did not handle the control.
    EXPECT_FALSE(page->handleControlHitWithId("SomethingElse"));
    EXPECT_EQ(page->valueForSetting("EulaFile"), "EULA.RTF");
}

TEST_F(HSWizardStateTest, theCustomerSupportSheetShowsTheSupportSiteOfTheSettingsModel) {
    HSSettings settings;
    settings.setModelName("R1");
    page->showCustomerSupportSheet(settings, {});
    EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    EXPECT_EQ(page->valueForBinding("CustomerSupportUrl"), GetSupportURL(std::string("R1")));
    // The address without a model is different, so the check above cannot pass when the model name
    // is lost on the way.
    EXPECT_NE(page->valueForBinding("CustomerSupportUrl"), GetSupportURL(std::nullopt));
}

TEST_F(HSWizardStateTest, quitIsConfirmedOnlyByAPageThatCannotQuitGracefully) {
    // The plain page agrees without asking, which is why only two alerts are counted at the end
    // and not three.
    EXPECT_TRUE(page->applicationShouldTerminate());
    auto careful = std::make_shared<CarefulPage>("CarefulIdentifier");
    careful->setResourceLoader(HSResourceLoader::resourceLoader());
    careful->setHost(host);
    EXPECT_FALSE(careful->applicationShouldTerminate());
    // The host's answer becomes the page's: false kept the application running, true lets it quit.
    host->answer = true;
    EXPECT_TRUE(careful->applicationShouldTerminate());
    // This stops the test if no alert was recorded, since front() must not be called on an empty
    // vector.
    ASSERT_EQ(host->alerts.size(), 2u);
    EXPECT_EQ(host->alerts.front(), "Quit?|The set-up is not finished.|OK|Cancel");
}

} // namespace
