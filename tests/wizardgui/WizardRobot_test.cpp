// The GUI robot on the test wizard: it finds the buttons and panes by Id, clicks through XTest only, follows the
// pane switches and keeps a screenshot; an element that never shows is reported with its Id.

#include "wizardgui/WizardScreenFixture.h"

#include "guirobot/GuiRobot.h"
#include "zinq/element/ZinqElement.h"

namespace {

using wizardscreen::WizardScreenTest;

class WizardRobotTest : public WizardScreenTest {
protected:
    testsupport::GuiRobot robot{
        [this] { return controller_->teskWizard() ? controller_->teskWizard()->rootElement() : nullptr; },
        [this] { return peer_ ? canvas() : nullptr; }};
};

TEST_F(WizardRobotTest, WalksThePanesByClicksAlone) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(robot.waitForShown("PaneOne")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("PaneTwo"));

    ASSERT_TRUE(robot.click("NextButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("PaneTwo")) << robot.lastProblem();
    EXPECT_FALSE(robot.isShown("PaneOne"));
    EXPECT_EQ(controller_->currentState()->stateIdentifier(), "Second");
    EXPECT_TRUE(robot.screenshot("robot-wizard-second-page.png"));

    ASSERT_TRUE(robot.click("BackButton")) << robot.lastProblem();
    ASSERT_TRUE(robot.waitForShown("PaneOne")) << robot.lastProblem();
    EXPECT_EQ(controller_->currentState()->stateIdentifier(), "First");
}

TEST_F(WizardRobotTest, SaysWhichElementItCouldNotFindOrNeverSawShown) {
    ASSERT_TRUE(start());
    EXPECT_FALSE(robot.waitForShown("NoSuchButton", 200));
    EXPECT_EQ(robot.lastProblem(), "no element \"NoSuchButton\"");
    EXPECT_FALSE(robot.waitForShown("PaneThree", 200)); // collapsed until its page comes
    EXPECT_EQ(robot.lastProblem(), "\"PaneThree\" is never shown");
}

} // namespace
