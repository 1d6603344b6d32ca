// Setup on a display, driven as a user drives it (XTest clicks and keys only): the licence window in English,
// reloaded in German and in mirrored Hebrew by its language drop-down with the menus and the menu bar's titles
// retitled, Cancel quitting (hidden first, torn down in order); the Hebrew window and agreement sheet as the English
// ones mirrored; the agreement's sheet, reached and closed by the keyboard alone (Tab, Return, Escape); OK after the
// acceptance box opening the wizard on the update page, or with an already-set-up settings file on the connecting
// page; the wizard's window keeping one size and one centre from page to page in each language. Screenshots of every
// window are kept.

#include "appgui/MirrorCheck.h"
#include "appshell/AppTestSupport.h"

#include "app/delegate/HSApplicationMain.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/StringCase.h"
#include "mac/UserDefaults.h"
#include "mac/Workspace.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/Window.h"
#include "macgtk/GtkApplicationPeer.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/HSSettings.h"
#include "services/LicenceAgreement.h"
#include "services/ProductIdentity.h"
#include "setup/worker/StartupChecks.h"
#include "support/HelperFixture.h"
#include "support/ShellDisplay.h"
#include "wizard/controller/WizardController.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/elements/ZinqControl.h"
#include "zinq/elements/ZinqHyperLink.h"
#include "zinq/views/JovPopUpButton.h"

#include <array>
#include <cstdlib>

namespace {

constexpr const char* kSetupPath = "/Volumes/Tarvolk/Setup.app/Contents/MacOS/Setup";

// The labels of the items of the menu bar's menus, in order ("" for a separator).
std::vector<std::string> menuBarItemLabels(GtkWidget* menuBar) {
    std::vector<std::string> labels;
    GList* menus = gtk_container_get_children(GTK_CONTAINER(menuBar));
    for (GList* menu = menus; menu; menu = menu->next) {
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu->data));
        if (!submenu)
            continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(submenu));
        for (GList* item = items; item; item = item->next) {
            const char* label = GTK_IS_MENU_ITEM(item->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)) : "";
            labels.emplace_back(label ? label : "");
        }
        g_list_free(items);
    }
    g_list_free(menus);
    return labels;
}

// The titles the menu bar shows.
std::vector<std::string> menuBarTitles(GtkWidget* menuBar) {
    std::vector<std::string> titles;
    GList* menus = gtk_container_get_children(GTK_CONTAINER(menuBar));
    for (GList* menu = menus; menu; menu = menu->next)
        if (const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(menu->data)))
            titles.emplace_back(label);
    g_list_free(menus);
    return titles;
}

