// The test wizard in a GTK window: its panes switch on Next, layout requests of one event give one pass, a sheet
// greys the window beneath and closes on a known button with both notifications, and the language drop-down
// brings the window back in French at the initial page. Control hits come through the window's host, as the
// button and drop-down elements report them. Screenshots are kept.

#include "wizardgui/WizardScreenFixture.h"

#include "mac/NotificationCenter.h"
#include "mac/appkit/Window.h"
#include "wizard/hosts/TeskSheet.h"

namespace {

using wizardscreen::ScreenRgb;
using wizardscreen::WizardScreenTest;

TEST_F(WizardScreenTest, NextSwitchesThePanesOnScreen) {
    ASSERT_TRUE(start());
    const auto paneOne = element("PaneOne");
    ASSERT_TRUE(paneOne && paneOne->view());
    // Each pane is told apart by its fill: d0e0ff is the first and ffe0d0 the second, so one pixel
    // from the middle proves which pane is really drawn.
    EXPECT_EQ(pixel(middleOf(paneOne)), (ScreenRgb{0xd0, 0xe0, 0xff}));
    screenshot("wizard-first-page.png");

    const auto next = controller_->teskWizard()->actionButton();
    ASSERT_TRUE(eventThenPaint([&] { controller_->teskWizard()->controlHit(next); }));
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return !element("PaneTwo")->boolPropertyWithName("Collapsed"); }));
    EXPECT_EQ(controller_->currentState()->stateIdentifier(), "Second");
    const auto paneTwo = element("PaneTwo");
    // The property checked above can change before the new pane is painted, so the pixel is polled
    // separately.
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return pixel(middleOf(paneTwo)) == ScreenRgb{0xff, 0xe0, 0xd0}; }));
    screenshot("wizard-second-page.png");

    ASSERT_TRUE(
        eventThenPaint([&] { controller_->teskWizard()->controlHit(controller_->teskWizard()->backButton()); }));
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return pixel(middleOf(paneOne)) == ScreenRgb{0xd0, 0xe0, 0xff}; }));
}

TEST_F(WizardScreenTest, TenLayoutRequestsInOneEventMakeOneLayoutPass) {
    ASSERT_TRUE(start());
    // Only the difference counts, because showing the window may already have made layout passes.
    const int before = controller_->teskWizard()->layoutPasses();
    ASSERT_TRUE(eventThenPaint([&] {
        for (int i = 0; i < 10; ++i)
            controller_->teskWizard()->scheduleUpdate();
        // Asks for a repaint outright, so there is a paint to wait for even if the layout pass
        // changes nothing visible.
        peer_->setNeedsDisplay();
    }));
    // The counter is read only when no update is pending; read earlier, it could miss the pass
    // still to come.
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return !controller_->teskWizard()->isUpdateScheduled(); }));
    EXPECT_EQ(controller_->teskWizard()->layoutPasses(), before + 1);
}

TEST_F(WizardScreenTest, ASheetGreysTheWindowBeneathAndClosesOnAKnownButtonWithBothNotifications) {
    ASSERT_TRUE(start());
    std::vector<std::string> notes;
    auto& center = mac::NotificationCenter::defaultCenter();
    for (const char* name :
         {wizard::kTeskSheetWillCloseNotification, wizard::kTeskSheetDidCloseWithKnownButtonNotification})
        center.addObserver(
            name,
            [&](const mac::Notification& note) {
                // Joining name and button into one string lets a single comparison check the
                // order, the number and the button of the notifications.
                notes.push_back(note.name + ":" +
                                std::any_cast<std::string>(note.userInfo.at(wizard::kTeskSheetKnownButtonKey)));
            },
            this);
    const auto paneOne = element("PaneOne");
    const std::pair<int, int> corner{4, 4};
    const ScreenRgb frameColour = pixel(corner);
    // Declared outside the event's lambda, so the sheet stays alive for the button hit further
    // down.
    std::shared_ptr<wizard::TeskSheet> sheet;
    ASSERT_TRUE(eventThenPaint([&] {
        sheet = wizard::TeskSheet::sheetWithContent(*delegate_->loader->urlForResource("Sheet", "zinq"), std::nullopt,
                                                    std::nullopt, controller_, controller_->Zinq());
        sheet->show();
    }));
    ASSERT_TRUE(wizardscreen::iterateUntil([&] {
        return peer_->sheet() != nullptr && pixel(corner) == ScreenRgb{0x80, 0x80, 0x80};
    }));
    // Had the frame been this grey from the start, the wait above would have passed without any
    // greying.
    EXPECT_NE(frameColour, (ScreenRgb{0x80, 0x80, 0x80}));
    screenshot("wizard-sheet.png");

    // The element's Id is No, yet the notifications report it as Cancel: the known button's name
    // is not taken from the Id.
    const auto no = sheet->rootElement()->findElementWithId("No");
    ASSERT_TRUE(eventThenPaint([&] { sheet->controlHit(no); }));
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return pixel(corner) == frameColour; }));
    EXPECT_FALSE(controller_->window()->attachedSheet());
    EXPECT_EQ(notes, (std::vector<std::string>{"TeskSheetWillCloseNotification:Cancel",
                                               "TeskSheetDidCloseWithKnownButtonNotification:Cancel"}));
    // Closing the sheet must leave the wizard on its first page.
    EXPECT_EQ(pixel(middleOf(paneOne)), (ScreenRgb{0xd0, 0xe0, 0xff}));
    center.removeObservers(this);
}

TEST_F(WizardScreenTest, TheLanguageDropDownBringsTheWindowBackInFrenchAtTheInitialPage) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(
        eventThenPaint([&] { controller_->teskWizard()->controlHit(controller_->teskWizard()->actionButton()); }));
    // The wizard has to leave the initial page first, or finding First at the end would prove
    // nothing about the return.
    ASSERT_EQ(controller_->currentState()->stateIdentifier(), "Second");
    const auto dropdown = element("Language");
    ASSERT_TRUE(dropdown);
    ASSERT_EQ(dropdown->childCount(), 2);
    // The selection is set before the hit is reported, so that handling the hit finds the second
    // entry, index 1, already chosen.
    dropdown->setProperty("1", "SelectedIndex"); // English (United States), français (France)
    ASSERT_TRUE(eventThenPaint([&] { controller_->teskWizard()->controlHit(dropdown); }));
    // The window from start() is the first one shown and the French one the second; the frame
    // check makes sure it has painted before pixels are read.
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return windowsShown_ == 2 && peer_->frames() > 0; }));
    // 1036 is the Windows locale identifier for French (France).
    EXPECT_EQ(delegate_->loader->lcid(), 1036);
    EXPECT_EQ(controller_->currentState()->stateIdentifier(), "First");
    const auto paneOne = element("PaneOne");
    // The first pane is d0e0ff in English and ffd0f0 here, so the colour shows that the French
    // page was loaded, not just the old one shown again.
    ASSERT_TRUE(wizardscreen::iterateUntil([&] { return pixel(middleOf(paneOne)) == ScreenRgb{0xff, 0xd0, 0xf0}; }));
    EXPECT_EQ(controller_->languageDropdown().lcidForCurrentSelection(), 1036);
    screenshot("wizard-french-first-page.png");
}

} // namespace
