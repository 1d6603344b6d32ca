// The developer's Test menu over a small review file: its items and keys in order, the screens by group in
// case-insensitive order with running tags, Back and Forward wrapping, the check marks of the screen shown,
// the pseudo-localization mode and Mainstream / Expert, and the inspector of the review window.

#include "appshell/AppTestSupport.h"

#include "app/delegate/HSAppDelegate.h"
#include "appshell/HSTestMenu.h"
#include "mac/Bundle.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/Window.h"
#include "platform/util/TeskAssertionHandler.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/review/ShowAllScreensController.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/inspector/ZinqInspector.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

const char* const kTestMenuReviewFile = R"(<?xml version="1.0" encoding="utf-8"?>
<ShowAll>
  <Item Name="licence" ResourceId="Eula.zinq">
    <State Name="Open"><SetPage PageId="EulaPage"/></State>
    <State Name="Accepted"><SetPage PageId="EulaPage"/>
      <SetProperty TargetId="AcceptedEula" Property="Checked" Value="true"/></State>
  </Item>
  <Item Name="Frame" ResourceId="TeskDialogFrame.zinq"/>
</ShowAll>
)";

// The application's delegate with its test menu, over the bundle as the world lays it out. The menu exists
// only in a started application, whose start-up installed the application's assertion handler: a review
// file's item without states is reported to the console and shown as its own screen.
class TestMenuOverBundle : public apptest::AppTest {
protected:
    void SetUp() override {
        handlerBefore_ = TeskAssertionHandler::currentHandler() != nullptr;
        TeskAssertionHandler::installForCurrentThread();
        ZinqInitialize();
        mac::Application::shared().reset();
        mac::Application::shared().setMainMenu(HSAppDelegate::makeMainMenu());
        delegate = std::make_shared<HSAppDelegate>(nullptr, nullptr);
        delegate->initTest();
        menu = delegate->testMenu();
        ASSERT_TRUE(menu);
    }
    void TearDown() override {
        menu.reset();
        delegate.reset();
        mac::Application::shared().reset();
        mac::MainLoop::main().drain();
        ZinqTerminate();
        if (!handlerBefore_)
            TeskAssertionHandler::uninstallForCurrentThread();
    }

    std::shared_ptr<HSAppDelegate> delegate;
    std::shared_ptr<HSTestMenu> menu;

private:
    bool handlerBefore_ = false;
};

// The menu over a small review file of its own.
class HSTestMenuTest : public TestMenuOverBundle {
protected:
    void SetUp() override {
        root_.writeFile(mac::Bundle::main()->resourcePath() + "/showall.xml", kTestMenuReviewFile);
        TestMenuOverBundle::SetUp();
    }
    std::shared_ptr<mac::Menu> testMenu() const {
        return mac::Application::shared().mainMenu()->itemAtIndex(2)->submenu();
    }
    std::shared_ptr<mac::MenuItem> item(const std::string& title) const {
        for (const auto& candidate : testMenu()->items())
            if (candidate->title() == title)
                return candidate;
        return nullptr;
    }
    std::vector<std::string> onItems(const std::shared_ptr<mac::Menu>& within) const {
        std::vector<std::string> on;
        for (const auto& candidate : within->items()) {
            if (candidate->state() != mac::MenuItemState::Off)
                on.push_back(candidate->title() + (candidate->state() == mac::MenuItemState::Mixed ? "~" : ""));
            if (candidate->submenu())
                for (const auto& inner : onItems(candidate->submenu()))
                    on.push_back(inner);
        }
        return on;
    }
};

TEST_F(HSTestMenuTest, itemsScreensAndTagsInOrder) {
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& entry : testMenu()->items())
        items.emplace_back(entry->title(), entry->keyEquivalent());
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Navigate", ""},
                                                                       {"", ""},
                                                                       {"Back", mac::kLeftArrowFunctionKey},
                                                                       {"Forward", mac::kRightArrowFunctionKey},
                                                                       {"", ""},
                                                                       {"Pseudo Localize", ""},
                                                                       {"", ""},
                                                                       {"Draw Panels", ""},
                                                                       {"Load Theme Controls", ""},
                                                                       {"Inspect", "i"},
                                                                       {"", ""},
                                                                       {"Mainstream", mac::kUpArrowFunctionKey},
                                                                       {"Expert", mac::kDownArrowFunctionKey}}));
    // Groups in case-insensitive order, tags running across them.
    const auto navigate = item("Navigate")->submenu();
    ASSERT_EQ(navigate->numberOfItems(), 2u);
    EXPECT_EQ(navigate->itemAtIndex(0)->title(), "Frame");
    EXPECT_EQ(navigate->itemAtIndex(1)->title(), "licence");
    EXPECT_EQ((menu->stateMap()),
              (std::map<int, std::pair<std::string, std::string>>{
                  {0, {"Frame", "Frame"}}, {1, {"licence", "Open"}}, {2, {"licence", "Accepted"}}}));
    std::vector<std::string> pseudo;
    for (const auto& entry : item("Pseudo Localize")->submenu()->items())
        pseudo.push_back(entry->title() + " " + entry->keyEquivalent() + " " + std::to_string(entry->tag()));
    EXPECT_EQ(pseudo, (std::vector<std::string>{"None 1 0", "Random 2 1", "1.5x 3 3", "2.0x 4 4", "3.0x 5 5"}));
    // Expert is applied as the menu is built.
    EXPECT_EQ(onItems(testMenu()), (std::vector<std::string>{"None", "Expert"}));
}

