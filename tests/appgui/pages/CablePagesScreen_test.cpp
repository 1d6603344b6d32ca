// The cable, question and update pages on screen: the set-up wizard (the shell over the wizard framework)
// with the built content file and pictures, the pages of these tests real and the others standing still,
// driven by the GUI robot through XTest alone, with a screenshot of every page.

#include "app/pages/PagesTestSupport.h"
#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/delegate/SetupWizardControllerDelegate.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/SetupPages.h"
#include "app/pages/WorkerQuestionPageState.h"
#include "app/state/SetupWizardState.h"
#include "appshell/HSWizardShell.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/Bundle.h"
#include "mac/NotificationCenter.h"
#include "macgtk/GtkWindowShelf.h"
#include "platform/setup/HSSettings.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "support/ShellDisplay.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

namespace fs = std::filesystem;

// Used only while the build has no frame file of its own: the content area, the button row and the layer
// that sheets cover the page with.
constexpr const char* kStandInFrame = R"(<?xml version="1.0" encoding="utf-8"?>
<Window Title="Tarvolk Rurarud" BackgroundColor="#ececec">
  <OverlapPanel>
    <VerticalPanel InnerPaddingLeft="20" InnerPaddingRight="20" InnerPaddingTop="20" InnerPaddingBottom="14"
                   PaddingBetweenChildren="12" FontSize="13">
      <OverlapPanel Id="DialogContent" MinWidth="560" MinHeight="330"/>
      <HorizontalPanel Id="DialogButtons" HorizontalAlignment="Right" PaddingBetweenChildren="8"/>
    </VerticalPanel>
    <OverlapPanel Id="PopupLayer" Collapsed="true" FillHorizontal="true" FillVertical="true" BackgroundColor="#808080">
      <OverlapPanel Id="PopupContainer"/>
    </OverlapPanel>
  </OverlapPanel>
</Window>
)";

constexpr const char* kInstructionsPage = "HotspotInstructionsPageStateIdentifier";

// The instructions page standing still with its buttons as a set-up without DSL shows them: Back closed, Next open,
// leading to the first step of the cable sequence.
class InstructionsStandIn : public HSWizardState {
public:
    InstructionsStandIn() : HSWizardState(kInstructionsPage, std::string("HotspotInstructionsPage")) {}
    void prepareWithSessionData(wizard::WizardSessionData& session) override {
        HSWizardState::prepareWithSessionData(session);
        setBindingsWithDictionary({{"BackNextButtonsVisible", "true"},
                                   {"BackButtonEnabled", "false"},
                                   {"NextButtonEnabled", "true"},
                                   {"CancelButtonEnabled", "true"}});
        setNextStateIdentifier(std::string("HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"));
    }
};

// The set-up delegate starting at the test's page, with the other pages' classes than the headless tests' of these
// pages standing still (plain pages showing their panes, the instructions page with its buttons), so that no worker
// or metric starts under these tests.
class ScreenSetupDelegate : public SetupWizardControllerDelegate {
public:
    explicit ScreenSetupDelegate(std::string first) : first_(std::move(first)) {}
    std::optional<std::string> initialStateIdentifier() override { return first_; }
    std::map<std::string, std::shared_ptr<wizard::WizardState>> registeredStates() override {
        auto states = SetupWizardControllerDelegate::registeredStates();
        for (const SetupPage& row : SetupPageTable())
            if (!pagestest::ownPage(row.className))
                states[row.identifier] = std::make_shared<HSWizardState>(row.identifier, row.pane);
        states[kInstructionsPage] = std::make_shared<InstructionsStandIn>();
        return states;
    }

private:
    std::string first_;
};

class CablePagesScreenTest : public apptest::AppTest, protected testsupport::ShellDisplay {
protected:
    // The Mac's screen is the private display's, so the centred window is wholly on it.
    explicit CablePagesScreenTest(const char* language = "en")
        : AppTest(apptest::worldWith([language](mac::Value& host) {
              host.set("Screens", mac::Value::array({mac::Value::dictionary({{"Width", 800}, {"Height", 600}})}));
              host.set("Languages", mac::Value::array({language}));
          })) {}