bool contains(const std::vector<std::string>& all, const std::string& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

class SetupWizardScreenTest : public simhelper::SharedHelperFixture, protected testsupport::ApplicationOnDisplay {
protected:
    SetupWizardScreenTest() : SharedHelperFixture(world()) {}

    // The Mac's screen is the private display's (800 by 600), so the centred windows are wholly on it.
    static mac::Value world() {
        mac::Value w = apptest::worldWith([](mac::Value& host) {
            host.set(
                "Screens",
                mac::Value::array({mac::Value::dictionary({{"Width", mac::Value(800)}, {"Height", mac::Value(600)}})}));
        });
        mac::Value tools = w["Tools"].isDictionary() ? w["Tools"] : mac::Value(mac::Dictionary{});
        tools.set(kGroupsToolPath, "sim/groups/sim-groups");
        w.set("Tools", tools);
        return w;
    }
    void SetUp() override {
        SharedHelperFixture::SetUp();
        if (!macgtk::test::XvfbDisplay::ensure())
            GTEST_FAIL() << macgtk::test::XvfbDisplay::why();
        mac::UserDefaults::standard().reset();
        HSStoredPreferences::resetSharedPreferences();
        HSSettings::resetSharedSettings();
        log_ = std::make_unique<testsupport::AppLog>();
        ASSERT_TRUE(beginOnDisplay());
        watchSheets();
    }
    void TearDown() override {
        stopWatchingSheets();
        endOnDisplay();
        HSStoredPreferences::resetSharedPreferences();
        HSSettings::resetSharedSettings();
        SharedHelperFixture::TearDown();
    }
    static void TearDownTestSuite() { simhelper::SharedHelper::end(); }

    bool launch(std::vector<std::string> arguments = {kSetupPath}) {
        launch_ = HSApplicationLaunch(std::move(arguments), HSMakeShellWizardController, HSMakeLicenceWindow);
        return !launch_.status && launch_.delegate;
    }
    std::shared_ptr<HSEULAWizard> licenceWindow() const {
        return launch_.delegate ? std::dynamic_pointer_cast<HSEULAWizard>(launch_.delegate->eulaWizard()) : nullptr;
    }
    // Picks the drop-down's item `steps` below (negative: above) the chosen one, through its pop-up.
    void chooseLanguage(int steps) {
        ASSERT_TRUE(robot.click("LanguageSelectionDropDown")) << robot.lastProblem();
        // The pop-up takes the keys once it is up.
        const auto dropDown = std::dynamic_pointer_cast<ZinqDropDown>(robot.find("LanguageSelectionDropDown"));
        ASSERT_TRUE(dropDown && dropDown->popupButton());
        GtkWidget* combo = frontPeer()->nativeLayer().widgetFor(*dropDown->popupButton());
        ASSERT_TRUE(combo);
        ASSERT_TRUE(robot.waitFor([&] {
            gboolean shown = FALSE;
            g_object_get(combo, "popup-shown", &shown, nullptr);
            return shown == TRUE;
        }));
        for (int i = 0; i < std::abs(steps); ++i)
            robot.key(steps > 0 ? XK_Down : XK_Up);
        robot.key(XK_Return);
    }
    // Waits for the licence window of a language: a new window whose drop-down shows that language.
    bool waitForLicenceIn(int lcid, const std::shared_ptr<HSEULAWizard>& previous) {
        return robot.waitFor([&] {
            const auto licence = licenceWindow();
            return licence && licence != previous && HSResourceLoader::resourceLoader()->lcid() == lcid &&
                   robot.isShown("AcceptedEula");
        }) && waitForPainted();
    }
    // A check box is ticked by a click on its box.
    bool clickBox(const std::string& elementId) {
        if (!robot.waitForShown(elementId))
            return false;
        const GdkRectangle frame = *robot.frameOnCanvas(elementId);
        macgtk::test::clickAt(frontCanvas(), frame.x + frame.height / 2, frame.y + frame.height / 2);
        return true;
    }
    // Moves the window in front sideways until the element's middle is on the private screen (a window wider
    // than the screen is placed with its left end on it), so that a click reaches the element itself.
    bool bringOnScreen(const std::string& elementId) {
        if (!robot.waitForShown(elementId))
            return false;
        GtkWidget* canvas = frontCanvas();
        GtkWindow* toplevel = GTK_WINDOW(gtk_widget_get_toplevel(canvas));
        GdkRectangle screen{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(gtk_widget_get_display(canvas), 0), &screen);
        const int screenWidth = screen.width;
        const auto middleOnScreen = [&] {
            gint x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(canvas), &x, &y);
            const GdkRectangle frame = *robot.frameOnCanvas(elementId);
            return x + frame.x + frame.width / 2;
        };
        const int middle = middleOnScreen();
        if (middle >= 0 && middle < screenWidth)
            return true;
        gint x = 0, y = 0;
        gtk_window_get_position(toplevel, &x, &y);
        gtk_window_move(toplevel, x - (middle - screenWidth / 2), y);
        return robot.waitFor([&] {
            const int now = middleOnScreen();
            return now >= 0 && now < screenWidth;
        });
    }
    std::string text(const std::string& elementId) const {
        const auto element = robot.find(elementId);
        return element ? element->text() : std::string();
    }
    // The agreement shown tells the user to choose the buttons by the titles they have: both phrases are in it, and
    // each holds its button's title.
    void expectAgreementNames(const std::string& okPhrase, const std::string& cancelPhrase) {
        ASSERT_TRUE(robot.waitFor([&] { return !text("EulaText").empty(); }));
        const std::string agreement = text("EulaText");
        EXPECT_NE(agreement.find(okPhrase), std::string::npos) << okPhrase;
        EXPECT_NE(agreement.find(cancelPhrase), std::string::npos)
            << cancelPhrase << " (the button is " << text("CancelButton") << ")";
        EXPECT_NE(okPhrase.find(text("OkButton")), std::string::npos);
        EXPECT_NE(cancelPhrase.find(text("CancelButton")), std::string::npos);
    }
    std::string string(unsigned id) const {
        return HSResourceLoader::resourceLoader()->localizedStringForID(id).value_or("");
    }
    // The quit finished: hidden before it ended, with the tear-down's lines in order.
    void expectQuitHidFirstAndToreDownInOrder() {
        std::vector<std::string> kinds;
        for (const auto& entry : mac::Journal::entries())
            kinds.push_back(entry["Kind"].asString());
        const auto hide = std::find(kinds.begin(), kinds.end(), "ApplicationHide");
        const auto end = std::find(kinds.begin(), kinds.end(), "ApplicationTerminate");
        EXPECT_NE(hide, kinds.end());
        EXPECT_NE(end, kinds.end());
        EXPECT_LT(hide - kinds.begin(), end - kinds.begin());
        const std::string log = log_->text();
        std::size_t at = 0;
        for (const char* line : {"applicationShouldTerminate -- delaying terminate until \"later\"",
                                 "applicationWillTerminate", "finished cleanup from terminate"}) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << log;
            at = found;
        }
    }

    // What the licence window in one language shows, and its agreement's sheet (opened by its link, closed by
    // Return); both are photographed.
    // How many pixels of the knob's colour the screen shows in an agreement box's left strip and in its right strip
    // (each the scroller's width, inside the border), down the box.
    struct KnobSides {
        int left = 0, right = 0;
    };
    static KnobSides knobSides(const testsupport::GuiRobot& on, const std::string& box) {
        KnobSides sides;
        const std::optional<GdkRectangle> frame = on.frameOnCanvas(box);
        EXPECT_TRUE(frame) << box;
        if (!frame)
            return sides;
        const auto knob = [](const std::optional<std::array<int, 3>>& rgb) {
            return rgb && std::abs((*rgb)[0] - 138) < 14 && std::abs((*rgb)[1] - 153) < 14 &&
                   std::abs((*rgb)[2] - 179) < 14;
        };
        const int middle = static_cast<int>(mac::ScrollView::kScrollerWidth) / 2 + 1;
        for (int y = frame->y + 2; y < frame->y + frame->height - 2; y += 3) {
            sides.left += knob(on.pixel(frame->x + middle, y));
            sides.right += knob(on.pixel(frame->x + frame->width - 1 - middle, y));
        }
        return sides;
    }

    struct LicenceLook {
        mirrortest::Placed ok, cancel, close;
        mirrortest::Edges licence, sheetLicence;
        KnobSides scroller, sheetScroller;
        bool introductionRightToLeft = false, sheetTitleRightToLeft = false;
        std::optional<mac::Image> arrow;
    };
    void lookAtTheLicence(const std::string& language, LicenceLook& look) {
        ASSERT_TRUE(robot.waitFor([&] { return robot.isShown("EulaText") && robot.isShown("ViewEula"); }));
        look.ok = mirrortest::placed(robot.frameOnCanvas("OkButton"), frontRoot());
        look.cancel = mirrortest::placed(robot.frameOnCanvas("CancelButton"), frontRoot());
        look.licence = mirrortest::rtfEdges(robot.find("EulaText"));
        look.scroller = knobSides(robot, "EulaText");
        look.introductionRightToLeft = mirrortest::readsRightToLeft(robot.find("EulaIntroduction"));
        const auto link = std::dynamic_pointer_cast<ZinqHyperLink>(robot.find("ViewEula"));
        ASSERT_TRUE(link);
        look.arrow = link->icon();
        EXPECT_TRUE(robot.screenshot("setup-licence-mirror-" + language + ".png"));

        ASSERT_TRUE(robot.click("ViewEula")) << robot.lastProblem();
        ASSERT_TRUE(robot.waitFor([&] { return sheetCanvas() != nullptr; }));
        ASSERT_TRUE(sheetRobot.waitForShown("CloseEula")) << sheetRobot.lastProblem();
        ASSERT_TRUE(sheetRobot.waitFor([&] { return sheetRobot.isShown("ViewEulaText"); }));
        look.close = mirrortest::placed(sheetRobot.frameOnCanvas("CloseEula"), sheetRoot_);
        look.sheetLicence = mirrortest::rtfEdges(sheetRobot.find("ViewEulaText"));
        look.sheetTitleRightToLeft = mirrortest::readsRightToLeft(sheetRobot.find("ViewEulaTitle"));
        robot.waitFor([&] { return frontPeer()->sheet() && frontPeer()->sheet()->frames() > 0; }, 2000);
        look.sheetScroller = knobSides(sheetRobot, "ViewEulaText");
        EXPECT_TRUE(robot.screenshot("setup-licence-sheet-mirror-" + language + ".png"));
        robot.key(XK_Return);
        ASSERT_TRUE(robot.waitFor([&] { return sheetCanvas() == nullptr; }));
    }

    std::unique_ptr<testsupport::AppLog> log_;
    testsupport::GuiRobot sheetRobot{[this] { return sheetRoot_; }, [this] { return sheetCanvas(); }};
};

