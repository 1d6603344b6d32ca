// The push button: its five faces cut from one strip and chosen by state, the clicks of a press released inside
// or outside, the keys of a default or focused button, web targets, its markup children, and a key pressed during a
// press.

#include "zinq/elements/ZinqButton.h"

#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "mac/appkit/Beep.h"
#include "mac/appkit/RecordingGraphicsContext.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/elements/ZinqText.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/views/JovButtonViews.h"
#include "zinq/views/ZinqAnimatedImage.h"

namespace {

using imagetest::Pixel;

// Shows one button at a time on a page in a window, works it with mouse events, keys or direct
// calls, and then compares the face shown, the state flags and the hits counted by the host. A
// strip has to be made with buttonStrip() before showButton() names it in the markup. Where hits
// are counted for one action, host->clear() comes just before it, so that earlier hits do not add
// to the count.
class ZinqButtonTest : public imagetest::ImagePageTest {
protected:
    // A strip whose fifths are told apart by their red component.
    void buttonStrip(const std::string& name, int width, int height) {
        // Integer division gives the fifth a column lies in: in a strip 410 wide, x = 81 gives 405
        // / 410 = 0 and x = 82 gives 410 / 410 = 1. The red values are therefore 0, 50, 100, 150
        // and 200. The max() keeps a width of 0 from dividing by zero.
        picture(name, width, height, [width](int x, int) {
            return Pixel{50 * (x * 5 / std::max(1, width)), 0, 0, 255};
        });
    }
    std::shared_ptr<ZinqButton> showButton(const std::string& attributes, const std::string& content = "") {
        const auto root =
            show("<VerticalPanel><Button Id=\"b\" " + attributes + ">" + content + "</Button></VerticalPanel>");
        EXPECT_TRUE(root);
        return element<ZinqButton>("b");
    }
    // In window coordinates, which is what the events sent through the window carry.
    mac::Point middleOf(const mac::View& view) const {
        const mac::Rect frame = view.frameInWindow();
        return {frame.minX() + frame.size.width / 2, frame.minY() + frame.size.height / 2};
    }
    void mouse(mac::Event::Type type, mac::Point at) {
        window->sendEvent(mac::Event::mouseEventWithType(type, at, window->windowNumber()));
    }
    // The key code stays 0 and there are no modifiers, so the button can tell the keys apart only
    // by their characters.
    void key(const std::string& characters, bool repeat) {
        window->sendEvent(mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, window->windowNumber(),
                                                       characters, characters, repeat, 0));
    }
    // Finds the shown face by comparing pointers with the five faces and returns its index, or -1
    // when none is shown. The first test in the condition keeps a missing shown face from matching
    // a missing strip face.
    int faceShown(ZinqButton& button) {
        for (int i = 0; i < 5; ++i)
            if (button.shownFace() && button.shownFace() == button.face(i))
                return i;
        return -1;
    }
};

TEST_F(ZinqButtonTest, TheStripGivesFiveFacesAndRaisesTheMinimumSize) {
    // A strip is cut only when its width divides by five: 410 / 5 = 82 and 500 / 5 = 100 become
    // the minimum width, and the strip's height the minimum height. 412 leaves a remainder of 2,
    // so there are no faces and the minimum height stays 0, while the minimum width still reads
    // 82.
    const struct {
        int width, height;
        bool faces;
        int minWidth, minHeight;
    } cases[] = {{410, 24, true, 82, 24}, {500, 24, true, 100, 24}, {412, 24, false, 82, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        buttonStrip("strip.png", c.width, c.height);
        const auto button = showButton("BackgroundImageId=\"strip.png\" Text=\"OK\"");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->ensureBackgroundLoaded(), c.faces);
        EXPECT_EQ(button->intValueForProperty(ZinqPropertyName::MinWidth), c.minWidth);
        EXPECT_EQ(button->intValueForProperty(ZinqPropertyName::MinHeight), c.minHeight);
        if (c.faces) {
            EXPECT_EQ(button->face(2)->frameSize(), (mac::Size{c.width / 5.0f, static_cast<float>(c.height)}));
            EXPECT_EQ(faceShown(*button), 0);
        } else {
            EXPECT_FALSE(button->shownFace()) << "no face is drawn";
            EXPECT_TRUE(button->titleElement()->isVisible()) << "the title still shows";
        }
    }
}

