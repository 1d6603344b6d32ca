// The wizard controller: what it asks of its delegate, the buttons' bindings, the routing of control hits, the
// language change that rebuilds the window at the initial page, and a delegate that gives no session or pages.

#include "wizard/controller/WizardController.h"

#include "mac/appkit/Window.h"
#include "support/PanePage.h"
#include "wizard/WizardHostTestSupport.h"
#include "zinq/element/ZinqElement.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using wizard::WizardController;

// A pane page that counts the hits it hears and says whether it consumes them and whether the application may quit.
class RoutingPage : public testsupport::PanePage {
public:
    using PanePage::PanePage;
    // The hit is counted before the answer is given, so hits the page leaves alone count as well.
    // A true answer ends the routing: the controller neither changes page nor tells the delegate.
    bool handleControlHit(const std::shared_ptr<ZinqElement>&) override {
        ++hits;
        return consumesHits;
    }
    // A false answer makes the controller reply Cancel to a quit and refuse to close its window.
    bool applicationShouldTerminate() override { return mayQuit; }

    bool consumesHits = false;
    bool mayQuit = true;
    int hits = 0;
};

// A delegate that answers from public fields, so a test can switch one answer and leave the rest
// alone. An optional field left empty means the delegate has no opinion and the controller uses
// its default. Fields that shape the window or the session have to be set before the controller is
// created and loaded.
class ControllerDelegate : public wizard::WizardDelegate {
public:
    explicit ControllerDelegate(std::string resources) : resources_(std::move(resources)) {
        first->consumesHits = false;
    }
    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override { return loader; }
    std::optional<std::string> zinqFrameFile() override { return resources_ + "/TeskWizardFrame.zinq"; }
    std::optional<std::string> zinqContentFile() override { return resources_ + "/Content.zinq"; }
    std::optional<bool> shouldInstallButtonBindings() override { return installButtons; }
    std::optional<std::string> bindingPrefixForNextButton() override { return nextPrefix; }
    std::optional<bool> buttonsUseEnabledBinding() override { return useEnabled; }
    std::optional<std::string> languageDropdownIdentifier() override { return dropdownId; }
    // One flag governs both models, so a test withdraws the whole session at once; the entity
    // names are still given.
    std::optional<mac::ObjectModel> reversibleObjectModel() override {
        return givesSession ? std::optional(wizardtest::sessionModel()) : std::nullopt;
    }
    std::optional<mac::ObjectModel> persistentObjectModel() override {
        return givesSession ? std::optional(wizardtest::sessionModel()) : std::nullopt;
    }
    std::optional<std::string> reversibleObjectEntityName() override { return std::string("Reversible"); }
    std::optional<std::string> persistentObjectEntityName() override { return std::string("Persistent"); }
    // The map hands out the same two page objects on every call. Tests can therefore steer and
    // inspect a page through the delegate while a controller is running it, and a page's hit count
    // carries over if a second controller is made.
    std::optional<StateMap> registeredStates() override {
        if (!givesPages)
            return std::nullopt;
        return StateMap{{"First", first}, {"Second", second}};
    }
    std::optional<std::string> initialStateIdentifier() override { return std::string("First"); }
    void wizardWillBecomeVisible() override { ++willBecomeVisible; }
    // Records the id of each hit that gets this far, with "(none)" standing in for a null element,
    // so a test can tell which hits were routed here and in what order.
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override {
        delegateHits.push_back(element ? element->elementId() : "(none)");
        return true;
    }

    std::shared_ptr<wizard::ResourceLoader> loader = std::make_shared<wizard::ResourceLoader>();
    std::optional<bool> installButtons;
    std::optional<std::string> nextPrefix;
    std::optional<bool> useEnabled;
    std::optional<std::string> dropdownId;
    bool givesSession = true;
    bool givesPages = true;
    // The last argument is the page that Next leads to: First goes on to Second, and Second has
    // none, so advancing from it runs out of pages.
    std::shared_ptr<RoutingPage> first = std::make_shared<RoutingPage>("First", "PaneOne", "Second");
    std::shared_ptr<RoutingPage> second = std::make_shared<RoutingPage>("Second", "PaneTwo", std::nullopt);
    int willBecomeVisible = 0;
    std::vector<std::string> delegateHits;

private:
    std::string resources_;
};

