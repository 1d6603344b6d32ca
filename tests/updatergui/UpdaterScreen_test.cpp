// The Updater on a display, started from the update unpacked into the product's Update folder and driven as
// a user drives it (XTest clicks only): the licence prompt waits for its box (ticked by a click on the box or on
// its label), Next installs with the progress page shown, the installed tool is launched and the updater quits;
// an agreement accepted before passes the prompt over; a copy that fails shows the failure, launches nothing and
// ends with status 1 when closed; in Hebrew the window is mirrored. Screenshots of every state are kept.

#include "updater/UpdaterWorld.h"

#include "appshell/HSWizardShell.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/View.h"
#include "macgtk/GtkWindowPeer.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "support/ShellDisplay.h"
#include "updater/shell/UpdaterAppDelegate.h"
#include "updater/wizard/UpdatePages.h"
#include "wizard/controller/WizardController.h"
#include "zinq/element/ZinqElement.h"

namespace updatertest {
namespace {

const std::string kUpdaterProgram = kUpdateBundle + "/Contents/MacOS/Updater";

class UpdaterScreenTest : public UpdaterFixture, protected testsupport::ApplicationOnDisplay {
protected:
    // The Mac's screen is the private display's (800 by 600), so the centred window is wholly on it.
    UpdaterScreenTest() : UpdaterFixture(world()) {}
    static mac::Value world() { return updatertest::withOneScreen(testsupport::TempRoot::smallWorld(), 800, 600); }
    void SetUp() override {
        UpdaterFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        layout_.bundleResources();
        ApplyUpdaterBuild();
        ASSERT_TRUE(beginOnDisplay());
    }
    void TearDown() override {
        endOnDisplay();
        SetApplicationBuild(ApplicationBuild::Setup);
        SetUpdaterWizardAttended(true);
        UpdaterFixture::TearDown();
    }
    static void TearDownTestSuite() { simhelper::SharedHelper::end(); }

    bool launch() {
        mac::Journal::clear();
        launch_ = UpdaterApplicationLaunch({kUpdaterProgram}, HSMakeShellWizardController, true);
        return !launch_.status && launch_.delegate;
    }
    std::string currentPage() const {
        const auto controller = wizardController();
        const auto state = controller ? controller->currentState() : nullptr;
        return state ? state->stateIdentifier() : std::string();
    }
    // A check box is ticked by a click on its box, on the right when the window is mirrored.
    bool clickBox(const std::string& elementId, bool rightToLeft = false) {
        if (!robot.waitForShown(elementId))
            return false;
        const GdkRectangle frame = *robot.frameOnCanvas(elementId);
        const int x = rightToLeft ? frame.x + frame.width - frame.height / 2 : frame.x + frame.height / 2;
        macgtk::test::clickAt(frontCanvas(), x, frame.y + frame.height / 2);
        return true;
    }
    // A click in the middle of a check box's label (its child), the part of it beside the box.
    bool clickLabel(const std::string& elementId) {
        if (!robot.waitForShown(elementId))
            return false;
        const auto box = robot.find(elementId);
        const auto label = box && box->childCount() > 0 ? box->childAtIndex(0) : nullptr;
        const auto view = label ? label->view() : nullptr;
        GtkWidget* const shown = frontCanvas();
        if (!view || !shown)
            return false;
        const mac::Rect frame = view->frameInWindow();
        const int y = gtk_widget_get_allocated_height(shown) - static_cast<int>(frame.minY() + frame.size.height / 2);
        macgtk::test::clickAt(shown, static_cast<int>(frame.minX() + frame.size.width / 2), y);
        return true;
    }
    // The screen keeps up with the model: the window's latest state painted before a screenshot.
    bool screenshotSettled(const std::string& name) {
        macgtk::GtkWindowPeer* peer = frontPeer();
        if (!peer)
            return false;
        const int before = peer->frames();
        gtk_widget_queue_draw(peer->canvas());
        robot.waitFor([&] { return peer->frames() > before; });
        robot.waitFor([] { return !g_main_context_pending(nullptr); });
        return robot.screenshot(name).has_value();
    }
    bool nextEnabled() const {
        const auto next = robot.find("NextButton");
        return next && !next->boolPropertyWithName("Disabled");
    }
    bool terminated() const { return mac::Application::shared().hasTerminated(); }
    std::string text(const std::string& elementId) const {
        const auto element = robot.find(elementId);
        return element ? element->text() : std::string();
    }
    // The updater's log holds no password of the settings it merged.
    void expectNoSecretInTheLog() const {
        for (const char* secret : {"installed-admin", "AdminPassword="})
            EXPECT_FALSE(log_->contains(secret)) << secret;
    }
};

TEST_F(UpdaterScreenTest, thePromptWaitsForTheBoxThenInstallsWithItsProgressPageLaunchesTheToolAndQuits) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_EQ(currentPage(), kUpdatePromptStateIdentifier);
    EXPECT_FALSE(nextEnabled());
    EXPECT_FALSE(robot.isShown("CancelButton") && robot.isShown("ProgressPage"));
    EXPECT_TRUE(screenshotSettled("updater-prompt-english.png"));

