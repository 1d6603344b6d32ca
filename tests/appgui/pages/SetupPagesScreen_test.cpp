// The set-up pages in the real wizard on a screen: the shell with the set-up delegate, the shipped
// content file (the built English copy) and a worker whose first step is the test's, driven by the GUI
// robot through XTest only. Each page shown is kept as a screenshot: the connecting page with its bar,
// the Cancel prompt, the cancelling page, a missing adapter, success (closed by Return), failure and the
// error-details sheet (whose copy button puts the details on the pasteboard); the Cancel and Back prompts in English
// and in Hebrew, the one the other mirrored, and answered by Escape; a cancel whose reset fails, in each language;
// in English, German and Hebrew, the sheets and prompts over the pages (nothing of the page above their grey layer,
// laid out as the pages, "Report this problem" a sheet of the wizard) and the network page's fields showing no
// selection without the focus; the cancelling page's moving block on its bar's track in every frame, in each language;
// values (a network name and password, the support line's number, an error code) drawn in the order typed in each
// language, and copied as they are.

#include "app/SetupPageTestSupport.h"
#include "appgui/MirrorCheck.h"

#include "app/delegate/SetupWizardControllerDelegate.h"
#include "app/details/DetailsSheet.h"
#include "app/pages/DidezezingPageState.h"
#include "appshell/HSWizardShell.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/Bundle.h"
#include "mac/Clock.h"
#include "mac/Pasteboard.h"
#include "macgtk/GtkApplicationPeer.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkSheetPeer.h"
#include "macgtk/GtkWindowPeer.h"
#include "macgtk/GtkWindowShelf.h"
#include "platform/setup/HSSettings.h"
#include "support/ShellDisplay.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/elements/ZinqEdit.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqProgressBar.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using apptest::ScriptedSteps;

// A plain dialog frame, for a tree that does not ship one yet.
constexpr const char* kFallbackFrame = R"(<?xml version="1.0" encoding="utf-8"?>
<Window Title="Set-up" BackgroundColor="#ececec" FontSize="13">
  <OverlapPanel>
    <VerticalPanel Id="MainLayer" InnerPaddingLeft="20" InnerPaddingRight="20" InnerPaddingTop="20"
                   InnerPaddingBottom="16" PaddingBetweenChildren="12">
      <OverlapPanel Id="DialogContent" MinWidth="560" MinHeight="360" MaxWidth="560"/>
      <HorizontalPanel Id="DialogButtons" HorizontalAlignment="Right" PaddingBetweenChildren="8"/>
    </VerticalPanel>
    <OverlapPanel Id="PopupLayer" Collapsed="true" FillHorizontal="true" FillVertical="true" BackgroundColor="#909090">
      <OverlapPanel Id="PopupContainer" PaddingLeft="20" PaddingRight="20" PaddingTop="20" PaddingBottom="16"/>
    </OverlapPanel>
  </OverlapPanel>
</Window>
)";