TEST_F(SetupWizardScreenTest, theLicenceWindowSpeaksEachLanguageAndCancelQuits) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    TeskLogSetLevel(kTeskLogVerbose);
    EXPECT_TRUE(robot.find("OkButton")->boolPropertyWithName("Disabled"));
    EXPECT_EQ(text("EulaTitle"), "Licence agreement");
    ASSERT_TRUE(robot.waitFor([&] { return robot.isShown("EulaText"); }));
    EXPECT_TRUE(robot.screenshot("setup-licence-english.png"));
    GtkWidget* menuBar = display_->applicationPeer()->menuBar();
    EXPECT_TRUE(contains(menuBarItemLabels(menuBar), "Undo"));
    EXPECT_EQ(menuBarTitles(menuBar), (std::vector<std::string>{"Tarvolk Rurarud", "Edit"}));
    // The agreement names the buttons the window shows; no notice lies beside this program, so none is offered.
    expectAgreementNames("choosing OK", "choose Cancel");
    EXPECT_FALSE(robot.isShown("AdditionalLicenseInfo"));

    // German comes before English in the list of the languages' own names.
    auto english = licenceWindow();
    chooseLanguage(-1);
    ASSERT_TRUE(waitForLicenceIn(1031, english)) << "lcid " << HSResourceLoader::resourceLoader()->lcid();
    EXPECT_EQ(text("EulaTitle"), "Lizenzvereinbarung");
    EXPECT_EQ(text("EulaIntroduction"), string(10201));
    EXPECT_TRUE(robot.waitFor([&] { return contains(menuBarItemLabels(menuBar), "Widerrufen"); }));
    EXPECT_EQ(menuBarTitles(menuBar), (std::vector<std::string>{"Tarvolk Rurarud", "Bearbeiten"}));
    expectAgreementNames("\u201eOK\u201c w\u00e4hlen", "w\u00e4hlen Sie \u201e" + text("CancelButton") + "\u201c");
    EXPECT_TRUE(robot.screenshot("setup-licence-german.png"));

    // Hebrew is last: two below German.
    auto german = licenceWindow();
    chooseLanguage(2);
    ASSERT_TRUE(waitForLicenceIn(1037, german)) << "lcid " << HSResourceLoader::resourceLoader()->lcid();
    EXPECT_EQ(text("EulaTitle"), "הסכם רישיון");
    EXPECT_TRUE(robot.waitFor([&] { return contains(menuBarItemLabels(menuBar), "בטל פעולה"); }));
    EXPECT_EQ(menuBarTitles(menuBar), (std::vector<std::string>{"Tarvolk Rurarud", "עריכה"}));
    expectAgreementNames("ב\"" + text("OkButton") + "\"", "בחר \"" + text("CancelButton") + "\"");
    // Mirrored: the title on the right, the language drop-down and the OK button on the left of Cancel.
    const auto title = robot.frameOnCanvas("EulaTitle");
    const auto dropDown = robot.frameOnCanvas("LanguageSelectionDropDown");
    const auto ok = robot.frameOnCanvas("OkButton");
    const auto cancel = robot.frameOnCanvas("CancelButton");
    ASSERT_TRUE(title && dropDown && ok && cancel);
    EXPECT_LT(dropDown->x, title->x);
    EXPECT_LT(ok->x, cancel->x);
    EXPECT_TRUE(robot.screenshot("setup-licence-hebrew.png"));

    ASSERT_TRUE(robot.click("CancelButton")) << robot.lastProblem();
    auto& application = mac::Application::shared();
    ASSERT_TRUE(robot.waitFor([&] { return application.hasTerminated(); }));
    EXPECT_EQ(application.exitStatus(), 0);
    EXPECT_FALSE(IsEulaHashCurrent());
    EXPECT_NE(log_->text().find("EULA not accepted"), std::string::npos);
    expectQuitHidFirstAndToreDownInOrder();
}

