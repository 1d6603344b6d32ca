// The screen-review tool: pseudo-localized texts, the review file's index, loading an item in a state with its
// settings and sheet, and names that cannot go into the file's lookups.

#include "wizard/review/ShowAllScreensController.h"

#include "mac/SystemLog.h"
#include "mac/appkit/Window.h"
#include "platform/util/TeskAssertionHandler.h"
#include "wizard/WizardHostTestSupport.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"

#include <gtest/gtest.h>

namespace {

using wizard::ShowAllScreensController;

TEST(PseudoLocalization, WordsAreLengthenedBySeparatorsKeptAndALeadingSeparatorMarked) {
    struct Case {
        const char* text;
        int mode;
        const char* expected;
    };
    // The number of added marks is the word's length times the factor less one, rounded down: abc
    // at 1.5 gives 1.5, so one mark, and Next at 3.0 gives eight. An empty word still gets one
    // mark, which is why the empty text becomes a single mark and a leading space has one before
    // it. Modes 2 and 9 are not handled: the text stays as it is and each reports one assertion.
    const Case cases[] = {
        {"word", wizard::kPseudoLocalize2_0x, "word####"},
        {"ab-cd", wizard::kPseudoLocalize2_0x, "ab##-cd##"},
        {"abc", wizard::kPseudoLocalize1_5x, "abc#"},
        {"Next step", wizard::kPseudoLocalize3_0x, "Next######## step########"},
        {"", wizard::kPseudoLocalize1_5x, "#"},
        {" ok", wizard::kPseudoLocalize2_0x, "# ok##"},
        {"a1", wizard::kPseudoLocalize1_5x, "a1#"},
        {"Back", wizard::kPseudoLocalizeNone, "Back"},
        {"Back", 2, "Back"},
        {"Back", 9, "Back"},
    };
    // Has to exist before the calls below, so that it collects their assertion messages for take.
    ZinqAssertionRecorder assertions;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in mode " + std::to_string(c.mode));
        EXPECT_EQ(wizard::pseudoLocalizeString(c.text, c.mode), c.expected);
    }
    EXPECT_EQ(assertions.take(), (std::vector<std::string>{"Unhandled pseudo-localization mode\n",
                                                           "Unhandled pseudo-localization mode\n"}));
    // Random: the factor drawn at a word's last character applies.
    std::vector<int> draws = {9, 1, 3, 4, 2};
    // The draws come from a fixed list in place of a random source, which makes the result
    // repeatable. The index is not checked, so the list must hold at least as many values as the
    // call draws.
    std::size_t next = 0;
    EXPECT_EQ(wizard::pseudoLocalizeString("ab c", wizard::kPseudoLocalizeRandom, [&] { return draws[next++]; }),
              "ab#### c#");
    // The size is a factor on the length: six characters times 0.5 leaves three. One character
    // times 0.1 would leave none, but at least one is kept.
    EXPECT_EQ(wizard::stringFromStringWithSizeTimes("abcdef", 0.5), "abc");
    EXPECT_EQ(wizard::stringFromStringWithSizeTimes("a", 0.1), "a");
}

// Each oddity here serves a test. Text 99 is unknown to ReviewLoader and the third string entry
// has no name, so neither reaches the string table. State Empty has no content and item Lonely has
// no states. The SubItem's state carries the same name as the Asking state of Welcome, which is
// how the sheet's settings are matched to the item's state.
const char* const kReviewFile = R"(<?xml version="1.0" encoding="utf-8"?>
<ShowAll>
  <StringTableEntry Name="Greeting" StringTableId="12"/>
  <StringTableEntry Name="Unknown" StringTableId="99"/>
  <StringTableEntry StringTableId="12"/>
  <SetExpression Name="Product" StringValue="Router"/>
  <Item Name="Welcome" ResourceId="Welcome.zinq">
    <SetProperty TargetId="Title" Property="TextColor" Value="#ff0000"/>
    <State Name="Plain"><SetPage PageId="WelcomePane"/>
      <SetExpression Name="Caption" StringTableValue="Greeting"/></State>
    <State Name="Other"><SetProperty TargetId="OtherPane" Property="Visible" Value="true"/></State>
    <State Name="Asking"><SetPage PageId="WelcomePane"/>
      <AddSubItem SubItem="Ask.zinq" ContainerId="PopupContainer"/></State>
    <State Name="Empty"/>
  </Item>
  <Item Name="Lonely" ResourceId="Welcome.zinq"/>
  <SubItem ResourceId="Ask.zinq">
    <State Name="Asking"><SetProperty TargetId="Question" Property="Text" Value="Sure?"/></State>
  </SubItem>