class WizardControllerTest : public wizardtest::WizardHostTest {
protected:
    // The base set-up has to run first because it fills in the resources path, which both the
    // markup files and the delegate need. The files are written before any controller exists, as
    // loading the window reads them.
    void SetUp() override {
        WizardHostTest::SetUp();
        resource("TeskWizardFrame.zinq", wizardtest::kWizardFrameMarkup);
        resource("Content.zinq", wizardtest::kWizardContentMarkup);
        delegate = std::make_shared<ControllerDelegate>(resources);
    }
    // Loading runs as an event of the main loop and the loop is then drained, so the initial page
    // has already run when this returns. Tests that need to act between creation and loading
    // create the controller themselves.
    std::shared_ptr<WizardController> start() {
        auto made = WizardController::createWithDelegate(delegate);
        event([&] { made->loadMainWizardUI(); });
        return made;
    }
    std::shared_ptr<ControllerDelegate> delegate;
};

TEST_F(WizardControllerTest, TheButtonsAreBoundByTheDelegatesNamesOrTheDefaults) {
    // The values are written to the global bindings once the window is up; the last two fields are
    // what the Next button's properties must then read.
    struct Case {
        const char* name;
        std::optional<std::string> prefix;
        std::optional<bool> useEnabled;
        std::map<std::string, std::string> values;
        bool nextVisible;
        bool nextDisabled;
    };
    // The enabled binding is the inverse of the property: "nextbutton_enabled" set to "false"
    // gives Disabled true. With the prefix "go", only "go_visible" counts, so the button is hidden
    // although "nextbutton_visible" says "true".
    const Case cases[] = {
        {"defaults",
         std::nullopt,
         std::nullopt,
         {{"nextbutton_visible", "false"}, {"nextbutton_disabled", "true"}},
         false,
         true},
        {"enabled binding",
         std::nullopt,
         true,
         {{"nextbutton_visible", "true"}, {"nextbutton_enabled", "false"}},
         true,
         true},
        {"enabled binding, enabled",
         std::nullopt,
         true,
         {{"nextbutton_visible", "true"}, {"nextbutton_enabled", "true"}},
         true,
         false},
        {"own prefix",
         std::string("go"),
         false,
         {{"go_visible", "false"}, {"nextbutton_visible", "true"}},
         false,
         false},
    };
    // Each case gets a new controller, started after the delegate's answers are set. The bindings
    // change only after that, so the case also shows that the properties follow later changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->nextPrefix = c.prefix;
        delegate->useEnabled = c.useEnabled;
        auto controller = start();
        for (const auto& [name, value] : c.values)
            controller->globalBindings()->setValueForBinding(value, name);
        const auto next = controller->teskWizard()->actionButton();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->boolPropertyWithName("Visible"), c.nextVisible);
        EXPECT_EQ(next->boolPropertyWithName("Disabled"), c.nextDisabled);
    }
}

TEST_F(WizardControllerTest, WithoutButtonBindingsTheMarkupsValuesStay) {
    delegate->installButtons = false;
    auto controller = start();
    // With bindings installed these two values would hide and disable the button. The markup sets
    // neither property, so it stays visible and enabled.
    controller->globalBindings()->setValueForBinding("false", "nextbutton_visible");
    controller->globalBindings()->setValueForBinding("true", "nextbutton_disabled");
    const auto next = controller->teskWizard()->actionButton();
    EXPECT_TRUE(next->boolPropertyWithName("Visible"));
    EXPECT_FALSE(next->boolPropertyWithName("Disabled"));
}

TEST_F(WizardControllerTest, AWindowStartsAtTheInitialPageShowingItsPaneCentred) {
    auto controller = start();
    EXPECT_EQ(delegate->willBecomeVisible, 1);
    ASSERT_TRUE(controller->currentState());
    EXPECT_EQ(controller->currentState()->stateIdentifier(), "First");
    // A pane is shown by clearing its Collapsed property while the other page's pane stays
    // collapsed.
    EXPECT_FALSE(
        controller->teskWizard()->contentPanel()->findElementWithId("PaneOne")->boolPropertyWithName("Collapsed"));
    EXPECT_TRUE(
        controller->teskWizard()->contentPanel()->findElementWithId("PaneTwo")->boolPropertyWithName("Collapsed"));
    ASSERT_TRUE(controller->window());
    EXPECT_TRUE(controller->window()->isVisible());
}

