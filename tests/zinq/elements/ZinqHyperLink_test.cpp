// The hyperlink: its icon (a four-state strip cut to its first state), the hover colours, clicks by web target,
// disabled and hidden links, a character element as its text, and the icon's side in a right-to-left layout.

#include "zinq/elements/ZinqHyperLink.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/elements/ZinqImage.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovButtonViews.h"

namespace {

// Each test shows a page holding one link, fetches it by Id and drives it at a chosen depth:
// controlAction called directly, mouse events sent through the window, or a key event to the
// focused button. Results are read from the link's children and properties, from the text child's
// own colour, and from the calls recorded by the host and the workspace journal. Loops that click
// clear those records, so a count belongs to one pass alone.
class ZinqHyperLinkTest : public imagetest::ImagePageTest {
protected:
    std::shared_ptr<ZinqHyperLink> showLink(const std::string& attributes, const std::string& content = "Help") {
        // A page that fails to show is only recorded here and the lookup still runs, so callers
        // check the returned pointer before using it.
        EXPECT_TRUE(
            show("<VerticalPanel><HyperLink Id=\"l\" " + attributes + ">" + content + "</HyperLink></VerticalPanel>"));
        return element<ZinqHyperLink>("l");
    }
    void linkMouse(mac::Event::Type type, mac::Point at) {
        window->sendEvent(mac::Event::mouseEventWithType(type, at, window->windowNumber()));
    }
};

TEST_F(ZinqHyperLinkTest, AnIconStripIsCutToItsFirstState) {
    // Without an attribute the shape decides: 64 is four times 16, so the picture is taken as a
    // strip of 16-wide states, while 60 by 16 stays whole. HasIconStates forces the cut, giving 60
    // / 4 = 15.
    const struct {
        int width, height;
        const char* attributes;
        float iconWidth;
        bool states;
    } cases[] = {
        {64, 16, "", 16, true},
        {60, 16, "", 60, false},
        {60, 16, "HasIconStates=\"true\"", 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        picture("icon.png", c.width, c.height, [](int, int) { return imagetest::Pixel{0, 0, 255, 255}; });
        const auto link = showLink(std::string("IconImageId=\"icon.png\" ") + c.attributes);
        ASSERT_TRUE(link);
        ASSERT_TRUE(link->icon());
        EXPECT_EQ(link->icon()->size(), (mac::Size{c.iconWidth, static_cast<float>(c.height)}));
        // For the 64 by 16 picture this reads true although the markup never sets it, so the
        // deduction shows through the property too.
        EXPECT_EQ(link->boolValueForProperty(ZinqPropertyName::HasIconStates), c.states);
        ASSERT_TRUE(link->leftIcon() && link->rightIcon());
        EXPECT_EQ(link->childAtIndex(1), link->textChild()) << "the icons lie on either side of the text";
        EXPECT_FALSE(link->leftIcon()->isCollapsed());
        EXPECT_TRUE(link->rightIcon()->isCollapsed());
    }
}

TEST_F(ZinqHyperLinkTest, RightToLeftShowsTheIconAfterTheText) {
    picture("icon.png", 16, 16, [](int, int) { return imagetest::Pixel{0, 0, 255, 255}; });
    const auto link = showLink("IconImageId=\"icon.png\" LayoutDirection=\"RightToLeft\"");
    ASSERT_TRUE(link && link->leftIcon() && link->rightIcon());
    EXPECT_TRUE(link->leftIcon()->isCollapsed());
    EXPECT_FALSE(link->rightIcon()->isCollapsed());
}

TEST_F(ZinqHyperLinkTest, AnUnknownIconGivesNoIconChildren) {
    const auto link = showLink("IconImageId=\"missing.png\"");
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->icon());
    // Without an icon the text is child 0, with one it is child 1, so a fixed index does not find
    // it in both cases.
    EXPECT_EQ(link->childCount(), 1);
}

TEST_F(ZinqHyperLinkTest, HoveringColoursTheTextAndLeavingRestoresIt) {
    const auto link = showLink("");
    ASSERT_TRUE(link && link->textChild());
    const struct {
        bool enter;
        int red, green, blue;
    } steps[] = {{true, 0, 136, 255}, {false, 0, 0, 255}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.enter);
        if (step.enter)
            link->mouseEntered(mac::Event());
        else
            link->mouseExited(mac::Event());
        // The text must hold a colour of its own after leaving as well, so restoring means writing
        // the normal colour, not removing the hover one.
        const std::optional<ZinqPropertyValue> own =
            link->textChild()->explicitValueForProperty(ZinqPropertyName::TextColor);
        ASSERT_TRUE(own && own->isColor());
        // Components run from 0 to 1; adding 0.5 rounds to the nearest step, as 136 / 255 may come
        // back slightly low and truncate to 135.
        EXPECT_EQ(static_cast<int>(own->color().redComponent() * 255 + 0.5), step.red);
        EXPECT_EQ(static_cast<int>(own->color().greenComponent() * 255 + 0.5), step.green);
        EXPECT_EQ(static_cast<int>(own->color().blueComponent() * 255 + 0.5), step.blue);
    }
}