// The stand-in steps wait outside the clock: a worker sleeping in virtual time would move it on and on,
// and the main loop's timers (the progress bar) would then keep the display from ever drawing.
void waitOutsideTheClock(const std::function<bool()>& done) {
    std::mutex lock;
    std::condition_variable never;
    std::unique_lock<std::mutex> hold(lock);
    while (!done())
        never.wait_for(hold, std::chrono::milliseconds(5));
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SetupPagesScreenTest : public apptest::AppTest, protected testsupport::ShellDisplay {
protected:
    // The Mac's screen is the private display's, so that a centred window is wholly on it.
    SetupPagesScreenTest()
        : AppTest(apptest::worldWith([](mac::Value& host) {
              host.set("Screens", mac::Value::array({mac::Value::dictionary({{"Width", 800}, {"Height", 600}})}));
          })) {}

    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        // The built English markup and the drawn pictures in the set-up bundle's resources.
        const std::string resources = mac::Bundle::main()->resourcePath();
        bool frame = false;
        for (const char* lcid : {"1033", "1031", "1037"})
            for (const auto& built : fs::directory_iterator(fs::path(RS_BINARY_DIR) / "resources/lcid" / lcid)) {
                root_.writeFile(resources + "/lcid/" + lcid + "/" + built.path().filename().string(),
                                fileText(built.path()));
                frame = frame || built.path().filename() == "TeskDialogFrame.zinq";
            }
        if (!frame)
            root_.writeFile(resources + "/TeskDialogFrame.zinq", kFallbackFrame);
        for (const auto& picture : fs::directory_iterator(fs::path(RS_BINARY_DIR) / "resources/pictures"))
            root_.writeFile(resources + "/" + picture.path().filename().string(), fileText(picture.path()));
        // An already set-up router: the wizard opens on the connecting page.
        root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings ModelName=\"Rq230\" "
                        "SerialNumber=\"TVK10A1234AB12C\" IsAlreadySetUp=\"true\"></Settings>\n");
        HSSettings::resetSharedSettings();

        ASSERT_TRUE(attachDisplay());
        ZinqInitialize();
        watchSheets();
    }

    void TearDown() override {
        stopWatchingSheets();
        if (worker_ && worker_->threadExists()) {
            gate_->store(true);
            worker_->signalTERM();
            macgtk::test::iterateUntil([this] { return ended_->load(); });
        }
        DidezezingPageState::setStepsFactory({});
        if (shell_)
            shell_->controller()->setTerminateHandler({});
        shell_.reset();
        detachDisplay();
        ZinqTerminate();
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        HSSettings::resetSharedSettings();
    }

    // The wizard on screen, its worker's first step the test's; false when its first page never shows.
    bool start(ScriptedSteps::Action first) {
        DidezezingPageState::setStepsFactory([this, first] {
            steps_ = std::make_shared<ScriptedSteps>(first);
            worker_ = VazavevAduroroThreadObject::globalObject();
            worker_->setThreadEndHandler([ended = ended_] { ended->store(true); });
            return steps_;
        });
        delegate_ = std::make_shared<SetupWizardControllerDelegate>();
        delegate_->setResourceLoader(HSResourceLoader::resourceLoader());
        shell_ = HSWizardShell::create(delegate_);
        if (!shell_)
            return false;
        shell_->controller()->setTerminateHandler([this] { ++terminations_; });
        mac::MainLoop::main().perform([this] { shell_->loadMainWizardUI(); }, false);
        const bool shown = robot.waitFor([this] { return wizardRoot() && peer() && peer()->frames() > 0; });
        return shown;
    }

    // The connecting page with a run that goes on until the test ends it (Cancel asks only while it runs), and Back
    // open, as for a router not yet set up (this one is, which closes Back): both ask first.
    void connectWithBackOpen() {
        ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
            waitOutsideTheClock([&w, gate] { return gate->load() || w.boolThreadValueForKey(WorkerKey::kTerm); });
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        })) << robot.lastProblem();
        ASSERT_TRUE(robot.waitForShown("SetupProgress")) << robot.lastProblem();
        ASSERT_TRUE(robot.waitFor([this] { return worker_ && worker_->threadRunning(); }));
        shell_->controller()->currentState()->setValueForBinding(std::string("true"), "BackButtonEnabled");
        ASSERT_TRUE(robot.waitFor([this] { return !robot.find("BackButton")->boolPropertyWithName("Disabled"); }));
    }
    // Ends the worker and lets the wizard go, so that another can start (in another language).
    void stop() {
        if (worker_ && worker_->threadExists()) {
            gate_->store(true);
            worker_->signalTERM();
            ASSERT_TRUE(macgtk::test::iterateUntil([this] { return ended_->load(); }));
        }
        if (const auto& window = shell_ ? shell_->controller()->teskWizard() : nullptr)
            window->window()->orderOut();
        shell_->controller()->setTerminateHandler({});
        shell_.reset();
        sheetRoot_.reset();
        shelf_->releaseOrderedOut();
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        worker_.reset();
        ended_ = std::make_shared<std::atomic<bool>>(false);
        gate_ = std::make_shared<std::atomic<bool>>(false);
    }

    std::shared_ptr<ZinqElement> wizardRoot() const {
        const auto& window = shell_ ? shell_->controller()->teskWizard() : nullptr;
        return window ? window->rootElement() : nullptr;
    }
    macgtk::GtkWindowPeer* peer() const {
        const auto& window = shell_ ? shell_->controller()->teskWizard() : nullptr;
        return window && window->window() ? shelf_->peerFor(window->window().get()) : nullptr;
    }
    // The window (and its sheet) painted again after what happened so far, so that the screen shows the
    // model; false when no paint comes.
    bool settle() {
        macgtk::GtkWindowPeer* window = peer();
        if (!window)
            return false;
        const int before = window->frames();
        const int sheetBefore = window->sheet() ? window->sheet()->frames() : 0;
        window->setNeedsDisplay();
        if (window->sheet())
            gtk_widget_queue_draw(window->sheet()->canvas());
        return robot.waitFor([&] {
            macgtk::GtkWindowPeer* now = peer();
            return now == window && now->frames() > before && (!now->sheet() || now->sheet()->frames() > sheetBefore);
        });
    }
    bool shot(const std::string& name) { return settle() && robot.screenshot(name).has_value(); }

    std::optional<std::string> global(const std::string& name) {
        return shell_->controller()->globalBindings()->valueForBinding(name);
    }

    // The network page (the generated network's name and password to edit) asked by a run that goes on until the
    // test ends it; the page's fields are shown.
    void askForTheNetwork() {
        ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
            w.setThreadObject(std::string("Tarvolk Home"), WorkerKey::kWorkingWirelessSSID);
            w.setThreadObject(std::string("violet-harbour"), WorkerKey::kWorkingWirelessPassword);
            w.setBoolThreadValue(true, WorkerKey::kWaitForUserInput);
            w.postNotification(kHSCEditGeneratedSettings);
            waitOutsideTheClock([&w, gate] { return gate->load() || w.boolThreadValueForKey(WorkerKey::kTerm); });
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        })) << robot.lastProblem();
        ASSERT_TRUE(robot.waitForShown("EditGeneratedSettingsPage")) << robot.lastProblem() << log_.text();
        for (const char* field : {"WirelessSSIDEdit", "WirelessPasswordEdit"})
            ASSERT_TRUE(robot.waitFor([&] { return entryOf(field) && gtk_widget_get_visible(entryOf(field)); }))
                << field;
    }
    // The entry on screen for an edit field of the page.
    GtkWidget* entryOf(const std::string& elementId) const {
        const auto edit = std::dynamic_pointer_cast<ZinqEdit>(robot.find(elementId));
        return edit && edit->currentField() && peer() ? peer()->nativeLayer().widgetFor(*edit->currentField())
                                                      : nullptr;
    }
    // The native widgets of the window beneath that are shown.
    int shownPageWidgets() const {
        int shown = 0;
        GList* widgets = gtk_container_get_children(GTK_CONTAINER(peer()->nativeLayer().fixed()));
        for (GList* widget = widgets; widget; widget = widget->next)
            shown += gtk_widget_get_visible(GTK_WIDGET(widget->data)) ? 1 : 0;
        g_list_free(widgets);
        return shown;
    }
    // Nothing of the page shows above the grey layer under a sheet: none of its native widgets is shown, and where
    // its fields are and the sheet leaves them uncovered (it may cover them, as the wider Hebrew texts make it), the
    // screen has the layer's colour (that of the window's bottom corner).
    void expectPageCoveredBeneathTheSheet(const std::vector<std::string>& fields) {
        macgtk::GtkWindowPeer* window = peer();
        ASSERT_TRUE(window && window->sheet());
        EXPECT_TRUE(robot.waitFor([&] { return shownPageWidgets() == 0; }))
            << shownPageWidgets() << " widgets of the page show above the sheet's layer";
        int x = 0, y = 0;
        GtkWidget* sheet = window->sheet()->overlay();
        ASSERT_TRUE(gtk_widget_translate_coordinates(sheet, window->canvas(), 0, 0, &x, &y));
        const GdkRectangle sheetArea{x - 2, y - 2, gtk_widget_get_allocated_width(sheet) + 4,
                                     gtk_widget_get_allocated_height(sheet) + 4};
        const auto layer = robot.pixel(2, gtk_widget_get_allocated_height(window->canvas()) - 3);
        ASSERT_TRUE(layer);
        for (const std::string& field : fields) {
            const std::optional<GdkRectangle> frame = robot.frameOnCanvas(field);
            ASSERT_TRUE(frame) << field;
            const int middle = frame->y + frame->height / 2;
            for (int at = frame->x + 3; at < frame->x + frame->width - 3; at += 5) {
                const GdkRectangle point{at, middle, 1, 1};
                if (gdk_rectangle_intersect(&point, &sheetArea, nullptr))
                    continue;
                const auto rgb = robot.pixel(at, middle);
                ASSERT_TRUE(rgb);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR((*rgb)[c], (*layer)[c], 2) << field << " shows at " << at << ", " << middle;
            }
        }
    }
    // A sheet laid out as the pages are: its body starts at the sheet's top margin (no empty band above its title)
    // and its buttons stand as far apart as the buttons of the wizard's own button row.
    void expectLaidOutAsThePages(const std::string& title, const std::vector<std::string>& buttons) {
        ASSERT_TRUE(sheetRoot_);
        const int margin = sheetRoot_->findElementWithId("SheetContent")->intPropertyWithName("PaddingTop");
        const std::optional<GdkRectangle> top = sheetRobot.frameOnCanvas(title);
        ASSERT_TRUE(top) << title;
        EXPECT_LE(top->y, margin + 2) << title << " starts " << top->y << " pixels below the sheet's top edge";
        const int gap = robot.find("DialogButtons")->intPropertyWithName("PaddingBetweenChildren");
        ASSERT_GT(gap, 0);
        std::vector<GdkRectangle> frames;
        for (const std::string& button : buttons) {
            const std::optional<GdkRectangle> frame = sheetRobot.frameOnCanvas(button);
            ASSERT_TRUE(frame) << button;
            frames.push_back(*frame);
        }
        std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_NEAR(frames[i].x - (frames[i - 1].x + frames[i - 1].width), gap, 1) << "between the buttons";
        // The sheet's height follows its content: the buttons stand the pages' 12 points under the body's last
        // line, with no empty band between.
        int bodyBottom = -1;
        lowestShownBottom(sheetRoot_->findElementWithId("SheetVertical"), bodyBottom);
        ASSERT_GT(bodyBottom, 0);
        const int buttonsTop =
            std::min_element(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.y < b.y; })->y;
        EXPECT_GE(buttonsTop - bodyBottom, 10) << "the buttons crowd the body";
        EXPECT_LE(buttonsTop - bodyBottom, 16)
            << "an empty band of " << buttonsTop - bodyBottom << " pixels between the body and the buttons";
    }
    // Opens the failure page's error details and waits until the sheet has loaded them.
    void openErrorDetails() {
        ASSERT_TRUE(settle() && robot.click("ShowErrorDetails")) << robot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitForShown("CopyDetails")) << sheetRobot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitFor([] {
            auto sheet = DetailsSheet::openSheet();
            return sheet && !sheet->loading();
        }));
        ASSERT_TRUE(sheetRobot.waitFor([this] { return !sheetRobot.isShown("LoadingDetails"); }));
    }
    // The lowest bottom edge (canvas rows) of the shown leaves of the element's tree in the sheet.
    void lowestShownBottom(const std::shared_ptr<ZinqElement>& element, int& bottom) {
        if (!element || element->boolPropertyWithName("Collapsed"))
            return;
        if (element->childCount() == 0 || element->elementName() == "HyperLink") {
            if (const std::optional<GdkRectangle> frame = sheetRobot.frameOf(element))
                bottom = std::max(bottom, frame->y + frame->height);
            return;
        }
        for (const auto& child : element->children())
            lowestShownBottom(child, bottom);
    }

    testsupport::GuiRobot robot{[this] { return wizardRoot(); },
                                [this]() -> GtkWidget* { return peer() ? peer()->canvas() : nullptr; }};
    // The sheet over the wizard (its tree, the sheet's own canvas).
    testsupport::GuiRobot sheetRobot{
        [this] { return sheetRoot_; },
        [this]() -> GtkWidget* { return peer() && peer()->sheet() ? peer()->sheet()->canvas() : nullptr; }};

    std::shared_ptr<SetupWizardControllerDelegate> delegate_;
    std::shared_ptr<HSWizardShell> shell_;
    std::shared_ptr<ScriptedSteps> steps_;
    std::shared_ptr<VazavevAduroroThreadObject> worker_;
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
    int terminations_ = 0;
};