TEST_F(WizardControllerTest, NextAdvancesOnlyWhenThePageLeftTheHitAndOtherHitsReachTheDelegate) {
    auto controller = start();
    const auto next = controller->teskWizard()->actionButton();
    // A consumed hit stops at the page: Next does not advance and the delegate hears nothing.
    delegate->first->consumesHits = true;
    event([&] { controller->teskWizard()->controlHit(next); });
    EXPECT_EQ(controller->currentState()->stateIdentifier(), "First");
    EXPECT_TRUE(delegate->delegateHits.empty());

    delegate->first->consumesHits = false;
    event([&] { controller->teskWizard()->controlHit(next); });
    EXPECT_EQ(controller->currentState()->stateIdentifier(), "Second");

    const auto back = controller->teskWizard()->backButton();
    event([&] { controller->teskWizard()->controlHit(back); });
    EXPECT_EQ(controller->currentState()->stateIdentifier(), "First");

    // A pane is neither Next nor Back, so once the page has declined the hit it is passed to the
    // delegate.
    const auto pane = controller->teskWizard()->findElementWithId("PaneOne");
    event([&] { controller->teskWizard()->controlHit(pane); });
    EXPECT_EQ(delegate->delegateHits, (std::vector<std::string>{"PaneOne"}));
    // The three are the consumed Next, the declined Next and the pane. The Back hit went to
    // Second, which was the current page then.
    EXPECT_EQ(delegate->first->hits, 3);
}

TEST_F(WizardControllerTest, RunningOutOfPagesAsksTheApplicationToQuit) {
    // Created without start() so that the terminate handler is in place before the first page
    // runs.
    auto controller = WizardController::createWithDelegate(delegate);
    int terminations = 0;
    controller->setTerminateHandler([&] { ++terminations; });
    event([&] { controller->loadMainWizardUI(); });
    // The first hit moves from First to Second; the next finds no page after Second, and the
    // handler is called once.
    event([&] { controller->controlHit(controller->teskWizard()->actionButton()); });
    event([&] { controller->controlHit(controller->teskWizard()->actionButton()); });
    EXPECT_EQ(terminations, 1);
}

TEST_F(WizardControllerTest, QuittingIsAllowedBeforeTheFirstPageAndThenAsksThePage) {
    auto controller = WizardController::createWithDelegate(delegate);
    // No page is current before loading, so there is nobody to ask and the reply is Now.
    EXPECT_EQ(controller->applicationShouldTerminate(), wizard::TerminateReply::Now);
    event([&] { controller->loadMainWizardUI(); });
    delegate->first->mayQuit = false;
    EXPECT_EQ(controller->applicationShouldTerminate(), wizard::TerminateReply::Cancel);
    // Closing the window puts the same question to the current page, so its refusal keeps the
    // window open as well.
    EXPECT_FALSE(controller->windowElementShouldClose(controller->Zinq()));
}

TEST_F(WizardControllerTest, AnImageNamedOnlyInLowerCaseIsFoundByTheSecondLookup) {
    // Only the lower-case name exists, so a lookup of "Arrow.PNG" as spelled has nothing to match
    // and the lower-case one has to find it. A name missing in both forms gives an empty result.
    const std::string path = resource("arrow.png", "png");
    auto controller = WizardController::createWithDelegate(delegate);
    const auto found = controller->imageByName("Arrow.PNG", false);
    ASSERT_TRUE(found);
    EXPECT_NE(found->find("arrow.png"), std::string::npos);
    EXPECT_FALSE(controller->imageByName("Missing.png", false));
}

