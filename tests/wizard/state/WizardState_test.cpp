// The page base: button bindings, the page's elements, and the defaults of its hooks.

#include "wizard/state/WizardState.h"

#include "wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

namespace {

using wizard::Bindings;
using wizard::WizardState;

// Checks the page base against a window that records its calls and a controller that picks the
// button bindings. A page action writes its value into the page's own bindings, under the name the
// controller gives, and then has the window update. Element lookups go to the window as a path
// starting with the page's pane, which this subclass supplies. The page's bindings have the global
// ones as parent, so a value set on the page hides the global one without changing it.
class PaneState : public WizardState {
public:
    using WizardState::WizardState;
    std::optional<std::string> zinqViewID() override { return "PaneView"; }
};

// Wires a page to all its partners; each test gets a fresh set, so a changed controller or a
// released window does not carry over.
class WizardStateTest : public wizardtest::MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        global->setValuesForBindings({{"NextButtonEnabled", "true"},
                                      {"NextButtonDisabled", "false"},
                                      {"BackButtonEnabled", "true"},
                                      {"BackButtonDisabled", "false"}});
        page->setBindings(Bindings::bindings());
        page->bindings()->setParent(global);
        page->setTeskWizard(window);
        page->setWizardController(controller);
    }

    // Must be declared before the window, which is constructed with it and writes its calls into
    // it; members are initialized in declaration order.
    std::vector<std::string> journal;
    std::shared_ptr<wizardtest::RecordingWindow> window = std::make_shared<wizardtest::RecordingWindow>(journal);
    std::shared_ptr<wizardtest::ButtonController> controller = std::make_shared<wizardtest::ButtonController>();
    std::shared_ptr<Bindings> global = Bindings::bindings();
    std::shared_ptr<PaneState> page = WizardState::stateWithStateIdentifier<PaneState>("PaneStateIdentifier");
};

TEST_F(WizardStateTest, ButtonsAreSwitchedThroughTheBindingTheControllerNames) {
    const struct {
        // Selects whether the controller names the "Enabled" or the "Disabled" binding, which also
        // flips the value written: disabling stores "false" in the first and "true" in the second.
        bool useEnabled;
        void (WizardState::*action)();
        const char* binding;
        const char* value;
    } cases[] = {
        {false, &WizardState::disableActionButton, "NextButtonDisabled", "true"},
        {true, &WizardState::disableActionButton, "NextButtonEnabled", "false"},
        {false, &WizardState::enableActionButton, "NextButtonDisabled", "false"},
        {true, &WizardState::enableActionButton, "NextButtonEnabled", "true"},
        {false, &WizardState::disableBackButton, "BackButtonDisabled", "true"},
        {true, &WizardState::disableBackButton, "BackButtonEnabled", "false"},
        {true, &WizardState::enableBackButton, "BackButtonEnabled", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.binding) + " " + c.value);
        page->bindings()->setValuesForBindings({});
        controller->useEnabled = c.useEnabled;
        // The window is shared by all rows, so updates are counted from here and each action must
        // add exactly one.
        const int updates = window->updates;
        (page.get()->*c.action)();
        EXPECT_EQ(page->bindings()->entries().at(c.binding), c.value);
        // Only the named binding is written, and the four values of the parent are not counted
        // among the page's own entries.
        EXPECT_EQ(page->bindings()->entries().size(), 1u);
        EXPECT_EQ(window->updates, updates + 1);
        page->bindings()->setValueForBinding(std::nullopt, c.binding);
    }
    // The page's own value hides the global one, which stays.
    page->disableActionButton();
    // The last row left useEnabled true, so the action wrote "NextButtonEnabled".
    EXPECT_EQ(page->bindings()->valueForBinding("NextButtonEnabled"), "false");
    EXPECT_EQ(global->valueForBinding("NextButtonEnabled"), "true");
}

TEST_F(WizardStateTest, ElementsAreFoundUnderThePagesPaneAndShowingCollapsesTheOthers) {
    EXPECT_EQ(page->findStateElementWithId("Name"), nullptr);
    page->collapseStateElementWithId("Name"); // no such element: nothing happens
    EXPECT_EQ(page->stateElementPropertyValueForName("Text", "Name"), std::nullopt);
    page->deferZinqUpdates();
    page->commitInputControls();
    page->showZinqView();
    // The three finds come from the lookup, the collapse and the property read, each asking anew
    // for "Name" under "PaneView". Showing the pane ends with undefer, which closes the deferral
    // begun before it.
    EXPECT_EQ(journal, (std::vector<std::string>{"find:/PaneView/Name", "find:/PaneView/Name", "find:/PaneView/Name",
                                                 "defer", "commitInput", "show:PaneView", "undefer"}));
    EXPECT_EQ(page->zinqParser(), nullptr); // the recording window has no host

    // A page without a pane shows none, and a page without a window asks nothing of one.
    auto bare = WizardState::stateWithStateIdentifier("Bare");
    bare->setTeskWizard(window);
    journal.clear();
    bare->showZinqView();
    // Without a pane there is no path to search, so the window is not asked and the journal holds
    // no find entry.
    EXPECT_EQ(bare->findStateElementWithId("Name"), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"show:(none)", "undefer"}));
    window.reset(); // the page does not keep its window alive
    EXPECT_EQ(page->teskWizard(), nullptr);
    page->showZinqView();
    page->disableActionButton();
    // The binding is written even though the window is gone; only the update is left out.
    EXPECT_EQ(page->bindings()->entries().at("NextButtonEnabled"), "false");
}

TEST_F(WizardStateTest, TheBaseHooksAnswerTheirDefaults) {
    WizardState state("Plain");
    EXPECT_EQ(state.stateIdentifier(), "Plain");
    EXPECT_EQ(state.zinqViewID(), std::nullopt);
    EXPECT_FALSE(state.shouldAdvanceImmediately());
    // Quitting and text changes are allowed unless a page objects, whereas the control and key
    // hooks answer false, meaning not handled.
    EXPECT_TRUE(state.applicationShouldTerminate());
    EXPECT_EQ(state.backStateIdentifier(), std::nullopt);
    EXPECT_EQ(state.nextStateIdentifier(), std::nullopt);
    EXPECT_FALSE(state.handleControlHit(nullptr));
    EXPECT_FALSE(state.handleControlDoubleClicked(nullptr));
    EXPECT_FALSE(state.handleKeystroke("a", nullptr));
    EXPECT_TRUE(state.canElementChangeTextTo(nullptr, "text"));
    EXPECT_EQ(state.teskWizard(), nullptr);
    EXPECT_EQ(state.wizardController(), nullptr);
    state.enableActionButton(); // without a controller or bindings: nothing
}

} // namespace