TEST_F(SetupPagesScreenTest, cancelWhileConnectingAsksThenWaitsForTheRouterThenQuits) {
    ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
        waitOutsideTheClock([&w] { return !w.flagsClear(); });
        // The restore takes a while: the cancelling page shows meanwhile.
        waitOutsideTheClock([&w, gate] { return gate->load() || w.boolThreadValueForKey(WorkerKey::kTerm); });
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    })) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return !global("ProgressBarTitleText").value_or("").empty(); }));
    ASSERT_TRUE(robot.isShown("SetupProgress"));
    EXPECT_TRUE(shot("setup-connecting.png"));

    ASSERT_TRUE(settle() && robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("Ok")) << sheetRobot.lastProblem();
    EXPECT_TRUE(worker_->boolThreadValueForKey(WorkerKey::kPauseThread));
    EXPECT_TRUE(shot("setup-cancel-prompt.png"));
    ASSERT_TRUE(settle() && sheetRobot.click("Ok")) << sheetRobot.lastProblem();

    ASSERT_TRUE(robot.waitForShown("CancellingPage")) << robot.lastProblem() << log_.text();
    EXPECT_TRUE(worker_->boolThreadValueForKey(WorkerKey::kCancel));
    // The run changed nothing on the router: the page claims no reset.
    ASSERT_TRUE(robot.waitForShown("SetupStopping")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("RouterBeingReset"));
    EXPECT_TRUE(shot("setup-cancelling.png"));
    gate_->store(true);
    ASSERT_TRUE(robot.waitFor([this] { return terminations_ > 0; }));
}

// The Cancel and Back prompts over the connecting page, in English and in Hebrew: the Hebrew prompt is the English
// one mirrored, its default button (Continue) at the left edge where the English one has it at the right, the other
// button beside it, its texts read from the right. Each prompt is photographed in each language.
TEST_F(SetupPagesScreenTest, thePromptsInHebrewAreTheEnglishOnesMirrored) {
    struct PromptLook {
        mirrortest::Placed ok, proceed;
        bool titleRightToLeft = false, messageRightToLeft = false;
    };
    std::map<std::string, PromptLook> looks;
    const auto lookAtThePrompt = [&](const std::string& name) {
        ASSERT_TRUE(sheetRobot.waitForShown("Continue")) << sheetRobot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitForShown("PromptMessage")) << sheetRobot.lastProblem();
        PromptLook& look = looks[name];
        look.ok = mirrortest::placed(sheetRobot.frameOnCanvas("Ok"), sheetRoot_);
        look.proceed = mirrortest::placed(sheetRobot.frameOnCanvas("Continue"), sheetRoot_);
        look.titleRightToLeft = mirrortest::readsRightToLeft(sheetRobot.find("PromptTitle"));
        look.messageRightToLeft = mirrortest::readsRightToLeft(sheetRobot.find("PromptMessage"));
        EXPECT_TRUE(shot(name + ".png"));
        ASSERT_TRUE(settle() && sheetRobot.click("Continue")) << sheetRobot.lastProblem();
        ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
    };
    for (const int lcid : {1033, 1037}) {
        SCOPED_TRACE(lcid);
        HSResourceLoader::resourceLoader()->setLcid(lcid);
        ASSERT_NO_FATAL_FAILURE(connectWithBackOpen());
        ASSERT_TRUE(settle() && robot.click("CancelButton")) << robot.lastProblem();
        ASSERT_NO_FATAL_FAILURE(lookAtThePrompt("setup-cancel-prompt-" + std::to_string(lcid)));
        ASSERT_TRUE(settle() && robot.click("BackButton")) << robot.lastProblem();
        ASSERT_NO_FATAL_FAILURE(lookAtThePrompt("setup-back-prompt-" + std::to_string(lcid)));
        ASSERT_NO_FATAL_FAILURE(stop());
    }
    for (const char* prompt : {"setup-cancel-prompt-", "setup-back-prompt-"}) {
        SCOPED_TRACE(prompt);
        const PromptLook& english = looks[prompt + std::string("1033")];
        const PromptLook& hebrew = looks[prompt + std::string("1037")];
        mirrortest::expectMirrored(english.proceed, hebrew.proceed, "Continue, the default button");
        mirrortest::expectMirrored(english.ok, hebrew.ok, "Ok");
        EXPECT_FALSE(english.titleRightToLeft || english.messageRightToLeft);
        EXPECT_TRUE(hebrew.titleRightToLeft && hebrew.messageRightToLeft);
    }
}