// With the model's notice beside the program the licence window offers it, and the link opens it.
TEST_F(SetupWizardScreenTest, theAdditionalLicenceInformationOpensTheNoticeBesideTheProgram) {
    const std::string notice =
        "/Volumes/Tarvolk/Legal/" + mac::lowercaseString(GetSiblingModelName()) + ".license.notice.html";
    root_.writeFile(notice, "<html><body>Notices</body></html>");
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AdditionalLicenseInfo")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_TRUE(robot.screenshot("setup-licence-additional-information.png"));
    mac::Journal::clear();
    ASSERT_TRUE(robot.click("AdditionalLicenseInfo")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([] { return !mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).empty(); }));
    EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).front()["URL"].asString(), "file://" + notice);
}

// The Hebrew licence window is the English one mirrored: its buttons stand where the English ones stand in the
// mirror, the agreement's lines and the introduction start at the right edge, its scroller stands at the left, the
// links' arrow is the English one mirrored; the agreement's sheet likewise.
TEST_F(SetupWizardScreenTest, theHebrewLicenceIsTheEnglishOneMirrored) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    LicenceLook english, hebrew;
    ASSERT_NO_FATAL_FAILURE(lookAtTheLicence("1033", english));
    // Hebrew is the language after English in the drop-down.
    const auto englishWindow = licenceWindow();
    chooseLanguage(1);
    ASSERT_TRUE(waitForLicenceIn(1037, englishWindow)) << "lcid " << HSResourceLoader::resourceLoader()->lcid();
    ASSERT_NO_FATAL_FAILURE(lookAtTheLicence("1037", hebrew));

    mirrortest::expectMirrored(english.ok, hebrew.ok, "OK");
    mirrortest::expectMirrored(english.cancel, hebrew.cancel, "Cancel");
    mirrortest::expectMirrored(english.close, hebrew.close, "the sheet's Close");
    const struct {
        const char* what;
        mirrortest::Edges english, hebrew;
        KnobSides englishScroller, hebrewScroller;
    } texts[] = {{"the agreement", english.licence, hebrew.licence, english.scroller, hebrew.scroller},
                 {"the agreement in the sheet", english.sheetLicence, hebrew.sheetLicence, english.sheetScroller,
                  hebrew.sheetScroller}};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.what);
        EXPECT_GT(text.english.lines, 20);
        EXPECT_GT(text.hebrew.lines, 20);
        EXPECT_TRUE(text.english.flushLeft && !text.english.flushRight);
        EXPECT_TRUE(text.hebrew.flushRight && !text.hebrew.flushLeft);
        // The scroller's knob stands where the lines end: at the right in English, at the left in Hebrew.
        EXPECT_GT(text.englishScroller.right, 3);
        EXPECT_EQ(text.englishScroller.left, 0);
        EXPECT_GT(text.hebrewScroller.left, 3);
        EXPECT_EQ(text.hebrewScroller.right, 0);
    }
    EXPECT_FALSE(english.introductionRightToLeft || english.sheetTitleRightToLeft);
    EXPECT_TRUE(hebrew.introductionRightToLeft && hebrew.sheetTitleRightToLeft);

    // The arrow points the way the text reads: the Hebrew picture is the English one mirrored, pixel for pixel.
    ASSERT_TRUE(english.arrow && hebrew.arrow);
    const int wide = static_cast<int>(english.arrow->size().width);
    const int high = static_cast<int>(english.arrow->size().height);
    ASSERT_EQ(hebrew.arrow->size(), english.arrow->size());
    int differing = 0, unmirrored = 0;
    for (int y = 0; y < high; ++y)
        for (int x = 0; x < wide; ++x) {
            differing += english.arrow->pixelAt(x, y) != english.arrow->pixelAt(wide - 1 - x, y);
            unmirrored += hebrew.arrow->pixelAt(x, y) != english.arrow->pixelAt(wide - 1 - x, y);
        }
    EXPECT_GT(differing, 0) << "an arrow is not its own mirror image";
    EXPECT_EQ(unmirrored, 0);
}