TEST_F(WizardControllerTest, ChoosingALanguageRebuildsTheWindowAfterTheEventAtTheInitialPage) {
    // Clears whatever language folders are there, so that the two written next are the only ones
    // and the item indexes below are fixed.
    std::filesystem::remove_all(root_.host(resources + "/lcid"));
    for (int lcid : {1033, 1036})
        root_.writeFile(resources + "/lcid/" + std::to_string(lcid) + "/Content.zinq",
                        wizardtest::kWizardContentMarkup);
    resource("Content.zinq", std::string(wizardtest::kWizardContentMarkup));
    delegate->dropdownId = "Language";
    // The language drop-down sits in the button row.
    std::string content = wizardtest::kWizardContentMarkup;
    // A replace of length zero is an insertion: the row goes in just before the closing tag.
    content.replace(content.find("</TeskWizard>"), 0, R"(<Button Id="LanguageRow"><DropDown Id="Language"/></Button>)");
    resource("Content.zinq", content);
    // The start language must differ from the one chosen later, otherwise the choice would be no
    // change.
    delegate->loader->setLcid(1033);
    auto controller = start();
    // Moves off the initial page first, so that being at First afterwards proves the restart.
    event([&] { controller->controlHit(controller->teskWizard()->actionButton()); });
    ASSERT_EQ(controller->currentState()->stateIdentifier(), "Second");

    const auto firstWindow = controller->teskWizard();
    const auto dropdown = controller->teskWizard()->findElementWithId("Language");
    ASSERT_TRUE(dropdown);
    ASSERT_EQ(dropdown->childCount(), 2);
    // English (United States), then français (France).
    dropdown->setProperty("1", "SelectedIndex");
    mac::MainLoop::main().perform(
        [&] {
            // The language changes at once, but the window is still the old one while its own hit
            // is being handled. The rebuild waits for the event to end, which is why the new
            // window is checked only after the drain.
            controller->controlHit(dropdown);
            EXPECT_EQ(delegate->loader->lcid(), 1036);
            EXPECT_EQ(controller->teskWizard(), firstWindow);
        },
        false);
    mac::MainLoop::main().drain();
    EXPECT_NE(controller->teskWizard(), firstWindow);
    // The test still holds the old window, yet it has given up its element tree; replacing a
    // window does not rely on the last reference going away.
    EXPECT_FALSE(firstWindow->rootElement());
    EXPECT_EQ(controller->currentState()->stateIdentifier(), "First");
    // The rebuilt drop-down is filled again with the new language as the current one, so its
    // selection reads 1036.
    EXPECT_EQ(controller->languageDropdown().lcidForCurrentSelection(), 1036);
}

TEST_F(WizardControllerTest, AnEmptyLanguageListChangesNothing) {
    std::filesystem::remove_all(root_.host(resources + "/lcid"));
    delegate->dropdownId = "Language";
    std::string content = wizardtest::kWizardContentMarkup;
    content.replace(content.find("</TeskWizard>"), 0, R"(<Button Id="LanguageRow"><DropDown Id="Language"/></Button>)");
    resource("Content.zinq", content);
    const int lcid = delegate->loader->lcid();
    auto controller = start();
    const auto window = controller->teskWizard();
    const auto dropdown = window->findElementWithId("Language");
    ASSERT_TRUE(dropdown);
    // No language folders means no items, so the hit that follows carries no choice. Both the
    // language and the window must stay as they were.
    EXPECT_EQ(dropdown->childCount(), 0);
    event([&] { controller->controlHit(dropdown); });
    EXPECT_EQ(delegate->loader->lcid(), lcid);
    EXPECT_EQ(controller->teskWizard(), window);
}

TEST_F(WizardControllerTest, ADelegateWithoutSessionOrPagesIsReportedAndShowsNoWindow) {
    struct Case {
        const char* name;
        bool session;
        bool pages;
    };
    // Either gap alone makes the controller unusable: the first case has pages but no models, the
    // second models but no pages.
    for (const Case& c : {Case{"no models", false, true}, Case{"no pages", true, false}}) {
        SCOPED_TRACE(c.name);
        delegate->givesSession = c.session;
        delegate->givesPages = c.pages;
        auto controller = WizardController::createWithDelegate(delegate);
        EXPECT_FALSE(controller->isUsable());
        // Loading an unusable controller must return without a window and leave only a log entry.
        event([&] { controller->loadMainWizardUI(); });
        EXPECT_FALSE(controller->teskWizard());
        EXPECT_FALSE(controller->window());
        EXPECT_EQ(controller->applicationShouldTerminate(), wizard::TerminateReply::Now);
        // With no window and no page, even a null element has to be accepted without effect.
        controller->controlHit(nullptr);
    }
    EXPECT_TRUE(log_.contains("The wizard delegate gives no session models, entity names or pages"));
    EXPECT_TRUE(log_.contains("The wizard cannot show a window"));
}

} // namespace