// Escape answers the Cancel and the Back prompt as Continue does: the prompt goes, the run goes on where it was
// (neither cancelled nor sent back) and the connecting page stays.
TEST_F(SetupPagesScreenTest, escapeAnswersTheCancelAndBackPromptsAsContinue) {
    ASSERT_NO_FATAL_FAILURE(connectWithBackOpen());
    for (const char* button : {"CancelButton", "BackButton"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(settle() && robot.click(button)) << robot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitForShown("Continue")) << sheetRobot.lastProblem();
        EXPECT_TRUE(worker_->boolThreadValueForKey(WorkerKey::kPauseThread));
        ASSERT_TRUE(settle());
        robot.key(XK_Escape);
        ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
        EXPECT_TRUE(robot.waitFor([this] { return !worker_->boolThreadValueForKey(WorkerKey::kPauseThread); }));
        EXPECT_FALSE(worker_->boolThreadValueForKey(WorkerKey::kCancel));
        EXPECT_FALSE(worker_->boolThreadValueForKey(WorkerKey::kBack));
        EXPECT_TRUE(robot.isShown("SetupProgress"));
    }
    EXPECT_EQ(terminations_, 0);
}

TEST_F(SetupPagesScreenTest, aMissingAdapterThenSuccess) {
    ASSERT_TRUE(start([](VazavevAduroroThreadObject& w) {
        // The question as the worker asks it: posted, then waited on until the page answers.
        w.setBoolThreadValue(true, WorkerKey::kWaitForUserInput);
        w.postNotification(kHSCNoAdaptersFound);
        waitOutsideTheClock([&w] { return !w.boolThreadValueForKey(WorkerKey::kWaitForUserInput) || !w.flagsClear(); });
        if (!w.flagsClear())
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        w.setThreadObject(std::string("router-admin-1"), WorkerKey::kCurrentAdminPassword);
        w.postNotification(kHSCThreadFinishedSuccessfully);
        waitOutsideTheClock([&w] { return !w.flagsClear(); });
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    })) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("NoAdaptersFoundPage")) << robot.lastProblem();
    EXPECT_TRUE(shot("setup-no-adapters.png"));
    ASSERT_TRUE(settle() && robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("SuccessPage")) << robot.lastProblem() << log_.text();
    ASSERT_TRUE(robot.waitForShown("AdminPasswordValue")) << robot.lastProblem();
    EXPECT_TRUE(shot("setup-success.png"));
    ASSERT_TRUE(settle() && robot.click("CopyPassword")) << robot.lastProblem();
    EXPECT_TRUE(robot.waitFor(
        [] { return mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString) == "router-admin-1"; }));
    // Close is the page's default button: Return closes it, which ends the wizard.
    EXPECT_EQ(terminations_, 0);
    robot.key(XK_Return);
    EXPECT_TRUE(robot.waitFor([this] { return terminations_ > 0; }));
}

// The failure page's Close is its default button too: Return closes the page, which ends the wizard.
TEST_F(SetupPagesScreenTest, returnClosesTheFailurePage) {
    ASSERT_TRUE(start([](VazavevAduroroThreadObject&) { return VazavevAduroroErrorCode(2010); }))
        << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem();
    EXPECT_TRUE(shot("setup-failure-close-default.png"));
    EXPECT_EQ(terminations_, 0);
    robot.key(XK_Return);
    EXPECT_TRUE(robot.waitFor([this] { return terminations_ > 0; }));
}