// Without a mouse: Tab reaches the agreement's text, whose box shows the focus ring, then the link to the whole
// agreement, which Return follows (OK, the default button, stays unpressed); Escape closes the agreement's sheet
// and only it; Escape on the licence window then is its Cancel, which quits. The focused steps are photographed.
TEST_F(SetupWizardScreenTest, theKeyboardAloneOpensTheWholeAgreementAndEscapeClosesIt) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    const auto licence = licenceWindow();
    // Two pixels left of an element, beside the middle of its left edge: the focus ring's colour there.
    const auto ringBeside = [&](const std::string& elementId) {
        return robot.waitFor([&] {
            const std::optional<GdkRectangle> frame = robot.frameOnCanvas(elementId);
            const auto rgb = frame ? robot.pixel(frame->x - 2, frame->y + frame->height / 2) : std::nullopt;
            return rgb && (*rgb)[2] > 180 && (*rgb)[2] - (*rgb)[0] > 100;
        });
    };
    ASSERT_TRUE(robot.focusByTab("EulaText")) << robot.lastProblem();
    EXPECT_TRUE(ringBeside("EulaText")) << "the agreement's box shows the focus";
    EXPECT_TRUE(robot.screenshot("setup-licence-text-focused.png"));
    ASSERT_TRUE(robot.focusByTab("ViewEula")) << robot.lastProblem();
    EXPECT_TRUE(ringBeside("ViewEula")) << "the link shows the focus";
    EXPECT_TRUE(robot.screenshot("setup-licence-link-focused.png"));

    robot.key(XK_Return);
    ASSERT_TRUE(robot.waitFor([&] { return sheetCanvas() != nullptr; }));
    ASSERT_TRUE(sheetRobot.waitForShown("CloseEula")) << sheetRobot.lastProblem();
    EXPECT_FALSE(IsEulaHashCurrent());
    robot.key(XK_Escape);
    ASSERT_TRUE(robot.waitFor([&] { return sheetCanvas() == nullptr; }));
    auto& application = mac::Application::shared();
    EXPECT_FALSE(application.hasTerminated());
    EXPECT_EQ(licenceWindow(), licence);
    robot.key(XK_Escape);
    ASSERT_TRUE(robot.waitFor([&] { return application.hasTerminated(); }));
    EXPECT_FALSE(IsEulaHashCurrent());
}

