// Sheets: the tree built around the content, the window beneath disabled and covered while shown, closing on a
// known button with both notifications, and the one-call sheet's "Close" and callback.

#include "wizard/hosts/TeskSheet.h"

#include "mac/Journal.h"
#include "mac/NotificationCenter.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/Window.h"
#include "wizard/WizardHostTestSupport.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "zinq/element/ZinqElement.h"

#include <gtest/gtest.h>

namespace {

using wizard::TeskSheet;

// Builds sheets over a live wizard window and checks their element tree, their layout and what
// happens when they close. The fixture puts a wizard on screen first, since a sheet takes its size
// limit and its parent window from the tree it is given, and records the sheet notifications as
// strings in the order they arrive. Layout tests run a pass by hand and then compare view frames;
// closing tests feed buttons to the sheet as a click would. The shared dialog gives each button an
// Id different from its KnownButton, so a check can tell which of the two was used.
const char* const kDialogSheetMarkup = R"(<TeskDialog><Text Id="Message" Text="Really?"/>)"
                                       R"(<Button Id="Yes" KnownButton="Ok"/><Button Id="No" KnownButton="Cancel"/>)"
                                       R"(</TeskDialog>)";

class TeskSheetTest : public wizardtest::WizardHostTest {
protected:
    // The order matters: the application state is reset before a window exists, the wizard has a
    // pane and is shown before its root is taken, and the observers come last.
    void SetUp() override {
        WizardHostTest::SetUp();
        mac::Application::resetForTests();
        beneath = wizard::TeskWizard::teskWizardWithFrame(resource("Frame.zinq", wizardtest::kWizardFrameMarkup),
                                                          resource("Content.zinq", wizardtest::kWizardContentMarkup),
                                                          {}, host);
        beneath->showPaneWithId(std::string("PaneOne"));
        beneath->showWindow();
        // Sheets disable the whole tree beneath, whose popup layer covers it.
        beneathRoot = beneath->rootElement();
        // The fixture's address is the observer token, so a single call in TearDown can remove all
        // three registrations.
        auto& center = mac::NotificationCenter::defaultCenter();
        for (const char* name :
             {wizard::kTeskSheetDidFinishShowingNotification, wizard::kTeskSheetWillCloseNotification,
              wizard::kTeskSheetDidCloseWithKnownButtonNotification})
            center.addObserver(
                name,
                [this](const mac::Notification& notification) {
                    // An entry is the notification's name, with a colon and the known button added
                    // when the user info has one: closing with Cancel gives
                    // "TeskSheetWillCloseNotification:Cancel", while the showing notification
                    // stays a bare name. The cast throws if the value is not held as a
                    // std::string.
                    std::string entry = notification.name;
                    const auto known = notification.userInfo.find(wizard::kTeskSheetKnownButtonKey);
                    if (known != notification.userInfo.end())
                        entry += ":" + std::any_cast<std::string>(known->second);
                    notes.push_back(entry);
                },
                this);
    }
    void TearDown() override {
        // The handlers capture this fixture and the default center outlives it, so they have to go
        // before the fixture does.
        mac::NotificationCenter::defaultCenter().removeObservers(this);
        WizardHostTest::TearDown();
    }
    // The two empty optionals are the style template and the background image, in that order. Each
    // call also puts Sheet.zinq among the resources, which the size limit test uses again by path.
    std::shared_ptr<TeskSheet> dialogSheet() {
        return TeskSheet::sheetWithContent(resource("Sheet.zinq", kDialogSheetMarkup), std::nullopt, std::nullopt, host,
                                           beneathRoot);
    }
    // Lists direct children only, in tree order, so comparing the result checks both where
    // elements were put and their sequence.
    static std::vector<std::string> childIds(const std::shared_ptr<ZinqElement>& element) {
        std::vector<std::string> ids;
        for (const auto& child : element->children())
            ids.push_back(child->elementId());
        return ids;
    }