    void SetUp() override {
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        // The built pages and pictures among the bundle's resources.
        const fs::path resources = root_.host(mac::Bundle::main()->resourcePath());
        const fs::path built = fs::path(RS_BINARY_DIR) / "resources";
        for (const auto& language : fs::directory_iterator(built / "lcid"))
            for (const auto& entry : fs::directory_iterator(language.path()))
                if (entry.path().extension() == ".zinq")
                    fs::copy_file(entry.path(),
                                  resources / "lcid" / language.path().filename() / entry.path().filename(),
                                  fs::copy_options::overwrite_existing);
        for (const auto& entry : fs::directory_iterator(built / "pictures"))
            fs::copy_file(entry.path(), resources / entry.path().filename(), fs::copy_options::overwrite_existing);
        if (!fs::exists(resources / "lcid" / "1033" / "TeskDialogFrame.zinq") &&
            !fs::exists(resources / "TeskDialogFrame.zinq"))
            root_.writeFile(mac::Bundle::main()->resourcePath() + "/TeskDialogFrame.zinq", kStandInFrame);
        const std::string bundle = mac::Bundle::main()->bundlePath();
        root_.writeFile(bundle.substr(0, bundle.find_last_of('/')) + "/Settings/Settings.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings ModelName=\"Vd52\"/>\n");
        HSSettings::resetSharedSettings();
        ASSERT_TRUE(attachDisplay());
        ZinqInitialize();
        NotificationReceiver::globalReceiver().reset();
    }
    void TearDown() override {
        if (shell_)
            if (auto page = shell_->controller()->currentState())
                page->exit();
        shell_.reset();
        delegate_.reset();
        detachDisplay();
        NotificationReceiver::globalReceiver().reset();
        VazavevAduroroThreadObject::invalidateGlobalObject();
        HSSettings::resetSharedSettings();
    }

    // The wizard on screen at its first page.
    void show(const std::string& first) {
        delegate_ = std::make_shared<ScreenSetupDelegate>(first);
        delegate_->setResourceLoader(HSResourceLoader::resourceLoader());
        shell_ = HSWizardShell::create(delegate_);
        ASSERT_TRUE(shell_);
        shell_->loadMainWizardUI();
    }
    std::shared_ptr<wizard::WizardState> page(const std::string& identifier) {
        return shell_->controller()->currentState() &&
                       shell_->controller()->currentState()->stateIdentifier() == identifier
                   ? shell_->controller()->currentState()
                   : nullptr;
    }
    std::string current() {
        auto state = shell_->controller()->currentState();
        return state ? state->stateIdentifier() : std::string();
    }
    // A worker notification, as the worker posts it on the main loop.
    void post(const std::string& name) { mac::NotificationCenter::defaultCenter().postOnMain(name); }
    void userClickedNext() {
        shell_->controller()->sessionData()->persistentData()->setValue(mac::Value(true),
                                                                        kUserClickedNextOnFirstPageKey);
    }
    // Waits for the pane, then keeps a screenshot of the window.
    void showsAndIsPhotographed(const std::string& pane, const std::string& name) {
        ASSERT_TRUE(robot_.waitForShown(pane)) << robot_.lastProblem();
        photograph("setup-" + name + ".png");
    }
    // Keeps a screenshot of the window once it has been painted again.
    void photograph(const std::string& file) {
        macgtk::GtkWindowPeer* peer = shelf_->frontPeer();
        ASSERT_TRUE(peer);
        const int before = peer->frames();
        peer->setNeedsDisplay();
        ASSERT_TRUE(robot_.waitFor([&] { return shelf_->frontPeer() == peer && peer->frames() > before; }));
        gdk_display_sync(gdk_display_get_default());
        EXPECT_TRUE(robot_.screenshot(file)) << file;
    }

