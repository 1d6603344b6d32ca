// The question pages on a real screen: each pane of the wizard's built English content shown in a wizard
// window, the user's answer given by XTest clicks and keys only, a screenshot per page, and the answer
// reaching a worker that waits for it.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/elements/ZinqComplexButton.h"
#include "zinq/elements/ZinqEdit.h"

#include <array>
#include <filesystem>

namespace {

using macgtk::test::XvfbDisplay;

class QuestionPagesScreen : public pagetest::QuestionPageTest {
protected:
    void SetUp() override {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        driver_ = std::make_unique<macgtk::GLibLoopDriver>(mac::MainLoop::main());
        // The controls' faces: the build's drawn pictures among the bundle's resources.
        const std::string resources = mac::Bundle::main()->resourcePath();
        for (const char* picture : {"button.png", "checkbox.png", "radiobutton.png"}) {
            const std::string path = resources + "/" + picture;
            std::filesystem::copy_file(std::filesystem::path(RS_PICTURES_DIR) / picture, root_.host(path),
                                       std::filesystem::copy_options::overwrite_existing);
            zinqHost_->images[picture] = path;
        }
        QuestionPageTest::SetUp();
        if (HasFatalFailure())
            return;
        peer_ = std::make_unique<macgtk::GtkWindowPeer>(wizard_->window());
        peer_->show();
    }
    void TearDown() override {
        QuestionPageTest::TearDown();
        peer_.reset();
        driver_.reset();
        mac::Backend::setCurrent(nullptr);
    }
    bool waitFor(const std::function<bool()>& condition) override { return robot.waitFor(condition); }

    // The page becomes the one on screen: prepared, its pane shown and painted, then run.
    void show(const std::shared_ptr<SetupWizardState>& page, const std::string& pane) {
        zinqHost_->page = page;
        page->prepareWithSessionData(session);
        wizard_->showPaneWithId(pane);
        wizard_->updateZinqNow();
        ASSERT_TRUE(robot.waitForShown(pane)) << robot.lastProblem();
        page->run();
        wizard_->updateZinqNow();
        // The window takes the pane's size: clicks land where the elements are only once the screen follows.
        ASSERT_TRUE(robot.waitFor([&] {
            return gtk_widget_get_allocated_height(peer_->canvas()) ==
                       static_cast<int>(wizard_->window()->contentView()->frame().size.height) &&
                   gtk_widget_get_allocated_width(peer_->canvas()) ==
                       static_cast<int>(wizard_->window()->contentView()->frame().size.width);
        }));
    }
    // A check box or radio button is clicked on its box and title (its matrix), which may be narrower than
    // the element's row.
    bool clickControl(const std::string& elementId) {
        auto control = std::dynamic_pointer_cast<ZinqComplexButton>(wizard_->findElementWithId(elementId));
        if (!control || !control->matrix() || !robot.waitForShown(elementId))
            return false;
        const mac::Rect frame = control->matrix()->frameInWindow();
        const int height = gtk_widget_get_allocated_height(peer_->canvas());
        macgtk::test::clickAt(peer_->canvas(), static_cast<int>(frame.minX() + 8),
                              height - static_cast<int>(frame.minY() + frame.size.height / 2));
        return true;
    }
    std::shared_ptr<MultipleHotspotSSIDsFoundPageState> showNetworkChoice();
    // Printable characters typed as a quick typist does: each key pressed before the one before it is let go
    // (the same key twice is let go in between).
    void typeRolledOver(const std::string& text) {
        GtkWidget* window = peer_->gtkWindow();
        macgtk::test::KeySym down = 0;
        for (const char c : text) {
            const auto key = static_cast<macgtk::test::KeySym>(static_cast<unsigned char>(c));
            if (down == key) {
                macgtk::test::keyUp(window, down);
                down = 0;
            }
            macgtk::test::keyDown(window, key);
            if (down)
                macgtk::test::keyUp(window, down);
            down = key;
        }
        if (down)
            macgtk::test::keyUp(window, down);
    }
    void photograph(const std::string& name) {
        wizard_->updateZinqNow();
        const int before = peer_->frames();
        peer_->setNeedsDisplay();
        robot.waitFor([&] { return peer_->frames() > before; });
        EXPECT_TRUE(robot.screenshot("question-" + name + ".png"));
    }