    std::shared_ptr<wizard::TeskWizard> beneath;
    std::shared_ptr<ZinqElement> beneathRoot;
    // Grows over the whole test. Tests either clear it before the step they check or look only at
    // the last entry.
    std::vector<std::string> notes;
};

TEST_F(TeskSheetTest, ASheetIsLimitedToTheWindowBeneathWhenThatHasASize) {
    beneath->window()->setFrame(mac::Rect::make(0, 0, 800, 600));
    auto sheet = dialogSheet();
    // The limit is the window's size less 20 points in width and 10 in height: 800 by 600 gives
    // 780 by 590.
    EXPECT_EQ(sheet->rootElement()->stringPropertyWithName("MaxWidth"), "780");
    EXPECT_EQ(sheet->rootElement()->stringPropertyWithName("MaxHeight"), "590");

    // A tree without a window of its own: no maximum.
    const auto lone = ZinqParser::parserWithHost(host)->loadFile(resource("Lone.zinq", "<VerticalPanel/>"));
    auto loose = TeskSheet::sheetWithContent(resources + "/Sheet.zinq", std::nullopt, std::nullopt, host, lone);
    // A fresh panel supplies the value of an unset maximum, so the check does not depend on how
    // that default is written.
    const auto plain = ZinqParser::parserWithHost(host)->createElement("OverlapPanel");
    EXPECT_EQ(loose->rootElement()->stringPropertyWithName("MaxWidth"), plain->stringPropertyWithName("MaxWidth"));
}

TEST_F(TeskSheetTest, DialogContentPutsTheBodyAboveAndTheButtonsRightAndBottom) {
    auto sheet = dialogSheet();
    const auto root = sheet->rootElement();
    EXPECT_EQ(root->elementId(), "SheetElement");
    // The dialog's children are sorted by kind: the text goes to the vertical panel and the
    // buttons to the horizontal one, each keeping the order of the markup.
    EXPECT_EQ(childIds(root->findElementWithId("SheetContent")),
              (std::vector<std::string>{"SheetVertical", "SheetHorizontal"}));
    EXPECT_EQ(childIds(root->findElementWithId("SheetVertical")), (std::vector<std::string>{"Message"}));
    const auto buttons = root->findElementWithId("SheetHorizontal");
    EXPECT_EQ(childIds(buttons), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(buttons->intPropertyWithName("HorizontalAlignment"), 2); // Right
    EXPECT_EQ(buttons->intPropertyWithName("VerticalAlignment"), 2);   // Bottom
    // Without an image there is no background element at all, not an empty one.
    EXPECT_FALSE(root->findElementWithId("SheetBackground"));

    // Window content goes whole into the vertical panel; any other root into the content unchanged.
    auto windowSheet =
        TeskSheet::sheetWithContent(resource("WindowSheet.zinq", R"(<Window><VerticalPanel Id="Body"/></Window>)"),
                                    std::nullopt, resource("popup_mac.png", "png"), host, beneathRoot);
    EXPECT_EQ(childIds(windowSheet->rootElement()->findElementWithId("SheetVertical")),
              (std::vector<std::string>{"Body"}));
    EXPECT_EQ(windowSheet->rootElement()->findElementWithId("SheetBackground")->stringPropertyWithName("ImageId"),
              "popup_mac.png");
    auto plainSheet = TeskSheet::sheetWithContent(resource("Plain.zinq", R"(<VerticalPanel Id="Plain"/>)"),
                                                  std::nullopt, std::nullopt, host, beneathRoot);
    EXPECT_EQ(childIds(plainSheet->rootElement()->findElementWithId("SheetContent")),
              (std::vector<std::string>{"Plain"}));
}

// The sheet is as high as its content: the body starts at the top of the content (no band above its first line), the
// buttons stand 12 points under it (no band between), and apart: as far as the template's button row has its
// buttons, else 10 points.
TEST_F(TeskSheetTest, TheBodyStartsAtTheTopAndTheButtonsStandApart) {
    beneath->window()->setFrame(mac::Rect::make(0, 0, 800, 600));
    const std::string withRow =
        resource("RowTemplate.zinq", R"(<Window><HorizontalPanel Id="DialogButtons" PaddingBetweenChildren="12"/>)"
                                     R"(</Window>)");
    const std::string withoutRow = resource("PlainTemplate.zinq", R"(<Window FontSize="13"/>)");
    // The template's 12 differs from the fallback of 10, so the last case passes only if the
    // padding is really read from the row named DialogButtons. The middle case has a template but
    // no such row and must fall back just as having no template does.
    const struct {
        const char* what;
        std::optional<std::string> style;
        float gap;
    } cases[] = {{"without a template", std::nullopt, 10},
                 {"with a template without a button row", withoutRow, 10},
                 {"with the template's button row", withRow, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = TeskSheet::sheetWithContent(resource("Spaced.zinq", kDialogSheetMarkup), c.style, std::nullopt,
                                                 host, beneathRoot);
        // Lays the sheet out at once; the frames below are read without showing the sheet or
        // running an event.
        sheet->updateZinqNow();
        const auto root = sheet->rootElement();
        const mac::Rect content = root->findElementWithId("SheetContent")->view()->frameInWindow();
        const mac::Rect message = root->findElementWithId("Message")->view()->frameInWindow();
        // Rows grow upwards: the top edges are the largest y.
        EXPECT_NEAR(message.maxY(), content.maxY(), 0.5);
        // The distance from body to buttons is 12 in every case; only the gap between the buttons
        // follows the template.
        EXPECT_NEAR(message.minY() - root->findElementWithId("Yes")->view()->frameInWindow().maxY(), 12, 0.5)
            << "the buttons stand 12 points under the body";
        const mac::Rect yes = root->findElementWithId("Yes")->view()->frameInWindow();
        const mac::Rect no = root->findElementWithId("No")->view()->frameInWindow();
        EXPECT_NEAR(no.minX() - yes.maxX(), c.gap, 0.5);
    }
}

// A right-to-left dialog is a right-to-left sheet: the body and the button row too, whose first button then stands at
// the right end.
TEST_F(TeskSheetTest, TheContentsDirectionIsTheWholeSheets) {
    beneath->window()->setFrame(mac::Rect::make(0, 0, 800, 600));
    std::string rightToLeft = kDialogSheetMarkup;
    // Swaps just the opening tag, which works because the markup starts with exactly that text;
    // the children stay identical in both cases.
    rightToLeft.replace(0, std::string("<TeskDialog>").size(), R"(<TeskDialog LayoutDirection="RightToLeft">)");
    const struct {
        const char* what;
        std::string markup;
        bool rightToLeft;
    } cases[] = {{"left to right", kDialogSheetMarkup, false}, {"right to left", rightToLeft, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sheet = TeskSheet::sheetWithContent(resource("Directed.zinq", c.markup), std::nullopt, std::nullopt, host,
                                                 beneathRoot);
        sheet->updateZinqNow();
        const auto root = sheet->rootElement();
        EXPECT_EQ(root->intPropertyWithName("LayoutDirection"), c.rightToLeft ? 1 : 0);
        // The direction is set on the dialog alone, so finding it on the panels the sheet adds,
        // and on the text and button inside them, shows that it reaches the whole tree.
        for (const char* id : {"SheetContent", "SheetHorizontal", "Message", "Yes"})
            EXPECT_EQ(root->findElementWithId(id)->intPropertyWithName("LayoutDirection"), c.rightToLeft ? 1 : 0) << id;
        const mac::Rect yes = root->findElementWithId("Yes")->view()->frameInWindow();
        const mac::Rect no = root->findElementWithId("No")->view()->frameInWindow();
        // Yes is the first child in both cases. Left to right it has the smaller x, right to left
        // the larger.
        EXPECT_EQ(yes.minX() > no.minX(), c.rightToLeft);
    }
}

TEST_F(TeskSheetTest, ShowingDisablesAndCoversTheWindowBeneathAndAKnownButtonClosesWithBothNotifications) {
    auto sheet = dialogSheet();
    // Drops what the set-up journalled, so the single activation counted below comes from show().
    mac::Journal::clear();
    sheet->show();
    EXPECT_TRUE(beneathRoot->boolPropertyWithName("Disabled"));
    EXPECT_FALSE(beneath->findElementWithId("PopupLayer")->boolPropertyWithName("Collapsed"));
    EXPECT_EQ(beneath->window()->attachedSheet(), sheet->window());
    EXPECT_TRUE(sheet->window()->isKeyWindow());
    EXPECT_TRUE(mac::Application::isActive());
    EXPECT_EQ(mac::Journal::entries(mac::kApplicationActivateJournalKind).size(), 1u);
    EXPECT_EQ(notes, (std::vector<std::string>{"TeskSheetDidFinishShowingNotification"}));

    // A control without a known button is the client host's.
    sheet->controlHit(sheet->rootElement()->findElementWithId("Message"));
    // Message has no KnownButton, so the hit is passed on to the client host and the sheet stays
    // attached.
    EXPECT_EQ(host->count("controlHit"), 1u);
    EXPECT_TRUE(sheet->isAttached());

    // Removes the showing entry so that the next comparison covers the closing pair alone.
    notes.clear();
    sheet->controlHit(sheet->rootElement()->findElementWithId("No"));
    // The will-close notification comes before the did-close one, and both carry the KnownButton
    // value "Cancel", not the Id "No".
    EXPECT_EQ(notes, (std::vector<std::string>{"TeskSheetWillCloseNotification:Cancel",
                                               "TeskSheetDidCloseWithKnownButtonNotification:Cancel"}));
    EXPECT_FALSE(sheet->isAttached());
    EXPECT_FALSE(beneath->window()->attachedSheet());
    EXPECT_FALSE(beneathRoot->boolPropertyWithName("Disabled"));
    EXPECT_TRUE(beneath->findElementWithId("PopupLayer")->boolPropertyWithName("Collapsed"));
    // Still one from the Message hit: a button that closes the sheet is not reported to the client
    // host.
    EXPECT_EQ(host->count("controlHit"), 1u);

    // It can be shown again.
    sheet->show();
    EXPECT_EQ(beneath->window()->attachedSheet(), sheet->window());
    // Closes by known button name, with no element involved. Showing again has added entries to
    // the notes, so only the last one is compared.
    sheet->forceKnownButtonHit("Ok");
    EXPECT_EQ(notes.back(), "TeskSheetDidCloseWithKnownButtonNotification:Ok");
}

TEST_F(TeskSheetTest, TheEasySheetClosesOnAnyButtonWithCloseAndCallsBackInlineOnTheMainThread) {
    auto loader = std::make_shared<wizard::ResourceLoader>();
    // The easy sheet finds this template and the image by name through the shared loader, so the
    // returned paths are not needed. The font size on the Window and the padding on PopupContainer
    // both have to end up on the sheet's content.
    resource("TeskDialogFrame.zinq", R"(<Window FontSize="17"><OverlapPanel Id="PopupContainer" PaddingLeft="7"/>)"
                                     R"(</Window>)");
    resource("popup_mac.png", "png");
    wizard::EasyTeskSheet::setSharedResourceLoader(loader);
    resource("Question.zinq", kDialogSheetMarkup);
    std::vector<std::string> called;
    auto easy = wizard::EasyTeskSheet::runEasyTeskSheet2(
        std::string("Question.zinq"), host, beneathRoot,
        [&](const std::shared_ptr<ZinqElement>& button) { called.push_back(button->elementId()); });
    ASSERT_TRUE(easy);
    const auto content = easy->sheet()->rootElement()->findElementWithId("SheetContent");
    EXPECT_EQ(content->stringPropertyWithName("FontSize"), "17");
    EXPECT_EQ(content->stringPropertyWithName("PaddingLeft"), "7");
    EXPECT_TRUE(easy->sheet()->rootElement()->findElementWithId("SheetBackground"));
    EXPECT_TRUE(beneathRoot->boolPropertyWithName("Disabled"));

    const auto yes = easy->sheet()->rootElement()->findElementWithId("Yes");
    // Once the test gives up its own reference, the running sheet must be kept alive by something
    // else, or lock() would give null in the event below.
    std::weak_ptr<wizard::EasyTeskSheet> weak = easy;
    easy.reset();
    event([&] { weak.lock()->controlHit(yes); });
    EXPECT_EQ(called, (std::vector<std::string>{"Yes"}));
    // Yes has the known button "Ok", yet the easy sheet closes with "Close"; the callback's
    // element is what tells the buttons apart.
    EXPECT_EQ(notes.back(), "TeskSheetDidCloseWithKnownButtonNotification:Close");
    EXPECT_FALSE(beneathRoot->boolPropertyWithName("Disabled"));
    // Closing releases the last owner, so a finished easy sheet does not linger.
    EXPECT_TRUE(weak.expired());
    // The loader is shared by all easy sheets, so it is taken away again before the next test.
    wizard::EasyTeskSheet::setSharedResourceLoader(nullptr);
}

TEST_F(TeskSheetTest, AnEasySheetWithoutItsFileShowsNothingAndSaysSo) {
    bool called = false;
    auto callback = [&](const std::shared_ptr<ZinqElement>&) { called = true; };
    // A missing name and a name with no file behind it both return null, but each logs its own
    // message. Neither attaches a sheet nor runs the callback, so a caller has to check the
    // result.
    EXPECT_FALSE(wizard::EasyTeskSheet::runEasyTeskSheet2(std::nullopt, host, beneathRoot, callback));
    EXPECT_FALSE(wizard::EasyTeskSheet::runEasyTeskSheet2(std::string("Missing.zinq"), host, beneathRoot, callback));
    EXPECT_FALSE(beneath->window()->attachedSheet());
    EXPECT_FALSE(called);
    EXPECT_TRUE(log_.contains("Cannot run an Easy Tesk Sheet without a zinqFileName"));
    EXPECT_TRUE(log_.contains("Cannot run an Easy Tesk Sheet without a zinq file"));
}

} // namespace