TEST_F(ZinqButtonTest, TheFaceFollowsTheState) {
    buttonStrip("strip.png", 410, 24);
    // The rows fix the order in which states win: disabled over pushed, pushed over hover, hover
    // over default, and default over normal. The last column is the index of the face in the
    // strip.
    const struct {
        const char* what;
        const char* attributes;
        bool hover, press;
        int face;
    } cases[] = {
        {"normal", "", false, false, 0},
        {"hover", "", true, false, 1},
        {"pushed over hover", "", true, true, 2},
        {"disabled whatever the mouse does", "Disabled=\"true\"", true, true, 3},
        {"default when idle", "IsDefaultButton=\"true\"", false, false, 4},
        {"hover over default", "IsDefaultButton=\"true\"", true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = showButton(std::string("BackgroundImageId=\"strip.png\" ") + c.attributes);
        ASSERT_TRUE(button);
        const mac::Event event;
        // The hover has to come before the press: mouseEntered clears the pushed flag, so the
        // other way round the pushed face would be lost.
        if (c.hover)
            button->mouseEntered(event);
        if (c.press)
            button->mouseDown(event);
        EXPECT_EQ(faceShown(*button), c.face);
    }
}

TEST_F(ZinqButtonTest, APressClicksOnlyWhenReleasedInside) {
    buttonStrip("strip.png", 410, 24);
    const struct {
        const char* what;
        bool releasedInside;
        std::size_t hits;
    } cases[] = {{"released inside", true, 1}, {"dragged out and released outside", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = showButton("BackgroundImageId=\"strip.png\" Text=\"Go\"");
        ASSERT_TRUE(button);
        host->clear();
        const mac::Point inside = middleOf(*button->controlView());
        // 200 above the middle, far beyond a button whose strip is 24 high.
        const mac::Point outside{inside.x, inside.y + 200};
        mouse(mac::Event::Type::LeftMouseDown, inside);
        EXPECT_TRUE(button->state() & ZinqButton::kPushedFlag);
        EXPECT_EQ(faceShown(*button), 2);
        // The drag tells the button where the pointer has gone before the release arrives at the
        // same point.
        mouse(mac::Event::Type::LeftMouseDragged, c.releasedInside ? inside : outside);
        mouse(mac::Event::Type::LeftMouseUp, c.releasedInside ? inside : outside);
        EXPECT_EQ(host->count("controlHit"), c.hits);
        // The press starts the window's event tracking, and a release has to end it whether or not
        // it clicks.
        EXPECT_FALSE(window->isTrackingEvents());
    }
}

TEST_F(ZinqButtonTest, KeysClickTheDefaultButtonOnceAndSpaceTheFocusedOne) {
    // Return and Enter need the default button but no focus; space needs the focus. Repeats differ
    // too: a repeated Return gives 0 hits, so holding it down does not click again, while a
    // repeated space on the focused button gives 1.
    const struct {
        const char* what;
        bool isDefault;
        bool focused;
        std::string characters;
        bool repeat;
        std::size_t hits;
    } cases[] = {
        {"Return on the default button", true, false, "\r", false, 1},
        {"keypad Enter on the default button", true, false, "\x03", false, 1},
        {"a repeated Return", true, false, "\r", true, 0},
        {"Return on another button", false, false, "\r", false, 0},
        {"space without the focus", false, false, " ", false, 0},
        {"space with the focus", false, true, " ", false, 1},
        {"a repeated space with the focus", false, true, " ", true, 1},
        {"another key with the focus", false, true, "a", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto button = showButton(c.isDefault ? "IsDefaultButton=\"true\" Text=\"OK\"" : "Text=\"Go\"");
        ASSERT_TRUE(button);
        // The focus goes to the button's inner focus view, not to its control view. Being the
        // default does not focus a button, which the check below confirms for the unfocused rows.
        if (c.focused)
            ASSERT_TRUE(window->makeFirstResponder(button->focusButton()));
        EXPECT_EQ(button->isFocused(), c.focused);
        host->clear();
        key(c.characters, c.repeat);
        EXPECT_EQ(host->count("controlHit"), c.hits);
    }
}

TEST_F(ZinqButtonTest, EscapeClicksTheButtonTheRootNamesAsItsEscapeAction) {
    // The action is compared with the button's known value, and with its Id only when it has no
    // known value. So action "b" hits the plain button with Id "b", but not the one that also has
    // the known value "Next". A match still gives no hit while the button is disabled or
    // collapsed.
    const struct {
        const char* what;
        const char* escapeAction;
        const char* button;
        std::size_t hits;
    } cases[] = {
        {"the named button", "Cancel", "KnownButton=\"Cancel\"", 1},
        {"another known button", "Cancel", "KnownButton=\"Next\"", 0},
        {"no escape action", "", "KnownButton=\"Cancel\"", 0},
        {"the named button disabled", "Cancel", "KnownButton=\"Cancel\" Disabled=\"true\"", 0},
        {"the named button collapsed", "Cancel", "KnownButton=\"Cancel\" Collapsed=\"true\"", 0},
        // A prompt's Continue: Return and Escape both answer it.
        {"the named button that is also the default", "Cancel", "KnownButton=\"Cancel\" IsDefaultButton=\"true\"", 1},
        // A sheet's button has no known value (that would close the sheet before its host heard): its Id names it.
        {"a button without a known value, named by its Id", "b", "", 1},
        {"its Id named, but it has a known value", "b", "KnownButton=\"Next\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The action is set on the outer panel and the button sits one panel deeper, so it has to
        // be found through the tree and not just among the root's own children.
        const auto root =
            show(std::string("<VerticalPanel EscapeKeyAction=\"") + c.escapeAction +
                 "\"><VerticalPanel><Button Id=\"b\" Text=\"Go\" " + c.button + "/></VerticalPanel></VerticalPanel>");
        ASSERT_TRUE(root);
        host->clear();
        key(std::string(1, mac::kEscapeCharacter), false);
        EXPECT_EQ(host->count("controlHit"), c.hits);
    }
}

TEST_F(ZinqButtonTest, AWebTargetIsOpenedAndAnyOtherIsAControlHit) {
    // Each row ends in exactly one of the two: an http or https target is opened and sends no hit,
    // and any other target, the empty one included, sends a hit and opens nothing.
    const struct {
        const char* target;
        std::size_t opened, hits;
    } cases[] = {{"https://127.0.0.1:9/help", 1, 0}, {"http://127.0.0.1:9/", 1, 0}, {"Help", 0, 1}, {"", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The journal is shared by the whole process, so without this an address opened in an
        // earlier row would be counted again.
        mac::Journal::clear();
        const auto button = showButton(std::string("Target=\"") + c.target + "\"");
        ASSERT_TRUE(button);
        host->clear();
        button->controlView()->forceMouseClick();
        EXPECT_EQ(mac::Journal::entries(mac::kWorkspaceOpenURLJournalKind).size(), c.opened);
        EXPECT_EQ(host->count("controlHit"), c.hits);
    }
}

TEST_F(ZinqButtonTest, TheFocusRingIsDrawnOverTheFace) {
    buttonStrip("strip.png", 410, 24);
    const auto button = showButton("BackgroundImageId=\"strip.png\" Text=\"Go\"");
    ASSERT_TRUE(button);
    // The focus view covers the whole control, so the ring goes round the whole button.
    EXPECT_EQ(button->focusButton()->frame(), button->controlView()->bounds());
    ASSERT_TRUE(window->makeFirstResponder(button->focusButton()));
    mac::RecordingGraphicsContext context;
    {
        mac::ScopedGraphicsContext current(context);
        window->display();
    }
    // Operations are recorded in drawing order, so a lower index lies underneath. The face must
    // come first, or it would paint over the ring.
    const auto& operations = context.operations();
    const auto ring = std::find_if(operations.begin(), operations.end(), [](const auto& operation) {
        return operation.kind == mac::RecordingGraphicsContext::Operation::Kind::FocusRing;
    });
    const auto face = std::find_if(operations.begin(), operations.end(), [](const auto& operation) {
        return operation.kind == mac::RecordingGraphicsContext::Operation::Kind::Image;
    });
    // Both have to be found before their positions are compared; a missing one would stand at
    // end() and could still pass the comparison.
    ASSERT_NE(ring, operations.end());
    ASSERT_NE(face, operations.end());
    EXPECT_LT(face - operations.begin(), ring - operations.begin());
}

TEST_F(ZinqButtonTest, ADisabledButtonIgnoresClicksAndTakesNoFocus) {
    const auto button = showButton("Disabled=\"true\" Text=\"Go\"");
    ASSERT_TRUE(button);
    // This click does not come through the window's events, so the button itself has to refuse it
    // when disabled.
    button->controlView()->forceMouseClick();
    EXPECT_EQ(host->count("controlHit"), 0u);
    EXPECT_FALSE(button->isFocusable());
    // Fails only if the window accepts the view and the button then counts as focused; either one
    // alone is allowed.
    EXPECT_FALSE(window->makeFirstResponder(button->focusButton()) && button->isFocused());
}

TEST_F(ZinqButtonTest, OneMarkupChildIsTheContentAndTwoAreDropped) {
    // A single child takes the place of the title, which is hidden but keeps its text. With two
    // children neither is used and the title stays visible.
    const struct {
        const char* content;
        bool child, titleVisible;
    } cases[] = {
        {"<Text Id=\"inner\" Text=\"Inside\"/>", true, false},
        {"<Text Text=\"One\"/><Text Text=\"Two\"/>", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const auto button = showButton("Text=\"Title\"", c.content);
        ASSERT_TRUE(button);
        EXPECT_EQ(static_cast<bool>(button->contentChild()), c.child);
        EXPECT_EQ(button->titleElement()->text(), "Title");
        EXPECT_EQ(button->titleElement()->isTrueVisible(), c.titleVisible);
        EXPECT_EQ(button->childCount(), 3);
    }
}

TEST_F(ZinqButtonTest, AKeyDuringAPressBeepsAndPressesAgain) {
    mac::Journal::clear();
    const auto button = showButton("Text=\"Go\"");
    ASSERT_TRUE(button);
    const mac::Point inside = middleOf(*button->controlView());
    mouse(mac::Event::Type::LeftMouseDown, inside);
    button->mouseEntered(mac::Event()); // the hover clears the pushed flag; the key presses again
    // The key is answered with one beep and does not end the press: the button is pushed again,
    // the window goes on tracking, and the release below still gives its one hit.
    key("x", false);
    EXPECT_EQ(mac::Journal::entries(mac::kBeepJournalKind).size(), 1u);
    EXPECT_TRUE(button->state() & ZinqButton::kPushedFlag);
    EXPECT_TRUE(window->isTrackingEvents());
    mouse(mac::Event::Type::LeftMouseUp, inside);
    EXPECT_EQ(host->count("controlHit"), 1u);
}

TEST_F(ZinqButtonTest, ANewStripIsLoadedAtTheNextRedraw) {
    buttonStrip("small.png", 410, 24);
    buttonStrip("large.png", 500, 30);
    const auto button = showButton("BackgroundImageId=\"small.png\"");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->face(0)->frameSize().width, 82);
    button->setValueForProperty("large.png", ZinqPropertyName::BackgroundImageId);
    // Asking for a face right after the change already gives one from the new strip, 500 / 5 = 100
    // wide, with no layout or display call in between. The minimum height follows from 24 to 30.
    EXPECT_EQ(button->face(0)->frameSize().width, 100);
    EXPECT_EQ(button->intValueForProperty(ZinqPropertyName::MinHeight), 30);
}

} // namespace