    // The whole agreement in a sheet over the prompt, closed by its default button.
    const auto window = frontRoot()->window();
    ASSERT_TRUE(robot.click("ViewEula")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return window->attachedSheet() != nullptr; }));
    EXPECT_TRUE(screenshotSettled("updater-prompt-agreement-sheet.png"));
    robot.key(XK_Return);
    ASSERT_TRUE(robot.waitFor([&] { return window->attachedSheet() == nullptr; }));

    // Ticked and cleared: Next follows the box.
    ASSERT_TRUE(clickBox("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return nextEnabled(); }));
    ASSERT_TRUE(clickBox("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return !nextEnabled(); }));
    EXPECT_FALSE(IsEulaHashCurrent());
    ASSERT_TRUE(clickBox("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return nextEnabled(); }));
    EXPECT_TRUE(screenshotSettled("updater-prompt-accepted.png"));

    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    // The progress page, with neither button, while the installer works.
    ASSERT_TRUE(robot.waitFor([&] { return currentPage() == kUpdateProgressStateIdentifier || terminated(); }));
    EXPECT_EQ(currentPage(), kUpdateProgressStateIdentifier);
    if (!terminated() && robot.waitForShown("ProgressPage", 5000) && waitForPainted()) {
        EXPECT_FALSE(robot.isShown("NextButton"));
        EXPECT_FALSE(robot.isShown("CancelButton"));
        EXPECT_TRUE(screenshotSettled("updater-progress-english.png"));
    }
    ASSERT_TRUE(robot.waitFor([&] { return terminated(); }));
    EXPECT_EQ(HSApplicationEnd(), 0);
    launch_ = {};

    EXPECT_TRUE(IsEulaHashCurrent());
    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    EXPECT_TRUE(log_->contains("Copied file from " + kUpdateBundle + " to " + kProductBundle));
    expectNoSecretInTheLog();
}

TEST_F(UpdaterScreenTest, aClickOnTheAgreementsLabelTicksAndClearsItsBox) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_FALSE(nextEnabled());
    ASSERT_TRUE(clickLabel("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return nextEnabled(); }));
    EXPECT_TRUE(robot.find("AcceptedEula")->boolPropertyWithName("Checked"));
    EXPECT_TRUE(screenshotSettled("updater-prompt-ticked-by-label.png"));
    ASSERT_TRUE(clickLabel("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return !nextEnabled(); }));
    EXPECT_FALSE(robot.find("AcceptedEula")->boolPropertyWithName("Checked"));

    ASSERT_TRUE(robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return terminated(); }));
    EXPECT_EQ(HSApplicationEnd(), 0);
    launch_ = {};
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_TRUE(launchedApplications().empty());
}

TEST_F(UpdaterScreenTest, anAgreementAcceptedBeforePassesThePromptOverAndStoresItAgain) {
    StoreEulaHash();
    // The preferences file goes; the hash the updater holds is written again when the prompt is passed over.
    fs::remove(root_.host(HSStoredPreferences::preferencesFilePath()));
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitFor([&] { return !currentPage().empty() || terminated(); }));
    // The first page shown is the progress page.
    EXPECT_EQ(currentPage(), kUpdateProgressStateIdentifier);
    EXPECT_FALSE(robot.isShown("PromptPage"));
    ASSERT_TRUE(robot.waitFor([&] { return terminated(); }));
    EXPECT_EQ(HSApplicationEnd(), 0);
    launch_ = {};
    EXPECT_EQ(root_.readFile(kInstalledTool), "new tool");
    EXPECT_EQ(launchedApplications(), std::vector<std::string>{kInstalledTool});
    HSStoredPreferences::resetSharedPreferences();
    EXPECT_TRUE(IsEulaHashCurrent());
}

TEST_F(UpdaterScreenTest, aFailedCopyShowsTheFailureLaunchesNothingAndEndsWithStatusOne) {
    StoreEulaHash();
    // A link that leads out of the platform root: the bundle's copy refuses it.
    fs::create_symlink("../../../../../../../../../../../../etc", root_.host(kUpdateBundle + "/Contents/Escape"));
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("FailureTitle")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_FALSE(robot.isShown("ProgressTitle"));
    EXPECT_EQ(text("CancelButton"), "Close");
    EXPECT_TRUE(screenshotSettled("updater-failure-english.png"));
    EXPECT_FALSE(terminated());
    EXPECT_TRUE(launchedApplications().empty());

    // Escape presses Close, the window's escape action.
    robot.key(XK_Escape);
    ASSERT_TRUE(robot.waitFor([&] { return terminated(); }));
    EXPECT_EQ(HSApplicationEnd(), kUpdateFailedExitStatus);
    launch_ = {};
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_TRUE(launchedApplications().empty());
    EXPECT_TRUE(log_->contains("The update was not installed: the management tool is not launched"));
    expectNoSecretInTheLog();
}

TEST_F(UpdaterScreenTest, inHebrewThePromptIsMirroredAndCancelQuitsWithoutInstalling) {
    HSStoredPreferences::storedPreferences()->setLanguagePreference(1037);
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_EQ(HSResourceLoader::resourceLoader()->lcid(), 1037);
    EXPECT_EQ(text("PromptTitle"), "עדכון תוכנה");
    // Mirrored: the texts stand on the right, Next on the left of Cancel.
    const auto title = robot.frameOnCanvas("PromptTitle");
    const auto box = robot.frameOnCanvas("AcceptedEula");
    const auto next = robot.frameOnCanvas("NextButton");
    const auto cancel = robot.frameOnCanvas("CancelButton");
    ASSERT_TRUE(title && box && next && cancel);
    const int width = gtk_widget_get_allocated_width(frontCanvas());
    EXPECT_GT(title->x + title->width / 2, width / 2);
    EXPECT_LT(next->x, cancel->x);
    EXPECT_TRUE(screenshotSettled("updater-prompt-hebrew-unticked.png"));
    ASSERT_TRUE(clickBox("AcceptedEula", true));
    ASSERT_TRUE(robot.waitFor([&] { return nextEnabled(); }));
    EXPECT_TRUE(screenshotSettled("updater-prompt-hebrew.png"));

    ASSERT_TRUE(robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return terminated(); }));
    EXPECT_EQ(HSApplicationEnd(), 0);
    launch_ = {};
    EXPECT_FALSE(IsEulaHashCurrent());
    EXPECT_EQ(root_.readFile(kInstalledTool), "old tool");
    EXPECT_TRUE(launchedApplications().empty());
}

} // namespace
} // namespace updatertest
