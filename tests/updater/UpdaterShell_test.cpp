// The updater's wizard on the shared shell, headless with the update bundle's built markup: the first page
// is the licence prompt unless the agreement was accepted before, and the page base's advanced-settings
// action, which in the updater knows no router, opens nothing and counts no use.

#include "UpdaterWorld.h"
#include "appshell/HSResourceLoader.h"
#include "appshell/HSWizardShell.h"
#include "engine/UsageMetrics.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "updater/wizard/UpdatePages.h"
#include "updater/wizard/UpdateWizardControllerDelegate.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"

namespace updatertest {
namespace {

// Drives the real wizard shell without a display: start() picks the application build, creates the
// shell around an update delegate and loads the main interface, and the tests then read the
// current page, its window elements, the journal and the usage metrics. Work is queued on the main
// loop, so it has to be drained or served before a result is looked at. The build and the resource
// loader are shared by the whole process, which is why the fixture puts them back afterwards.
constexpr std::int32_t kAdvancedSettingsUses = 19;

class UpdaterShellTest : public UpdaterFixture {
protected:
    // The markup is copied into the bundle before the shared loader is reset, so that the loader
    // made next finds the update's own resources.
    void SetUp() override {
        UpdaterFixture::SetUp();
        if (HasFatalFailure())
            return;
        layout_.bundleResources();
        HSResourceLoader::resetSharedLoader();
        ZinqInitialize();
    }
    // The shell goes first and the loop is drained while the Zinq engine is still up; the base
    // fixture comes last because it owns the root.
    void TearDown() override {
        shell.reset();
        mac::MainLoop::main().drain();
        ZinqTerminate();
        SetApplicationBuild(ApplicationBuild::Setup);
        HSResourceLoader::resetSharedLoader();
        UpdaterFixture::TearDown();
    }
    // The build is set before the delegate and the shell exist, so both are created under it. A
    // failed assertion here ends only this helper, so the tests check the page again.
    void start(ApplicationBuild build) {
        SetApplicationBuild(build);
        delegate = std::make_shared<UpdateWizardControllerDelegate>();
        delegate->setResourceLoader(HSResourceLoader::resourceLoader());
        shell = HSWizardShell::create(delegate);
        ASSERT_TRUE(shell);
        shell->loadMainWizardUI();
        mac::MainLoop::main().drain();
    }
    // Null when the current state is not an HSWizardState, so callers assert it before use.
    std::shared_ptr<HSWizardState> page() const {
        return std::dynamic_pointer_cast<HSWizardState>(shell->controller()->currentState());
    }

    std::shared_ptr<UpdateWizardControllerDelegate> delegate;
    std::shared_ptr<HSWizardShell> shell;
};

// Nothing here stores an accepted agreement hash, so the wizard has to begin with the prompt.
TEST_F(UpdaterShellTest, TheWizardStartsOnThePromptWithItsPaneAndButtons) {
    start(ApplicationBuild::Updater);
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->stateIdentifier(), kUpdatePromptStateIdentifier);
    EXPECT_EQ(page()->host(), shell);
    const auto& window = shell->controller()->teskWizard();
    const struct {
        const char* elementId;
        bool collapsed;
    } elements[] = {{"PromptPage", false}, {"ProgressPage", true}, {"NextButton", false}, {"CancelButton", false}};
    for (const auto& row : elements) {
        SCOPED_TRACE(row.elementId);
        const auto element = window->findElementWithId(row.elementId);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->boolPropertyWithName("Collapsed"), row.collapsed);
    }
    // Next waits for the box.
    EXPECT_TRUE(window->findElementWithId("NextButton")->boolPropertyWithName("Disabled"));
    EXPECT_EQ(shell->globalBindings()->valueForBinding("Mode"), std::optional<std::string>("Update"));
}

TEST_F(UpdaterShellTest, TheAdvancedSettingsActionOpensNothingWithoutARouterAndCountsOnlyInTheSetUpBuild) {
    const struct {
        const char* name;
        ApplicationBuild build;
        bool opened;
        bool counted;
    } cases[] = {{"updater", ApplicationBuild::Updater, false, false}, {"set-up", ApplicationBuild::Setup, true, true}};
    // In this order: the set-up build's count is the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the journal is emptied for each row; the metric carries over, which is why the
        // order of the rows matters. If the updater counted a use, its row would read "1" and the
        // set-up row "2", and both would fail.
        mac::Journal::clear();
        start(c.build);
        const auto current = page();
        ASSERT_TRUE(current);
        // Values a set-up run would have left in the session.
        auto& session = shell->sessionData()->sessionDictionary();
        // Both builds get the same password and address, so the updater's row shows that nothing
        // opens even when the session holds a router's values.
        session["HSWizardStateAdminPassword"] = std::string("secret-admin");
        session["HSWizardStateRouterIPAddress"] = std::string("192.168.0.1");
        ASSERT_TRUE(current->handleControlHitWithId("ChangeAdvancedSettings"));
        const auto sheet = current->advancedSettingsWarningSheet();
        ASSERT_TRUE(sheet);
        const auto ok = sheet->rootElement()->findElementWithId("Ok");
        ASSERT_TRUE(ok);
        // The hit goes to the page by its id, not to the sheet; the lookup above only proves that
        // the sheet has such a button.
        ASSERT_TRUE(current->handleControlHitWithId("Ok"));
        // The thread's end closes the sheet.
        ASSERT_TRUE(serveUntil([&] { return !current->advancedSettingsWarningSheet(); }));
        const auto opened = mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind);
        EXPECT_EQ(!opened.empty(), c.opened);
        std::wstring uses;
        // A metric that cannot be read and one with another value both count as false here.
        EXPECT_EQ(GetMetricValueText(kMetricsAppRouterSetup, kAdvancedSettingsUses, &uses) && uses == L"1", c.counted);
        // The next row creates its own shell under another build, so this one is released and its
        // queued work run first.
        shell.reset();
        mac::MainLoop::main().drain();
    }
}

} // namespace
} // namespace updatertest