TEST_F(SetupPagesScreenTest, aFailureShowsItsDetailsWhichTheCopyButtonPutsOnThePasteboard) {
    ASSERT_TRUE(start([](VazavevAduroroThreadObject&) { return VazavevAduroroErrorCode(2010); }))
        << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem();
    // A code with no text of its own: the general advice, and the run changed nothing on the router.
    EXPECT_TRUE(robot.waitForShown("GenericAdvice")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("FailureReason"));
    EXPECT_TRUE(robot.waitForShown("RouterUnchanged")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("RouterRestored"));
    EXPECT_FALSE(robot.isShown("RouterNotRestored"));
    EXPECT_TRUE(shot("setup-failure.png"));

    ASSERT_NO_FATAL_FAILURE(openErrorDetails());
    EXPECT_TRUE(shot("setup-error-details.png"));
    ASSERT_TRUE(settle() && sheetRobot.click("CopyDetails")) << sheetRobot.lastProblem();
    // The click is handled when the display's event comes in.
    ASSERT_TRUE(sheetRobot.waitFor([] {
        return mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString).value_or("").find("2010") !=
               std::string::npos;
    }));
    const std::string copied =
        mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString).value_or(std::string());
    EXPECT_NE(copied.find("2010"), std::string::npos) << copied;
    EXPECT_NE(copied.find("TVK10A1234AB12C"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Mac OS X"), std::string::npos) << copied;

    ASSERT_TRUE(settle() && sheetRobot.click("Cancel")) << sheetRobot.lastProblem();
    ASSERT_TRUE(robot.waitFor([] { return DetailsSheet::openSheet() == nullptr; }));
    EXPECT_TRUE(robot.waitFor([this] { return peer() && peer()->sheet() == nullptr; }));
}

// An error the worker names (a set-up key for another model): the failure page says that error's own text in the
// wizard's language, not the general advice to check the cables.
class FailureTextScreenTest : public SetupPagesScreenTest, public testing::WithParamInterface<int> {};

TEST_P(FailureTextScreenTest, aNamedErrorIsSaidInItsOwnWords) {
    HSResourceLoader::resourceLoader()->setLcid(GetParam());
    ASSERT_TRUE(start([](VazavevAduroroThreadObject&) { return VazavevAduroroErrorCode(kVAErrorWrongModelName); }))
        << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailureReason")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("GenericAdvice"));
    const std::string expected = HSResourceLoader::resourceLoader()->localizedStringForID(10054).value_or("");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(robot.find("FailureReason")->stringPropertyWithName("Text"), expected);
    EXPECT_TRUE(shot("setup-failure-wrong-model-" + std::to_string(GetParam()) + ".png"));
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

INSTANTIATE_TEST_SUITE_P(Languages, FailureTextScreenTest, testing::Values(1033, 1031, 1037),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// A cancel after the run changed the router, whose reset the router does not answer, in each language: the
// cancelling page says the router is being put back; the failure page then says the reset's own error and that
// the router was not put back, with what to do, never that it was put back as it was found.
class FailedRestoreScreenTest : public SetupPagesScreenTest, public testing::WithParamInterface<int> {};

TEST_P(FailedRestoreScreenTest, aRestoreThatFailsIsSaidAsItIs) {
    const int lcid = GetParam();
    HSResourceLoader::resourceLoader()->setLcid(lcid);
    ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
        w.setRestoreIfCancelled(true);
        waitOutsideTheClock([&w] { return !w.flagsClear(); });
        waitOutsideTheClock([&w, gate] { return gate->load() || w.boolThreadValueForKey(WorkerKey::kTerm); });
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    })) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return steps_ && worker_ && worker_->routerResetAhead(); }));
    steps_->restoreResult = kVAErrorClientConnection;
    ASSERT_TRUE(robot.waitForShown("SetupProgress")) << robot.lastProblem();

    ASSERT_TRUE(settle() && robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("Ok")) << sheetRobot.lastProblem();
    ASSERT_TRUE(settle() && sheetRobot.click("Ok")) << sheetRobot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("RouterBeingReset")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("SetupStopping"));
    EXPECT_TRUE(shot("setup-cancelling-reset-" + std::to_string(lcid) + ".png"));

    gate_->store(true);
    ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem() << log_.text();
    ASSERT_TRUE(robot.waitForShown("RouterNotRestored")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailureReason")) << robot.lastProblem();
    const auto strings = HSResourceLoader::resourceLoader();
    const std::string reason = strings->localizedStringForID(10051).value_or("");
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(robot.find("FailureReason")->stringPropertyWithName("Text"), reason);
    const std::string notRestored = strings->localizedStringForID(11046).value_or("");
    ASSERT_FALSE(notRestored.empty());
    EXPECT_EQ(robot.find("RouterNotRestored")->stringPropertyWithName("Text"), notRestored);
    for (const char* claim : {"RouterRestored", "RouterUnchanged", "GenericAdvice"})
        EXPECT_FALSE(robot.isShown(claim)) << claim;
    EXPECT_TRUE(shot("setup-failure-not-restored-" + std::to_string(lcid) + ".png"));
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

INSTANTIATE_TEST_SUITE_P(Languages, FailedRestoreScreenTest, testing::Values(1033, 1031, 1037),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The "Stopping set-up" page's bar, in each language: frames of a whole round of its moving block, stepped by the
// virtual clock, show none of the block's colours outside the bar's track. The frame with the block nearest the
// track's far end is kept.
class StoppingPageScreenTest : public SetupPagesScreenTest, public testing::WithParamInterface<int> {
protected:
    // A view's frame on the canvas (rows grow downwards).
    GdkRectangle onCanvas(const mac::View& view) const {
        const mac::Rect frame = view.frameInWindow();
        const int height = gtk_widget_get_allocated_height(peer()->canvas());
        return GdkRectangle{static_cast<int>(frame.minX()), height - static_cast<int>(frame.maxY()),
                            static_cast<int>(frame.size.width), static_cast<int>(frame.size.height)};
    }
    // The window as the screen shows it now.
    GdkPixbuf* grab() {
        const std::optional<std::string> png = robot.screenshotPng();
        if (!png)
            return nullptr;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* shot = gdk_pixbuf_loader_get_pixbuf(loader);
        if (shot)
            g_object_ref(shot);
        g_object_unref(loader);
        return shot;
    }
    // Virtual time moved on one step of the bar at a time until it has taken the given number of steps.
    bool stepBar(ZinqProgressBar& bar, int steps) {
        for (int i = 0; i < steps; ++i) {
            const int before = bar.animationFrame();
            mac::Clock::advance(ZinqProgressBar::kAnimationIntervalMs);
            if (!robot.waitFor([&] { return bar.animationFrame() != before; }))
                return false;
        }
        return true;
    }
};

TEST_P(StoppingPageScreenTest, theMovingBlockStaysOnItsTrackInEveryFrame) {
    const int lcid = GetParam();
    HSResourceLoader::resourceLoader()->setLcid(lcid);
    ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
        waitOutsideTheClock([&w] { return !w.flagsClear(); });
        waitOutsideTheClock([&w, gate] { return gate->load() || w.boolThreadValueForKey(WorkerKey::kTerm); });
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    })) << robot.lastProblem();
    // Cancel asks only while the run goes on.
    ASSERT_TRUE(robot.waitFor([this] { return !global("ProgressBarTitleText").value_or("").empty(); }));
    ASSERT_TRUE(robot.waitForShown("SetupProgress")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return worker_ && worker_->threadRunning(); }));
    ASSERT_TRUE(settle() && robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("Ok")) << sheetRobot.lastProblem();
    ASSERT_TRUE(settle() && sheetRobot.click("Ok")) << sheetRobot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("CancellingProgress")) << robot.lastProblem();
    const auto bar = std::dynamic_pointer_cast<ZinqProgressBar>(robot.find("CancellingProgress"));
    ASSERT_TRUE(bar && bar->isAnimating());
    ASSERT_TRUE(robot.waitFor([&] {
        return bar->backgroundImage() && bar->backgroundImage()->view() && bar->progressImage() &&
               bar->progressImage()->view();
    }));
    const bool rightToLeft = lcid == 1037;

    // The block's round: from the track's near end until it has left the far one, (width + 80) / 5 steps.
    const int round = static_cast<int>(bar->layoutRect().size.width) / ZinqProgressBar::kStep + 17;
    constexpr int kFrames = 14;
    int framesWithTheBlock = 0, farthest = -1;
    for (int frame = 0; frame < kFrames; ++frame) {
        ASSERT_TRUE(stepBar(*bar, round / kFrames + 1));
        ASSERT_TRUE(settle());
        SCOPED_TRACE("step " + std::to_string(bar->animationFrame()));
        const GdkRectangle track = onCanvas(*bar->backgroundImage()->view());
        const GdkRectangle block = onCanvas(*bar->progressImage()->view());
        GdkPixbuf* shot = grab();
        ASSERT_TRUE(shot);
        const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
        const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        const auto colourAt = [&](int x, int y) {
            const guchar* p = pixels + y * stride + x * channels;
            return (p[0] << 16) | (p[1] << 8) | p[2];
        };
        // The block's own colours: inside it, clear of its rounded corners and border rows.
        std::set<int> blockColours;
        for (int y = block.y + 1; y < block.y + block.height - 1; ++y)
            for (int x = block.x + 4; x < block.x + block.width - 4; ++x)
                if (x >= 0 && x < width && y >= 0 && y < height)
                    blockColours.insert(colourAt(x, y));
        if (!blockColours.empty())
            ++framesWithTheBlock;
        // Across the whole window in the bar's rows, none of them outside the track.
        int outside = 0, firstOutside = -1;
        for (int y = std::max(0, track.y); y < std::min(height, track.y + track.height); ++y)
            for (int x = 0; x < width; ++x) {
                if (x >= track.x && x < track.x + track.width)
                    continue;
                if (blockColours.count(colourAt(x, y))) {
                    ++outside;
                    firstOutside = firstOutside < 0 ? x : firstOutside;
                }
            }
        g_object_unref(shot);
        EXPECT_EQ(outside, 0) << "block colours outside the track from x " << firstOutside << " (track " << track.x
                              << " to " << track.x + track.width << ", block " << block.x << " to "
                              << block.x + block.width << ")";
        const int travelled = rightToLeft ? track.x + track.width - block.x : block.x + block.width - track.x;
        if (!blockColours.empty() && travelled > farthest) {
            farthest = travelled;
            EXPECT_TRUE(robot.screenshot("setup-cancelling-bar-" + std::to_string(lcid) + ".png"));
        }
    }
    EXPECT_GE(framesWithTheBlock, kFrames / 2) << "the block was seen";
    gate_->store(true);
    ASSERT_TRUE(robot.waitFor([this] { return terminations_ > 0; }));
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