</ShowAll>
)";

// The panel IDs are the ones the review file's states name, so the two texts must change together.
// Title occurs twice with different meanings: as the root's window title and as the ID of the
// greeting text.
const char* const kWelcomeMarkup = R"(<TeskWizard Title="Welcome">
  <VerticalPanel Id="WelcomePane"><Text Id="Title" Text="Hello there"/><Text Id="Caption" Text="~Caption"/></VerticalPanel>
  <VerticalPanel Id="OtherPane"><Text Text="Other"/></VerticalPanel>
  <Button Id="NextButton" KnownButton="Next"/>
</TeskWizard>)";

// Knows text 12 only, so that one string entry of the review file resolves and the entry for 99
// does not.
class ReviewLoader : public wizard::ResourceLoader {
public:
    std::optional<std::string> localizedStringForID(unsigned id) override {
        return id == 12 ? std::optional<std::string>("Good day") : std::nullopt;
    }
};

class ShowAllScreensTest : public wizardtest::WizardHostTest {
protected:
    // The frame, the screens and the picture are written before any test loads an item. The
    // controller is created last, from the review file and a loader that supplies its texts.
    void SetUp() override {
        WizardHostTest::SetUp();
        resource("TeskDialogFrame.zinq", wizardtest::kWizardFrameMarkup);
        resource("Welcome.zinq", kWelcomeMarkup);
        resource("Ask.zinq",
                 R"(<TeskDialog><Text Id="Question" Text="Really?"/><Button KnownButton="Ok"/></TeskDialog>)");
        resource("popup_mac.png", "png");
        review = ShowAllScreensController::create(resource("showall.xml", kReviewFile), {},
                                                  std::make_shared<ReviewLoader>());
    }
    // Gives the IDs of the content panes that are not collapsed, in their order in the panel. An
    // exact comparison therefore also proves that the other panes are hidden.
    std::vector<std::string> shownPanes() const {
        std::vector<std::string> ids;
        for (const auto& pane : review->reviewWizard()->contentPanel()->children())
            if (!pane->boolPropertyWithName("Collapsed"))
                ids.push_back(pane->elementId());
        return ids;
    }
    std::shared_ptr<ShowAllScreensController> review;
};

TEST_F(ShowAllScreensTest, TheIndexListsItemsAndStatesAndGivesAStateWithoutContentItsOwnPage) {
    using Pages = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // The index is a list of pairs, not a map, so items and states keep the order of the file.
    // Lonely has no states and is listed with its own name as its single state.
    EXPECT_EQ(review->pagesDictionary(),
              (Pages{{"Welcome", {"Plain", "Other", "Asking", "Empty"}}, {"Lonely", {"Lonely"}}}));
    // A state without content is logged but stays in the index.
    EXPECT_TRUE(log_.contains("Node found in xml for ShowAllScreens with no apparent content.  "
                              "ShowAllScreensController may need to be updated. State name - Empty"));
    EXPECT_EQ(review->stringTable(), (std::map<std::string, std::string>{{"Greeting", "Good day"}}));
}

TEST_F(ShowAllScreensTest, AnItemInAStateShowsItsPaneWithTheFilesSettings) {
    ASSERT_TRUE(review->loadItem("Welcome", "Plain"));
    EXPECT_EQ(shownPanes(), (std::vector<std::string>{"WelcomePane"}));
    const auto root = review->reviewWizard()->rootElement();
    EXPECT_EQ(root->stringPropertyWithName("Title"), "Test: Welcome / Plain");
    EXPECT_TRUE(root->boolPropertyWithName("CanClose"));
    // The state's Caption names the string entry Greeting, which leads to text 12 and so to Good
    // day. Product comes from the setting at the top of the file, whose value is used directly.
    EXPECT_EQ(root->valueForBinding("Caption"), "Good day");
    EXPECT_EQ(root->valueForBinding("Product"), "Router");
    // The item's own setting: only the title is red.
    EXPECT_NE(root->findElementWithId("Title")->stringPropertyWithName("TextColor"),
              root->findElementWithId("Caption")->stringPropertyWithName("TextColor"));
    EXPECT_TRUE(review->reviewWizard()->window()->isVisible());

    // A pane made visible by the state is the page, without a SetPage.
    ASSERT_TRUE(review->loadItem("Welcome", "Other"));
    // The page is taken from the target of the state's Visible setting.
    EXPECT_EQ(review->currentPage(), "OtherPane");
    // WelcomePane, shown by the load before, has to be collapsed again.
    EXPECT_EQ(shownPanes(), (std::vector<std::string>{"OtherPane"}));
    EXPECT_EQ(review->currentState(), "Other");
}