TEST_F(HSTestMenuTest, backAndForwardWrapAndMarkTheScreenShown) {
    struct Step {
        const char* action;
        int tag;
        const char* item;
        const char* state;
    } const steps[] = {
        {"Back", 2, "licence", "Accepted"},    {"Forward", 0, "Frame", "Frame"}, {"Forward", 1, "licence", "Open"},
        {"Forward", 2, "licence", "Accepted"}, {"Forward", 0, "Frame", "Frame"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.action) + " to " + std::to_string(step.tag));
        item(step.action)->perform();
        EXPECT_EQ(menu->stateIndex(), step.tag);
        EXPECT_EQ(menu->reviewTool()->currentItem(), step.item);
        EXPECT_EQ(menu->reviewTool()->currentState(), step.state);
        EXPECT_EQ(onItems(item("Navigate")->submenu()),
                  (std::vector<std::string>{std::string(step.item) + "~", step.state}));
    }
}

TEST_F(HSTestMenuTest, pseudoLocalizationMainstreamAndTheInspector) {
    item("Pseudo Localize")->submenu()->itemAtIndex(3)->perform();
    EXPECT_EQ(menu->reviewTool()->pseudoLocalized(), wizard::kPseudoLocalize2_0x);
    item("Mainstream")->perform();
    EXPECT_EQ(onItems(testMenu()), (std::vector<std::string>{"2.0x", "Mainstream"}));
    item("Expert")->perform();
    EXPECT_EQ(onItems(testMenu()), (std::vector<std::string>{"2.0x", "Expert"}));

    item("Forward")->perform();
    const auto window = menu->reviewTool()->reviewWizard()->window();
    ASSERT_TRUE(window && window->isKeyWindow());
    item("Inspect")->perform();
    const auto inspector = menu->inspectorFor(window.get());
    ASSERT_TRUE(inspector);
    EXPECT_TRUE(inspector->isInspecting());
    // The same inspector again, turned off.
    item("Inspect")->perform();
    EXPECT_EQ(menu->inspectorFor(window.get()), inspector);
    EXPECT_FALSE(inspector->isInspecting());
}

} // namespace

namespace {

// The menu over the bundle's own review file and markup.
class HSTestMenuShippedTest : public TestMenuOverBundle {};

TEST_F(HSTestMenuShippedTest, listsEveryStateOfTheShippedReviewFileAndLoadsTheThemeControls) {
    const auto& pages = menu->reviewTool()->pagesDictionary();
    ASSERT_GE(pages.size(), 31u) << "one group per page of the wizard";
    EXPECT_EQ(menu->stateMap().size(), [&] {
        std::size_t states = 0;
        for (const auto& [group, names] : pages)
            states += names.size();
        return states;
    }());
    menu->testTemplateZinq();
    const auto theme = menu->reviewTool()->zinqWizard();
    ASSERT_TRUE(theme);
    ASSERT_TRUE(theme->rootElement());
    for (const char* control : {"ThemeButton", "ThemeCheckBox", "ThemeRadioFirst", "ThemeHyperLink", "ThemeEdit",
                                "ThemePasswordEdit", "ThemeDropDown", "ThemeListBox", "ThemeProgress"})
        EXPECT_TRUE(theme->rootElement()->findElementWithId(control)) << control;
}

// Every screen loads onto its page; a state with a prompt shows it as a sheet. Each screen loads the whole
// content file, so the screens are dealt out to several cases that the test shards run side by side.
constexpr int kNavigationParts = 8;

class HSTestMenuShippedNavigation : public HSTestMenuShippedTest, public ::testing::WithParamInterface<int> {};

TEST_P(HSTestMenuShippedNavigation, navigatesItsShareOfTheShippedReviewFilesScreens) {
    int index = 0;
    for (const auto& [tag, screen] : menu->stateMap()) {
        if (index++ % kNavigationParts != GetParam())
            continue;
        SCOPED_TRACE(screen.first + " / " + screen.second);
        menu->testNavigateToState(tag);
        EXPECT_EQ(menu->reviewTool()->currentItem(), screen.first);
        EXPECT_TRUE(menu->reviewTool()->currentPage().has_value());
        EXPECT_EQ(menu->reviewTool()->cachedSheet() != nullptr,
                  screen.second.find("Prompt") != std::string::npos || screen.second == "CustomerSupport" ||
                      screen.second == "Report" || screen.second.rfind("Details", 0) == 0 ||
                      screen.second.rfind("AdvancedSettings", 0) == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, HSTestMenuShippedNavigation, ::testing::Range(0, kNavigationParts));

} // namespace