INSTANTIATE_TEST_SUITE_P(Languages, StoppingPageScreenTest, testing::Values(1033, 1031, 1037),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The success page names the new network beside the administrator password, in each language.
class SuccessPageScreenTest : public SetupPagesScreenTest, public testing::WithParamInterface<int> {};

TEST_P(SuccessPageScreenTest, theNewNetworksNameIsShownBesideThePassword) {
    HSResourceLoader::resourceLoader()->setLcid(GetParam());
    ASSERT_TRUE(start([](VazavevAduroroThreadObject& w) {
        w.settings()->setWirelessSSID(std::string("AmberRiver"));
        w.setThreadObject(std::string("router-admin-1"), WorkerKey::kCurrentAdminPassword);
        w.postNotification(kHSCThreadFinishedSuccessfully);
        waitOutsideTheClock([&w] { return !w.flagsClear(); });
        return VazavevAduroroErrorCode(kVAErrorCancelled);
    })) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("SuccessPage")) << robot.lastProblem() << log_.text();
    ASSERT_TRUE(robot.waitForShown("NetworkNameValue")) << robot.lastProblem();
    EXPECT_TRUE(robot.isShown("AdminPasswordValue"));
    EXPECT_EQ(robot.find("NetworkNameValue")->stringPropertyWithName("Text"), "AmberRiver");
    EXPECT_TRUE(shot("setup-success-network-" + std::to_string(GetParam()) + ".png"));
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

INSTANTIATE_TEST_SUITE_P(Languages, SuccessPageScreenTest, testing::Values(1033, 1031, 1037),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The sheets and prompts over the pages, in each language (Hebrew mirrored): nothing of the page beneath shows above
// the grey layer (the network page's fields, beside the customer-support sheet and the Cancel prompt), each sheet's
// body starts at its top margin and its buttons stand apart as the wizard's do; "Report this problem" opens a sheet
// over the wizard, not an alert of its own. Each sheet is photographed in each language.
class SheetsScreenTest : public SetupPagesScreenTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SetupPagesScreenTest::SetUp();
        HSResourceLoader::resourceLoader()->setLcid(GetParam());
    }
    void TearDown() override {
        HSResourceLoader::resourceLoader()->setLcid(1033);
        SetupPagesScreenTest::TearDown();
    }
    std::string name(const std::string& what) const { return what + "-" + std::to_string(GetParam()) + ".png"; }
};

TEST_P(SheetsScreenTest, theNetworkPageStaysBeneathItsSheetsAndPrompts) {
    ASSERT_NO_FATAL_FAILURE(askForTheNetwork());
    EXPECT_TRUE(shot(name("setup-network-page")));
    const std::vector<std::string> fields{"WirelessSSIDEdit", "WirelessPasswordEdit"};

    ASSERT_TRUE(settle() && robot.click("ShowCustomerSupport")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("CloseCustomerSupport")) << sheetRobot.lastProblem();
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(expectPageCoveredBeneathTheSheet(fields));
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsThePages("CustomerSupportTitle", {"CloseCustomerSupport"}));
    EXPECT_TRUE(shot(name("setup-network-support-sheet")));
    robot.key(XK_Return);
    ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
    // The fields come back with the page.
    EXPECT_TRUE(robot.waitFor([this] { return shownPageWidgets() == 2; })) << shownPageWidgets();

    ASSERT_TRUE(settle() && robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("Continue")) << sheetRobot.lastProblem();
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(expectPageCoveredBeneathTheSheet(fields));
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsThePages("PromptTitle", {"Ok", "Continue"}));
    EXPECT_TRUE(shot(name("setup-network-cancel-prompt")));
    ASSERT_TRUE(settle() && sheetRobot.click("Continue")) << sheetRobot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
    EXPECT_TRUE(robot.waitFor([this] { return shownPageWidgets() == 2; })) << shownPageWidgets();
}