TEST_F(ShowAllScreensTest, ASheetStateShowsTheSheetOverTheWindowWithItsSubItemsSettings) {
    // Asking names Ask.zinq as its sub-item. The SubItem entry with that ResourceId has a state of
    // the same name, and its setting replaces the markup's Really? with Sure?.
    ASSERT_TRUE(review->loadItem("Welcome", "Asking"));
    const auto sheet = review->cachedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isAttached());
    EXPECT_EQ(sheet->rootElement()->findElementWithId("Question")->stringPropertyWithName("Text"), "Sure?");
    // The attachment is checked from the window's side too: the sheet it holds is the one the
    // controller keeps.
    EXPECT_EQ(review->reviewWizard()->window()->attachedSheet(), sheet->window());

    // Plain has no sub-item, so loading it must both drop the controller's sheet and detach it
    // from the window.
    ASSERT_TRUE(review->loadItem("Welcome", "Plain"));
    EXPECT_FALSE(review->cachedSheet());
    EXPECT_FALSE(review->reviewWizard()->window()->attachedSheet());
}

TEST_F(ShowAllScreensTest, ChangingThePseudoLocalizationReloadsTheScreenAtOnce) {
    ASSERT_TRUE(review->loadItem("Welcome", "Plain"));
    EXPECT_EQ(review->reviewWizard()->findElementWithId("Title")->stringPropertyWithName("Text"), "Hello there");
    // No loadItem follows: the setter itself reloads the current item and state. Each five-letter
    // word gets five marks at factor 2.0.
    review->setPseudoLocalized(wizard::kPseudoLocalize2_0x);
    EXPECT_EQ(review->reviewWizard()->findElementWithId("Title")->stringPropertyWithName("Text"),
              "Hello##### there#####");
    EXPECT_EQ(review->currentItem(), "Welcome");
}

TEST_F(ShowAllScreensTest, ANameWithAnApostropheIsRefusedBeforeAnyLookup) {
    ASSERT_TRUE(review->loadItem("Welcome", "Plain"));
    // Names are placed between apostrophes in an XPath such as //Item[@Name='Welcome'], so an
    // apostrophe inside a name would end the literal early and change the query. The state's name
    // and the item's name are both checked.
    EXPECT_FALSE(review->loadItem("Welcome", "Tom's"));
    EXPECT_FALSE(review->loadItem("x'] | //*[@Name='", "Plain"));
    // A refused load leaves the screen loaded before it in place.
    EXPECT_EQ(review->currentState(), "Plain");
    EXPECT_TRUE(log_.contains("a name holds an apostrophe"));
}

// Holds one case for each kind of failed look-up: an item without states, two states of one name,
// and a sheet whose resource has no SubItem entry.
const char* const kNavigationReviewFile = R"(<ShowAll>
  <Item Name="Lonely" ResourceId="Welcome.zinq"/>
  <Item Name="Doubled" ResourceId="Welcome.zinq">
    <State Name="Plain"><SetPage PageId="WelcomePane"/></State>
    <State Name="Plain"><SetPage PageId="OtherPane"/></State>
  </Item>
  <Item Name="Undescribed" ResourceId="Welcome.zinq">
    <State Name="Asking"><SetPage PageId="WelcomePane"/>
      <AddSubItem SubItem="Ask.zinq" ContainerId="PopupContainer"/></State>
  </Item>
</ShowAll>)";