    std::unique_ptr<macgtk::GLibLoopDriver> driver_;
    std::unique_ptr<macgtk::GtkWindowPeer> peer_;
    testsupport::GuiRobot robot{[this] { return wizard_ ? wizard_->rootElement() : nullptr; },
                                [this] { return peer_ ? peer_->canvas() : nullptr; }};
};

// The network name and password the worker works with.
void workingWirelessValues(VazavevAduroroThreadObject& w) {
    w.setThreadObject(std::string("Tarvolk Home"), WorkerKey::kWorkingWirelessSSID);
    w.setThreadObject(std::string("violet-harbour"), WorkerKey::kWorkingWirelessPassword);
}

TEST_F(QuestionPagesScreen, AdminPasswordTypedAndSent) {
    askQuestion(kHSCWrongAdminPassword);
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    show(page, "WrongAdminPasswordPage");
    ASSERT_TRUE(robot.typeInto("WrongAdminPasswordEdit", "castle9")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] { return pageBinding(*page, "NextButtonEnabled") == "true"; }));
    photograph("admin-password");
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kWorkingAdminPassword), "castle9");
}

TEST_F(QuestionPagesScreen, PPPoEAccountAskedAgain) {
    askQuestion(kHSCNeedPPPoECreds, [](VazavevAduroroThreadObject& w) { w.setBoolThreadValue(false, "FirstTime"); });
    auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
    show(page, "PPPOECredentialsPage");
    ASSERT_TRUE(robot.typeInto("PPPOEUsername", "anna7")) << robot.lastProblem();
    // The password box is reached by the keyboard, as a user without a mouse does; passwords hold
    // capitals, spaces and symbols.
    ASSERT_TRUE(robot.focusByTab("PPPOEPassword")) << robot.lastProblem();
    robot.type("Secret 42!#");
    ASSERT_TRUE(robot.waitFor([&] { return pageBinding(*page, "NextButtonEnabled") == "true"; }))
        << page->findStateElementWithId("PPPOEUsername")->stringValueForProperty("Text") << "|"
        << page->findStateElementWithId("PPPOEPassword")->stringValueForProperty("Text");
    photograph("pppoe-account");
    // The skip box takes the edits out of use, and back.
    ASSERT_TRUE(clickControl("SkipPPPOECredentialsCheckbox")) << robot.lastProblem();
    EXPECT_TRUE(robot.waitFor([&] {
        return page->findStateElementWithId("PPPOECredentialsRowGridPanel")->boolValueForProperty("Disabled");
    }));
    ASSERT_TRUE(clickControl("SkipPPPOECredentialsCheckbox")) << robot.lastProblem();
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kPPPoEUsername), "anna7");
    EXPECT_EQ(answeredText(WorkerKey::kPPPoEPassword), "Secret 42!#");
    EXPECT_FALSE(answeredFlag(WorkerKey::kSkipCredentials));
}

// The network choice page on screen, the worker asking with three routers' networks (listed last first).
std::shared_ptr<MultipleHotspotSSIDsFoundPageState> QuestionPagesScreen::showNetworkChoice() {
    MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting();
    askQuestion(kHSCMultipleHotspotSSIDsFound, [](VazavevAduroroThreadObject& w) {
        mac::Value list(mac::Array{});
        for (const char* name : {"TarvolkAAAAA", "TarvolkBBBBB", "TarvolkCCCCC"})
            list.append(mac::Value::dictionary({{"SSID", std::string(name)}}));
        w.setThreadObject(list, WorkerKey::kMultipleHotspotNetworks);
    });
    auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
    show(page, "MultipleHotspotSSIDsFoundPage");
    return HasFatalFailure() ? nullptr : page;
}

TEST_F(QuestionPagesScreen, NetworkChosenByDoubleClick) {
    auto page = showNetworkChoice();
    ASSERT_TRUE(page);
    photograph("network-choice");
    // Ctrl-click on the selected first row clears the selection: nothing to hand on, Next disabled.
    const auto list = robot.frameOnCanvas("AvailableHotspots");
    ASSERT_TRUE(list);
    macgtk::test::controlKey(peer_->gtkWindow(), true);
    macgtk::test::clickAt(peer_->canvas(), list->x + list->width / 2, list->y + 8);
    macgtk::test::controlKey(peer_->gtkWindow(), false);
    ASSERT_TRUE(robot.waitFor([&] { return pageBinding(*page, "NextButtonEnabled") == "false"; }));
    EXPECT_EQ(wizard_->findElementWithId("AvailableHotspots")->intValueForProperty("SelectedIndex"), -1);
    photograph("network-choice-none-selected");
    // A double click on the middle of the three rows chooses it and acts as Next.
    ASSERT_TRUE(robot.doubleClick("AvailableHotspots")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kOriginalSSID), "TarvolkBBBBB");
}