TEST_F(ZinqHyperLinkTest, AClickOpensAWebTargetOrIsAControlHit) {
    const struct {
        const char* attributes;
        std::size_t opened, hits;
    } cases[] = {
        {"Target=\"https://127.0.0.1:9/faq\"", 1, 0},
        {"Target=\"\"", 0, 1},
        {"Target=\"Details\"", 0, 1},
        {"Disabled=\"true\"", 0, 0},
        {"Visible=\"false\"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        mac::Journal::clear();
        const auto link = showLink(c.attributes);
        ASSERT_TRUE(link);
        host->clear();
        // The action is called past the button, so the disabled and hidden rows hold only if the
        // link's own action does nothing.
        link->controlAction();
        EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), c.opened);
        EXPECT_EQ(host->count("controlHit"), c.hits);
    }
}

TEST_F(ZinqHyperLinkTest, APressReleasedOutsideClicksNothing) {
    const auto link = showLink("");
    ASSERT_TRUE(link && link->button());
    const mac::Rect frame = link->button()->frameInWindow();
    const mac::Point inside{frame.minX() + 2, frame.minY() + frame.size.height / 2};
    // The outside release goes first, so the second pass also shows that an abandoned press leaves
    // the button able to click.
    for (const bool releasedInside : {false, true}) {
        SCOPED_TRACE(releasedInside);
        host->clear();
        linkMouse(mac::Event::Type::LeftMouseDown, inside);
        const mac::Point release = releasedInside ? inside : mac::Point{inside.x + 500, inside.y};
        linkMouse(mac::Event::Type::LeftMouseDragged, release);
        linkMouse(mac::Event::Type::LeftMouseUp, release);
        EXPECT_EQ(host->count("controlHit"), releasedInside ? 1u : 0u);
    }
}

TEST_F(ZinqHyperLinkTest, SpaceOnTheFocusedLinkClicksIt) {
    const auto link = showLink("");
    ASSERT_TRUE(link);
    // The keyboard focus belongs to the inner button, and the link reports itself focused through
    // it. The window hands key events to its first responder, so this must come before the space
    // key.
    ASSERT_TRUE(window->makeFirstResponder(link->button()));
    EXPECT_TRUE(link->isFocused());
    window->sendEvent(
        mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, window->windowNumber(), " ", " ", false, 0));
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(ZinqHyperLinkTest, ACharacterElementArrivesAsATextChild) {
    const auto link = showLink("", "<NoBreakSpace/>");
    ASSERT_TRUE(link);
    ASSERT_EQ(link->childCount(), 1);
    const auto text = std::dynamic_pointer_cast<ZinqText>(link->childAtIndex(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "\u00a0");
}

} // namespace