    // From the instructions to the first cable step by Next, then Back by the keyboard (Tab to it, Space): the
    // instructions again, whose Back is closed; the focus is on their default button, Next, not left on the disabled
    // Back, and its ring shows. Photographed.
    void backByTheKeyboardToTheInstructions(const std::string& name) {
        ASSERT_NO_FATAL_FAILURE(show(kInstructionsPage));
        ASSERT_TRUE(robot_.waitForShown("HotspotInstructionsPage")) << robot_.lastProblem();
        ASSERT_TRUE(robot_.click("NextButton")) << robot_.lastProblem();
        ASSERT_TRUE(robot_.waitForShown("HotspotInstructionsWiredUnplugFromPCPage")) << robot_.lastProblem();
        ASSERT_TRUE(robot_.focusByTab("BackButton")) << robot_.lastProblem();
        robot_.key(XK_space);
        ASSERT_TRUE(robot_.waitForShown("HotspotInstructionsPage")) << robot_.lastProblem();
        EXPECT_EQ(current(), kInstructionsPage);
        ASSERT_TRUE(robot_.waitFor([this] { return robot_.find("BackButton")->boolPropertyWithName("Disabled"); }));
        EXPECT_TRUE(robot_.waitFor([this] { return robot_.hasFocus("NextButton"); })) << "Next has no focus";
        EXPECT_FALSE(robot_.hasFocus("BackButton"));
        // The ring beside Next: two pixels outside the middle of its left edge.
        EXPECT_TRUE(robot_.waitFor([this] {
            const std::optional<GdkRectangle> next = robot_.frameOnCanvas("NextButton");
            const auto rgb = next ? robot_.pixel(next->x - 2, next->y + next->height / 2) : std::nullopt;
            return rgb && (*rgb)[2] > 180 && (*rgb)[2] - (*rgb)[0] > 100;
        })) << "no focus ring beside Next";
        photograph("setup-" + name + ".png");
    }

    std::shared_ptr<ScreenSetupDelegate> delegate_;
    std::shared_ptr<HSWizardShell> shell_;
    testsupport::GuiRobot robot_{[this] {
                                     return shell_ && shell_->controller()->teskWizard()
                                                ? shell_->controller()->teskWizard()->rootElement()
                                                : nullptr;
                                 },
                                 [this]() -> GtkWidget* {
                                     auto* peer = shelf_->frontPeer();
                                     return peer ? peer->canvas() : nullptr;
                                 }};
};

TEST_F(CablePagesScreenTest, theCableSequenceByClicks) {
    ASSERT_NO_FATAL_FAILURE(show("HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"));
    const std::pair<const char*, const char*> steps[] = {
        {"HotspotInstructionsWiredUnplugFromPCPage", "unplug-from-mac"},
        {"HotspotInstructionsWiredUnplugFromModemPage", "unplug-modem"},
        {"HotspotInstructionsPowerupPage", "power-up-router"},
        {"HotspotInstructionsPlugIncludedIntoHotspotPage", "cable-into-router"},
        {"HotspotInstructionsPlugIncludedIntoModemPage", "cable-into-modem"},
    };
    for (const auto& [pane, name] : steps) {
        SCOPED_TRACE(pane);
        ASSERT_NO_FATAL_FAILURE(showsAndIsPhotographed(pane, name));
        ASSERT_TRUE(robot_.click("NextButton")) << robot_.lastProblem();
    }
    ASSERT_TRUE(robot_.waitForShown("DidezezingPage")) << robot_.lastProblem();
    EXPECT_EQ(current(), "DidezezingPageStateIdentifier");
}

TEST_F(CablePagesScreenTest, backWalksTheSequenceBackwards) {
    ASSERT_NO_FATAL_FAILURE(show("HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"));
    const char* const panes[] = {"HotspotInstructionsWiredUnplugFromPCPage",
                                 "HotspotInstructionsWiredUnplugFromModemPage", "HotspotInstructionsPowerupPage",
                                 "HotspotInstructionsPlugIncludedIntoHotspotPage",
                                 "HotspotInstructionsPlugIncludedIntoModemPage"};
    for (const char* pane : panes) {
        ASSERT_TRUE(robot_.waitForShown(pane)) << robot_.lastProblem();
        if (pane != panes[4])
            ASSERT_TRUE(robot_.click("NextButton")) << robot_.lastProblem();
    }
    for (int i = 3; i >= 0; --i) {
        ASSERT_TRUE(robot_.click("BackButton")) << robot_.lastProblem();
        ASSERT_TRUE(robot_.waitForShown(panes[i])) << robot_.lastProblem();
    }
}