// A double click on a row other than the selected one chooses that row and presses the default button: Next's
// work is done (the wizard busy, Next taken out of use) and the worker has the row's network.
TEST_F(QuestionPagesScreen, NetworkRowDoubleClickedPressesNext) {
    auto page = showNetworkChoice();
    ASSERT_TRUE(page);
    auto list = wizard_->findElementWithId("AvailableHotspots");
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->intValueForProperty("SelectedIndex"), 0);
    // The last row lists the worker's first network.
    list->childAtIndex(2)->setValueForProperty(std::string("LastNetworkRow"), "Id");
    ASSERT_TRUE(robot.doubleClick("LastNetworkRow")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kOriginalSSID), "TarvolkAAAAA");
    EXPECT_EQ(list->intValueForProperty("SelectedIndex"), 2);
    EXPECT_EQ(globalBinding("Working"), "true");
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
    photograph("network-row-double-clicked");
}

// The sixteen address boxes typed in one go, keys rolled over: the third digit of a box hands the focus to the
// next box before the next key is taken, and the last DNS box keeps it (a fourth digit is refused there).
TEST_F(QuestionPagesScreen, FixedAddressesTypedInOneGo) {
    askQuestion(kHSCNeedDSLSettings);
    auto page = makePage<DSLStaticSettingsPageState>("DSLStaticSettingsPage");
    show(page, "DSLStaticSettingsPage");
    struct Row {
        const char* name;
        std::array<const char*, 4> bytes;
    };
    const Row rows[] = {{"IP", {"192", "168", "001", "010"}},
                        {"Subnet", {"255", "255", "255", "000"}},
                        {"Gateway", {"192", "168", "001", "001"}},
                        {"DNS", {"010", "000", "000", "001"}}};
    std::vector<std::pair<std::string, std::string>> boxes; // id, what it must hold
    std::string digits;
    for (const Row& row : rows)
        for (std::size_t i = 0; i < 4; ++i) {
            boxes.emplace_back(std::string("DSLStaticSettings") + row.name + "Byte" + std::to_string(i + 1),
                               row.bytes[i]);
            digits += row.bytes[i];
        }
    const auto text = [&](const std::string& id) {
        return page->findStateElementWithId(id)->stringValueForProperty("Text");
    };
    // Every key typed so far handled: nothing left for GLib to do.
    const auto settled = [&] { return robot.waitFor([] { return !g_main_context_pending(nullptr); }); };
    ASSERT_TRUE(robot.waitFor([&] { return robot.hasFocus(boxes[0].first); }));
    // Two digits leave the focus where it is.
    robot.type(digits.substr(0, 2));
    ASSERT_TRUE(robot.waitFor([&] { return text(boxes[0].first) == "19"; })) << text(boxes[0].first);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(robot.hasFocus(boxes[0].first));
    // The rest in one burst, and a digit more for the last box.
    typeRolledOver(digits.substr(2) + "7");
    ASSERT_TRUE(robot.waitFor([&] { return !text(boxes.back().first).empty(); }));
    ASSERT_TRUE(settled());
    for (const auto& [id, held] : boxes)
        EXPECT_EQ(text(id), held) << id;
    EXPECT_TRUE(robot.hasFocus(boxes.back().first));
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    photograph("dsl-fixed-addresses-typed");
}

TEST_F(QuestionPagesScreen, GeneratedSettingsChanged) {
    askQuestion(kHSCEditGeneratedSettings, workingWirelessValues);
    auto page = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
    show(page, "EditGeneratedSettingsPage");
    photograph("generated-settings");
    // The name shows in the page's text style, as large as the label beside it.
    const auto edit = std::dynamic_pointer_cast<ZinqEdit>(wizard_->findElementWithId("WirelessSSIDEdit"));
    ASSERT_TRUE(edit && edit->textField() && edit->parent());
    const auto label = std::dynamic_pointer_cast<ZinqBaseElement>(edit->parent()->childAtIndex(0));
    ASSERT_TRUE(label);
    GtkWidget* entry = peer_->nativeLayer().widgetFor(*edit->textField());
    ASSERT_TRUE(entry);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry)), &width, &height);
    mac::TextAttributes style;
    style.font = label->font();
    const mac::Size asLabel = mac::Backend::current().sizeOfText(mac::AttributedString("Tarvolk Home", style), 0);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Tarvolk Home");
    EXPECT_NEAR(width, asLabel.width, 1);
    EXPECT_NEAR(height, asLabel.height, 1);
    ASSERT_TRUE(robot.click("WirelessPasswordEdit")) << robot.lastProblem();
    robot.type("2");
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessSSID), "Tarvolk Home");
    EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword).substr(0, 7), "violet-");
    EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword).size(), std::string("violet-harbour2").size());
}