TEST_F(SetupWizardScreenTest, okAfterTheAcceptanceBoxOpensTheWizardOnTheUpdatePage) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(robot.waitForShown("AcceptedEula")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    // Return presses nothing while OK is disabled: by the time the click after it has opened the agreement's
    // sheet, the licence is still open and not accepted.
    const auto licence = licenceWindow();
    robot.key(XK_Return);
    // The whole agreement in a sheet over the window, closed by Return on its one button.
    ASSERT_TRUE(robot.click("ViewEula")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return frontPeer()->sheet() != nullptr; }));
    EXPECT_EQ(licenceWindow(), licence);
    EXPECT_FALSE(IsEulaHashCurrent());
    robot.waitFor([&] { return frontPeer()->sheet() && frontPeer()->frames() > 1; }, 2000);
    EXPECT_TRUE(robot.screenshot("setup-licence-agreement-sheet.png"));
    robot.key(XK_Return);
    ASSERT_TRUE(robot.waitFor([&] { return frontPeer()->sheet() == nullptr; }));
    ASSERT_TRUE(clickBox("AcceptedEula"));
    ASSERT_TRUE(robot.waitFor([&] { return !robot.find("OkButton")->boolPropertyWithName("Disabled"); }));
    EXPECT_TRUE(robot.screenshot("setup-licence-accepted.png"));
    ASSERT_TRUE(robot.click("OkButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("HotspotPreemptiveUpdatePage")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_FALSE(licenceWindow());
    EXPECT_EQ(wizardController()->currentState()->stateIdentifier(), "HotspotPreemptiveUpdatePageStateIdentifier");
    EXPECT_TRUE(IsEulaHashCurrent());
    // The drop-down was there to choose from: the language shown is kept.
    EXPECT_EQ(HSStoredPreferences::storedPreferences()->getLanguagePreference(), 1033);
    // The licence window's peer is let go once its window is closed.
    ASSERT_TRUE(robot.waitFor([&] { return shelf_->frontPeer() && frontCanvas() == shelf_->frontPeer()->canvas(); }));
    EXPECT_TRUE(robot.screenshot("setup-wizard-update-page.png"));

    // The update page holds a quit while it is current: its check may be downloading.
    auto& application = mac::Application::shared();
    application.terminate();
    mac::MainLoop::main().drain();
    EXPECT_FALSE(application.hasTerminated());
    EXPECT_EQ(wizardController()->currentState()->stateIdentifier(), "HotspotPreemptiveUpdatePageStateIdentifier");
    // This world has no update service: the check ends and the instructions follow, where a quit is taken.
    ASSERT_TRUE(robot.waitForShown("HotspotInstructionsPage")) << robot.lastProblem();
    TeskLogSetLevel(kTeskLogVerbose);
    application.terminate();
    ASSERT_TRUE(robot.waitFor([&] { return application.hasTerminated(); }));
    expectQuitHidFirstAndToreDownInOrder();
}

TEST_F(SetupWizardScreenTest, anAlreadySetUpSettingsFileOpensTheConnectingPage) {
    StoreEulaHash();
    const std::string settings = "/Users/admin/Desktop/AlreadySetUp.xml";
    root_.writeFile(settings, R"(<Settings ModelName="R1" IsAlreadySetUp="true"/>)");
    ASSERT_TRUE(launch({kSetupPath, "/xml", settings}));
    ASSERT_TRUE(robot.waitForShown("DidezezingPage")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_EQ(wizardController()->currentState()->stateIdentifier(), "DidezezingPageStateIdentifier");
    EXPECT_FALSE(licenceWindow());
    // Cancel is the only way out here: Back is closed for a router already set up, Next while the set-up runs.
    for (const char* button : {"CancelButton", "BackButton", "NextButton"})
        ASSERT_TRUE(robot.waitForShown(button)) << robot.lastProblem();
    EXPECT_FALSE(robot.find("CancelButton")->boolPropertyWithName("Disabled"));
    EXPECT_TRUE(robot.find("BackButton")->boolPropertyWithName("Disabled"));
    EXPECT_TRUE(robot.find("NextButton")->boolPropertyWithName("Disabled"));
    EXPECT_TRUE(robot.screenshot("setup-wizard-connecting-page.png"));
}

TEST_F(SetupWizardScreenTest, aDisabledNextTakesNoClick) {
    StoreEulaHash();
    ASSERT_TRUE(launch());
    // This world has no update service: the instructions follow the update page's check.
    ASSERT_TRUE(robot.waitForShown("HotspotInstructionsPage")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    const auto instructions = wizardController()->currentState();
    ASSERT_TRUE(robot.waitForShown("NextButton")) << robot.lastProblem();
    instructions->setValueForBinding(std::string("false"), "NextButtonEnabled");
    ASSERT_TRUE(robot.waitFor([&] { return robot.find("NextButton")->boolPropertyWithName("Disabled"); }));
    ASSERT_TRUE(bringOnScreen("NextButton"));
    const int painted = frontPeer()->frames();
    robot.waitFor([&] { return frontPeer()->frames() > painted; }, 2000);
    EXPECT_TRUE(robot.screenshot("setup-wizard-next-disabled.png"));
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    // Cancel on the instructions page ends the wizard at once, where the connecting page (had the click gone
    // through) would ask first. The second click comes after the first, so the first was handled by then.
    auto& application = mac::Application::shared();
    ASSERT_TRUE(robot.click("CancelButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return application.hasTerminated(); }));
    EXPECT_FALSE(frontPeer() && frontPeer()->sheet());
}

// The wizard's window keeps one size, the largest page's, and the centre it was placed at from page to page, in each
// language: the update page it opens on and the instructions page after it differ in height, and in German in width
// too. Every frame the window takes from the moment it is shown is recorded.
class SetupWizardWindowSizeTest : public SetupWizardScreenTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SetupWizardScreenTest::SetUp();
        HSSetWindowPresenter([this](const std::shared_ptr<mac::Window>& window) {
            if (!shown_.lock()) {
                shown_ = window;
                frames_.push_back(window->frame());
                for (const char* name : {mac::kWindowDidMoveNotification, mac::kWindowDidResizeNotification})
                    mac::NotificationCenter::defaultCenter().addObserver(
                        name,
                        [this](const mac::Notification& notification) {
                            const auto* const* changed = std::any_cast<const mac::Window*>(&notification.object);
                            const auto window = shown_.lock();
                            if (changed && window && *changed == window.get())
                                frames_.push_back(window->frame());
                        },
                        this);
            }
            shelf_->present(window);
        });
    }
    void TearDown() override {
        mac::NotificationCenter::defaultCenter().removeObservers(this);
        SetupWizardScreenTest::TearDown();
    }

    std::weak_ptr<mac::Window> shown_;
    std::vector<mac::Rect> frames_;
};

TEST_P(SetupWizardWindowSizeTest, theWizardsWindowKeepsOneSizeAndCentreFromPageToPage) {
    const int lcid = GetParam();
    StoreEulaHash();
    HSStoredPreferences::storedPreferences()->setLanguagePreference(lcid);
    ASSERT_TRUE(launch());
    // This world has no update service: the instructions follow the update page's check.
    ASSERT_TRUE(robot.waitForShown("HotspotInstructionsPage")) << robot.lastProblem();
    ASSERT_TRUE(waitForPainted());
    EXPECT_EQ(HSResourceLoader::resourceLoader()->lcid(), lcid);
    EXPECT_TRUE(robot.screenshot("setup-wizard-size-" + std::to_string(lcid) + ".png"));
    ASSERT_FALSE(frames_.empty());
    for (const mac::Rect& frame : frames_) {
        EXPECT_EQ(frame, frames_.front())
            << frame.size.width << " x " << frame.size.height << " at " << frame.origin.x << ", " << frame.origin.y;
    }
    // Centred on the private display's screen (800 by 600, no window manager's panels), where it was placed: the
    // display's, not the world's Mac screen with its menu bar.
    const mac::Rect placed = frames_.front();
    EXPECT_NEAR(placed.origin.x + placed.size.width / 2, 400, 1);
    EXPECT_NEAR(placed.origin.y + placed.size.height / 2, 600 / 2.0, 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, SetupWizardWindowSizeTest, ::testing::Values(1033, 1031, 1037),
                         [](const auto& info) { return "lcid" + std::to_string(info.param); });

} // namespace