TEST_F(CablePagesScreenTest, backToAPageWhoseBackIsClosedGivesTheFocusToNext) {
    backByTheKeyboardToTheInstructions("back-focus-on-next");
}

TEST_F(CablePagesScreenTest, theWorkersQuestionsAndTheirSecondTime) {
    ASSERT_NO_FATAL_FAILURE(show("HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"));
    userClickedNext();
    struct Question {
        const char* notification;
        const char* pane;
        const char* stillNotFixed;
        const char* name;
    };
    const Question questions[] = {
        {"HSCNeedLANCable", "LANCableInstructionsPage", "LANCableStillNotFixed", "lan-cable"},
        {"HSCNeedWANCable", "WANCableInstructionsPage", "WANCableStillNotFixed", "wan-cable"},
        {"HSCAirportNeedsPower", "PowerOnAirportPage", "AirportPowerStillNotFixed", "wifi-power"},
        {"HSCGatewayConflict", "ConflictingGatewaysPage", "GatewayConflictStillNotFixed", "gateway-conflict"},
        {"HSCRebootModem", "RebootModemPage", "ModemStillNotFixed", "restart-modem"},
    };
    for (const Question& q : questions) {
        SCOPED_TRACE(q.pane);
        post(q.notification);
        ASSERT_NO_FATAL_FAILURE(showsAndIsPhotographed(q.pane, q.name));
        // The modem page always says the problem may remain.
        if (std::string(q.notification) != "HSCRebootModem")
            EXPECT_FALSE(robot_.isShown(q.stillNotFixed));
        // The same question again: the page stays and says the problem is still there.
        post(q.notification);
        ASSERT_TRUE(robot_.waitForShown(q.stillNotFixed)) << robot_.lastProblem();
        photograph(std::string("setup-") + q.name + "-again.png");
    }
}

TEST_F(CablePagesScreenTest, theUpdatePageWhileCheckingAndDownloading) {
    ASSERT_NO_FATAL_FAILURE(show("HotspotPreemptiveUpdatePageStateIdentifier"));
    // The page's check stays away: only its screens are looked at here.
    auto update = page("HotspotPreemptiveUpdatePageStateIdentifier");
    ASSERT_TRUE(update);
    mac::MainLoop::main().cancelPerforms(update.get());
    ASSERT_NO_FATAL_FAILURE(showsAndIsPhotographed("HotspotPreemptiveUpdatePage", "update-checking"));
    EXPECT_TRUE(robot_.isShown("CheckingText"));
    EXPECT_FALSE(robot_.isShown("DownloadingText"));
    EXPECT_FALSE(robot_.isShown("DownloadingTitle"));
    update->setValueForBinding(std::string("true"), "DownloadingUpdate");
    ASSERT_TRUE(robot_.waitForShown("DownloadingText")) << robot_.lastProblem();
    EXPECT_TRUE(robot_.isShown("DownloadingTitle"));
    EXPECT_FALSE(robot_.isShown("CheckingText"));
    photograph("setup-update-downloading.png");
}

// Hebrew: the pages right to left, in their Hebrew texts.
class CablePagesHebrewScreenTest : public CablePagesScreenTest {
protected:
    CablePagesHebrewScreenTest() : CablePagesScreenTest("he") {}
};

TEST_F(CablePagesHebrewScreenTest, aQuestionPageAndACableStepInHebrew) {
    ASSERT_NO_FATAL_FAILURE(show("HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"));
    ASSERT_NO_FATAL_FAILURE(showsAndIsPhotographed("HotspotInstructionsWiredUnplugFromPCPage", "he-unplug-from-mac"));
    userClickedNext();
    post("HSCNeedLANCable");
    ASSERT_NO_FATAL_FAILURE(showsAndIsPhotographed("LANCableInstructionsPage", "he-lan-cable"));
}

TEST_F(CablePagesHebrewScreenTest, backToAPageWhoseBackIsClosedGivesTheFocusToNextInHebrew) {
    backByTheKeyboardToTheInstructions("he-back-focus-on-next");
}

} // namespace