TEST_P(SheetsScreenTest, theBackPromptAndTheFailuresSheetsAreLaidOutAsThePages) {
    ASSERT_NO_FATAL_FAILURE(connectWithBackOpen());
    ASSERT_TRUE(settle() && robot.click("BackButton")) << robot.lastProblem();
    ASSERT_TRUE(sheetRobot.waitForShown("Continue")) << sheetRobot.lastProblem();
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsThePages("PromptTitle", {"Ok", "Continue"}));
    EXPECT_TRUE(shot(name("setup-back-prompt-spacing")));
    ASSERT_TRUE(settle() && sheetRobot.click("Continue")) << sheetRobot.lastProblem();
    ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
    ASSERT_NO_FATAL_FAILURE(stop());

    ASSERT_TRUE(start([](VazavevAduroroThreadObject&) { return VazavevAduroroErrorCode(2010); }))
        << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem();
    // An alert of the application's own would stand apart from the wizard: answered at once, so the test goes on.
    macgtk::GtkApplicationPeer* application = display_->applicationPeer();
    struct AlertWatch {
        macgtk::GtkApplicationPeer* peer;
        int alerts = 0;
    } watch{application};
    const guint watching = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
            auto* watched = static_cast<AlertWatch*>(data);
            if (GtkWidget* dialog = watched->peer->alertDialog()) {
                ++watched->alerts;
                gtk_dialog_response(GTK_DIALOG(dialog), mac::kAlertFirstButton);
            }
            return G_SOURCE_CONTINUE;
        },
        &watch);
    ASSERT_TRUE(settle() && robot.click("ReportDetails")) << robot.lastProblem();
    const bool sheetShown = sheetRobot.waitForShown("CloseReport", 20000);
    g_source_remove(watching);
    EXPECT_EQ(watch.alerts, 0) << "the report opened an alert apart from the wizard";
    ASSERT_TRUE(sheetShown) << sheetRobot.lastProblem();
    EXPECT_TRUE(peer()->sheet()) << "the report is a sheet of the wizard's window";
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsThePages("ReportProblemTitle", {"CloseReport"}));
    EXPECT_EQ(sheetRobot.find("ReportProblemMessage")->stringPropertyWithName("Text"),
              HSResourceLoader::resourceLoader()->localizedStringForID(10100).value_or("?"));
    EXPECT_TRUE(shot(name("setup-report-problem")));
    robot.key(XK_Escape);
    ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
    EXPECT_TRUE(robot.isShown("FailurePage"));
    EXPECT_EQ(terminations_, 0);

    ASSERT_NO_FATAL_FAILURE(openErrorDetails());
    ASSERT_TRUE(settle());
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAsThePages("DetailsTitle", {"CopyDetails", "Cancel"}));
    // No row is left empty: what the sheet does not know (no router answered here) reads "unknown" in the language.
    const std::string unknown = HSResourceLoader::resourceLoader()->localizedStringForID(11076).value_or("?");
    EXPECT_NE(unknown, "?");
    for (const auto& row : sheetRobot.find("DetailsGrid")->children()) {
        SCOPED_TRACE(row->elementId());
        ASSERT_EQ(row->childCount(), 2);
        const auto value = std::dynamic_pointer_cast<ZinqBaseElement>(row->childAtIndex(1));
        ASSERT_TRUE(value);
        EXPECT_NE(value->stringPropertyWithName("Text"), "");
        EXPECT_TRUE(value->contentView() && value->contentView()->frame().size.width > 0) << "nothing drawn";
    }
    for (const char* row : {"EncapsulationTypeRow", "WANIPAddressRow"})
        EXPECT_EQ(sheetRobot.find(row)->childAtIndex(1)->stringPropertyWithName("Text"), unknown) << row;
    EXPECT_TRUE(shot(name("setup-error-details-spacing")));
    ASSERT_TRUE(settle() && sheetRobot.click("Cancel")) << sheetRobot.lastProblem();
    EXPECT_TRUE(robot.waitFor([this] { return peer() && peer()->sheet() == nullptr; }));
}

// A field that loses the focus shows no selection: the network page gives its name field the focus with the text
// selected; Tab takes it to the password field (selected in turn), Tab again away from both.
TEST_P(SheetsScreenTest, aFieldThatLosesTheFocusShowsNoSelection) {
    ASSERT_NO_FATAL_FAILURE(askForTheNetwork());
    ASSERT_TRUE(robot.waitFor([this] { return robot.hasFocus("WirelessSSIDEdit"); }));
    const auto selected = [this](const char* field) {
        gint start = 0, end = 0;
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(entryOf(field)), &start, &end) == TRUE;
    };
    // The selection's blue in the field's box.
    const auto bluePixels = [this](const char* field) {
        const std::optional<GdkRectangle> frame = robot.frameOnCanvas(field);
        if (!frame)
            return -1;
        int blue = 0;
        for (int x = frame->x + 4; x < frame->x + frame->width - 4; x += 2) {
            const auto rgb = robot.pixel(x, frame->y + frame->height / 2);
            blue += rgb && (*rgb)[2] > 180 && (*rgb)[2] - (*rgb)[0] > 100 ? 1 : 0;
        }
        return blue;
    };
    robot.key(XK_Tab);
    ASSERT_TRUE(robot.waitFor([this] { return robot.hasFocus("WirelessPasswordEdit"); }));
    ASSERT_TRUE(robot.waitFor([&] { return selected("WirelessPasswordEdit"); })) << "the whole password is selected";
    EXPECT_TRUE(robot.waitFor([&] { return !selected("WirelessSSIDEdit"); })) << "the name keeps its selection";
    robot.key(XK_Tab);
    ASSERT_TRUE(robot.waitFor([this] { return !robot.hasFocus("WirelessPasswordEdit"); }));
    EXPECT_TRUE(robot.waitFor([&] { return !selected("WirelessPasswordEdit"); })) << "the password keeps its selection";
    ASSERT_TRUE(settle());
    EXPECT_EQ(bluePixels("WirelessSSIDEdit"), 0);
    EXPECT_EQ(bluePixels("WirelessPasswordEdit"), 0);
    EXPECT_TRUE(shot(name("setup-network-fields-unfocused")));
}