TEST_F(ShowAllScreensTest, AMissingOrDoubledItemOrStateIsReportedAndTheRestStillLoads) {
    // The application's assertion handler reports to the console and lets the tool carry on.
    mac::SystemLog::setEchoToStderr(false);
    // Installed for this thread before the loads, so that their failed look-ups are reported to
    // the console log, where the test reads them back.
    TeskAssertionHandler::installForCurrentThread();
    auto navigation = ShowAllScreensController::create(resource("navigation.xml", kNavigationReviewFile), {},
                                                       std::make_shared<ReviewLoader>());
    // Reads the whole log file anew on each call, so it sees what was written since the last one.
    const auto console = [&] { return root_.readFile(mac::SystemLog::logFileMacPath()); };
    // The descriptions of the navigation assertions in a piece of the console, without their time stamps.
    const auto navigationReports = [](const std::string& text) {
        std::vector<std::string> reports;
        const std::string header = "*** Assertion failure in - [NSXMLElement nodeForXPath:error:]";
        // Continues one character past each hit, so every report in the piece is found once and in
        // order.
        for (std::size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) {
            // Goes to the end of the header line first, so the brackets in the header are not
            // matched. On the line after it, the text behind the first closing bracket and space
            // is the description, up to the line's end. Each header must be followed by such a
            // line.
            const std::size_t start = text.find("] ", text.find('\n', at)) + 2;
            reports.push_back(text.substr(start, text.find('\n', start) - start));
        }
        return reports;
    };
    // The reports are compared as a whole list, so their number and order count as well as their
    // wording.
    struct Case {
        const char *item, *state;
        std::vector<std::string> reported;
        const char* title;
    } cases[] = {
        // An item without states is listed in its own name as its state: the state is not found, the item is.
        {"Lonely",
         "Lonely",
         {"No matches for navigated xpath '//Item[@Name='Lonely']/State[@Name='Lonely']'"},
         "Test: Lonely / Lonely"},
        {"Doubled",
         "Plain",
         {"Multiple matches for navigated xpath '//Item[@Name='Doubled']/State[@Name='Plain']'"},
         "Test: Doubled / Plain"},
        {"Ghost",
         "Plain",
         {"No matches for navigated xpath '//Item[@Name='Ghost']/State[@Name='Plain']'",
          "No matches for navigated xpath '//Item[@Name='Ghost']'"},
         "Test: Ghost / Plain"},
        // The sheet is shown; its description is looked up when its sub-items are added and for its settings.
        {"Undescribed",
         "Asking",
         {"No matches for navigated xpath '//SubItem[@ResourceId='Ask.zinq']'",
          "No matches for navigated xpath '//SubItem[@ResourceId='Ask.zinq']'"},
         "Test: Undescribed / Asking"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " / " + c.state);
        // The log's size before the load marks where this case's own reports begin.
        const std::size_t before = console().size();
        // The load succeeds even for Ghost, of which neither the state nor the item exists. The
        // title and the current state then still carry the names that were asked for.
        EXPECT_TRUE(navigation->loadItem(c.item, c.state));
        EXPECT_EQ(navigationReports(console().substr(before)), c.reported);
        EXPECT_EQ(navigation->reviewWizard()->rootElement()->stringPropertyWithName("Title"), c.title);
        EXPECT_EQ(navigation->currentState(), c.state);
    }
    // Depends on Undescribed being the last case: its sheet is kept although its description was
    // not found.
    EXPECT_TRUE(navigation->cachedSheet());
    // Of the two states of one name the first is shown.
    navigation->loadItem("Doubled", "Plain");
    EXPECT_EQ(navigation->currentPage(), "WelcomePane");
    // Undoes the two settings made at the start, which would otherwise stay in force for the tests
    // that run after this one.
    TeskAssertionHandler::uninstallForCurrentThread();
    mac::SystemLog::setEchoToStderr(true);
}

TEST_F(ShowAllScreensTest, ForcedBindingsReachTheWindowNowAndOnEveryLoad) {
    // The value comes first and the binding's name second. The window exists before any item is
    // loaded, so the forced value is already visible in it.
    review->forceValue("Expert", "Mode");
    EXPECT_EQ(review->reviewWizard()->rootElement()->valueForBinding("Mode"), "Expert");
    // Asking is loaded because it also brings a sheet, whose root is separate from the window's
    // and must receive the forced value as well.
    ASSERT_TRUE(review->loadItem("Welcome", "Asking"));
    EXPECT_EQ(review->reviewWizard()->rootElement()->valueForBinding("Mode"), "Expert");
    EXPECT_EQ(review->cachedSheet()->rootElement()->valueForBinding("Mode"), "Expert");
}

} // namespace