TEST_F(QuestionPagesScreen, WrongPasswordCorrected) {
    // "InvalidSSIDError" is not set: the password failed.
    askQuestion(kHSCWrongWirelessPassword, workingWirelessValues);
    auto page = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
    show(page, "WrongSSIDOrPasswordPage");
    photograph("wrong-password");
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword), "violet-harbour");
}

TEST_F(QuestionPagesScreen, SettingsUpdateConfirmed) {
    askQuestion(kHSCUpdateSettings, [](VazavevAduroroThreadObject& w) {
        w.setThreadObject(std::string("admin"), WorkerKey::kCurrentAdminPassword);
        w.setThreadObject(std::string("violet-harbour"), WorkerKey::kWorkingWirelessPassword);
        w.setBoolThreadValue(false, WorkerKey::kRadioEnabled);
    });
    auto page = makePage<UpdateSettingsPageState>("UpdateSettingsPage");
    show(page, "UpdateSettingsPage");
    photograph("settings-update");
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    EXPECT_TRUE(workerTookAnswer());
}

TEST_F(QuestionPagesScreen, InstalledToolKeptForTheOtherRouter) {
    askQuestion(kHSCOverwriteInstall);
    auto page = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    show(page, "ChangeInstalledToolAssociationPage");
    ASSERT_TRUE(clickControl("KeepInstalledToolAssociation")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitFor([&] {
        return !page->findStateElementWithId("ChangeInstalledToolAssociation")->boolValueForProperty("Selected");
    }));
    photograph("installation-choice");
    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_FALSE(answeredFlag(WorkerKey::kOverwriteInstall));
}

// Every element of each pane stays inside the pane's width in the long German texts and in mirrored Hebrew.
TEST_F(QuestionPagesScreen, PanesHoldTheirTextsInGermanAndHebrew) {
    struct Language {
        const char* lcid;
        const char* direction;
    };
    const char* const panes[] = {"WrongAdminPasswordPage",
                                 "PPPOECredentialsPage",
                                 "MultipleHotspotSSIDsFoundPage",
                                 "EditGeneratedSettingsPage",
                                 "WrongSSIDOrPasswordPage",
                                 "UpdateSettingsPage",
                                 "ChangeInstalledToolAssociationPage"};
    for (const Language& language : {Language{"1031", "LeftToRight"}, Language{"1037", "RightToLeft"}}) {
        SCOPED_TRACE(language.lcid);
        zinqHost_->layoutDirection = language.direction;
        peer_.reset();
        loadWizard(language.lcid);
        ASSERT_TRUE(wizard_);
        peer_ = std::make_unique<macgtk::GtkWindowPeer>(wizard_->window());
        peer_->show();
        for (const char* pane : panes) {
            SCOPED_TRACE(pane);
            wizard_->showPaneWithId(std::string(pane));
            wizard_->updateZinqNow();
            ASSERT_TRUE(robot.waitForShown(pane)) << robot.lastProblem();
            const mac::Rect bounds = wizard_->findElementWithId(pane)->view()->frameInWindow();
            std::vector<std::shared_ptr<ZinqElement>> open = {wizard_->findElementWithId(pane)};
            while (!open.empty()) {
                const auto element = open.back();
                open.pop_back();
                for (const auto& child : element->children())
                    if (!child->boolPropertyWithName("Collapsed"))
                        open.push_back(child);
                const auto view = element->view();
                if (!view || view->isHiddenOrHasHiddenAncestor())
                    continue;
                const mac::Rect frame = view->frameInWindow();
                EXPECT_GE(frame.minX(), bounds.minX() - 1) << element->elementName() << " " << element->text();
                EXPECT_LE(frame.maxX(), bounds.maxX() + 1) << element->elementName() << " " << element->text();
            }
            photograph(std::string(language.lcid) + "-" + pane);
        }
    }
}

} // namespace