INSTANTIATE_TEST_SUITE_P(Languages, SheetsScreenTest, testing::Values(1033, 1031, 1037),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// Values mixing digits, spaces and Latin letters, on the success page, the customer-support sheet and the error
// details, in each language: each is drawn in the order typed, so the ink of a value on the German and the Hebrew
// (right-to-left) page is the ink of the same value on the English page; a copy takes the values as they are, with
// no direction mark in them.
class ValuesScreenTest : public SetupPagesScreenTest {
protected:
    // An element's ink as the screen shows it: its frame's pixels as grey levels, cut to the rows and columns that
    // differ from the frame's most common colour (its background).
    struct Ink {
        int width = 0;
        int height = 0;
        std::vector<int> grey;
    };
    static std::optional<Ink> inkOf(const testsupport::GuiRobot& on, const std::string& elementId) {
        const std::optional<GdkRectangle> frame = on.frameOnCanvas(elementId);
        const std::optional<std::string> png = on.screenshotPng();
        if (!frame || !png)
            return std::nullopt;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
        gdk_pixbuf_loader_close(loader, nullptr);
        GdkPixbuf* shot = gdk_pixbuf_loader_get_pixbuf(loader);
        std::vector<int> grey;
        const int x0 = std::max(0, frame->x), y0 = std::max(0, frame->y);
        const int x1 = shot ? std::min(gdk_pixbuf_get_width(shot), frame->x + frame->width) : 0;
        const int y1 = shot ? std::min(gdk_pixbuf_get_height(shot), frame->y + frame->height) : 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                                  x * gdk_pixbuf_get_n_channels(shot);
                grey.push_back((p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
            }
        g_object_unref(loader);
        const int width = x1 - x0, height = y1 - y0;
        if (width <= 0 || height <= 0)
            return std::nullopt;
        std::map<int, int> counts;
        for (const int g : grey)
            ++counts[g];
        const int background =
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (std::abs(grey[y * width + x] - background) > 8) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0)
            return std::nullopt;
        Ink ink{right - left + 1, bottom - top + 1, {}};
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                ink.grey.push_back(std::abs(grey[y * width + x] - background));
        return ink;
    }
    // How far one ink is from another: the sum of their differences over the sum of the first's ink (0 the same,
    // about 1 or more for other characters or the same ones in another order); 9 when their sizes differ.
    static double distance(const Ink& a, const Ink& b) {
        if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1)
            return 9;
        long differences = 0, total = 0;
        for (int y = 0; y < std::min(a.height, b.height); ++y)
            for (int x = 0; x < std::min(a.width, b.width); ++x) {
                differences += std::abs(a.grey[y * a.width + x] - b.grey[y * b.width + x]);
                total += a.grey[y * a.width + x];
            }
        return total > 0 ? static_cast<double>(differences) / static_cast<double>(total) : 9;
    }
    static std::string pasteboard() {
        return mac::Pasteboard::general().stringForType(mac::kPasteboardTypeString).value_or(std::string());
    }
    static bool holdsADirectionMark(const std::string& text) {
        for (const char* mark :
             {"\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9", "\xE2\x80\x8E", "\xE2\x80\x8F",
              "\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE"})
            if (text.find(mark) != std::string::npos)
                return true;
        return false;
    }

    // The inks of each value, by language.
    std::map<std::string, std::map<int, Ink>> inks_;
    void keepInk(const testsupport::GuiRobot& on, const std::string& elementId, int lcid) {
        const std::optional<Ink> ink = inkOf(on, elementId);
        EXPECT_TRUE(ink) << elementId << " shows no ink";
        if (ink)
            inks_[elementId][lcid] = *ink;
    }
    // Every language's ink of each value is the English one's.
    void expectTheEnglishInk() {
        for (const auto& [elementId, byLanguage] : inks_) {
            ASSERT_TRUE(byLanguage.count(1033)) << elementId;
            for (const auto& [lcid, ink] : byLanguage) {
                const Ink& english = byLanguage.at(1033);
                EXPECT_LT(distance(english, ink), 0.2)
                    << elementId << " in " << lcid << ": " << distance(english, ink) << " (" << ink.width << "x"
                    << ink.height << ", English " << english.width << "x" << english.height << ")";
            }
        }
    }
};

TEST_F(ValuesScreenTest, valuesAreDrawnInTheOrderTypedInEachLanguageAndCopiedAsTheyAre) {
    for (const int lcid : {1033, 1031, 1037}) {
        SCOPED_TRACE(lcid);
        const std::string language = std::to_string(lcid);
        HSResourceLoader::resourceLoader()->setLcid(lcid);
        // The success page with the network typed as "2024 Home" and the password "42 blue kettle".
        ASSERT_TRUE(start([gate = gate_](VazavevAduroroThreadObject& w) {
            w.settings()->setWirelessSSID(std::string("2024 Home"));
            w.setThreadObject(std::string("42 blue kettle"), WorkerKey::kCurrentAdminPassword);
            w.postNotification(kHSCThreadFinishedSuccessfully);
            waitOutsideTheClock([&w, gate] { return gate->load() || !w.flagsClear(); });
            return VazavevAduroroErrorCode(kVAErrorCancelled);
        })) << robot.lastProblem();
        ASSERT_TRUE(robot.waitForShown("SuccessPage")) << robot.lastProblem() << log_.text();
        ASSERT_TRUE(robot.waitForShown("AdminPasswordValue")) << robot.lastProblem();
        EXPECT_EQ(robot.find("NetworkNameValue")->stringPropertyWithName("Text"), "2024 Home");
        ASSERT_TRUE(settle());
        keepInk(robot, "NetworkNameValue", lcid);
        keepInk(robot, "AdminPasswordValue", lcid);
        EXPECT_TRUE(robot.screenshot("setup-values-success-" + language + ".png"));
        ASSERT_TRUE(robot.click("CopyPassword")) << robot.lastProblem();
        EXPECT_TRUE(robot.waitFor([] { return pasteboard() == "42 blue kettle"; })) << pasteboard();

        // The customer-support sheet: the support line's number.
        ASSERT_TRUE(settle() && robot.click("ShowCustomerSupport")) << robot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitForShown("CustomerSupportPhone")) << sheetRobot.lastProblem();
        EXPECT_EQ(sheetRobot.find("CustomerSupportPhone")->stringPropertyWithName("Text"), "+1 555 0134 2270");
        ASSERT_TRUE(settle());
        keepInk(sheetRobot, "CustomerSupportPhone", lcid);
        EXPECT_TRUE(shot("setup-values-support-" + language + ".png"));
        robot.key(XK_Return);
        ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
        ASSERT_NO_FATAL_FAILURE(stop());

        // The error details of a failed run (its description a sentence of the page's language), its code "-6003".
        ASSERT_TRUE(start([](VazavevAduroroThreadObject&) { return VazavevAduroroErrorCode(kVAErrorWrongModelName); }))
            << robot.lastProblem();
        ASSERT_TRUE(robot.waitForShown("FailurePage")) << robot.lastProblem();
        ASSERT_NO_FATAL_FAILURE(openErrorDetails());
        const std::shared_ptr<DetailsSheet> details = DetailsSheet::openSheet();
        ASSERT_TRUE(details && details->sheet() && details->sheet()->rootElement());
        details->sheet()->rootElement()->setValueForBinding(std::string("-6003"), "ErrorCode");
        details->scheduleUpdate();
        ASSERT_TRUE(sheetRobot.waitFor([this] {
            return sheetRobot.find("ErrorCodeValue")->stringPropertyWithName("Text") == "-6003" && settle();
        }));
        keepInk(sheetRobot, "ErrorCodeValue", lcid);
        EXPECT_TRUE(shot("setup-values-error-details-" + language + ".png"));
        ASSERT_TRUE(sheetRobot.click("CopyDetails")) << sheetRobot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitFor([] { return pasteboard().find("-6003") != std::string::npos; })) << pasteboard();
        EXPECT_NE(pasteboard().find("TVK10A1234AB12C"), std::string::npos) << pasteboard();
        EXPECT_FALSE(holdsADirectionMark(pasteboard())) << pasteboard();
        ASSERT_TRUE(settle() && sheetRobot.click("Cancel")) << sheetRobot.lastProblem();
        ASSERT_TRUE(robot.waitFor([this] { return peer() && !peer()->sheet(); }));
        ASSERT_NO_FATAL_FAILURE(stop());
    }
    HSResourceLoader::resourceLoader()->setLcid(1033);
    expectTheEnglishInk();
}

} // namespace
