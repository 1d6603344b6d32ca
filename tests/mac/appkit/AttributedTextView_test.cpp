// The read-only attributed text view headless: its height for its text, a click giving it the focus, its keys
// scrolling the scroll view around it, and drawing; function keys are typed into no editable text.

#include "mac/appkit/AttributedTextView.h"

#include <gtest/gtest.h>

#include "mac/appkit/RecordingGraphicsContext.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/TextView.h"
#include "mac/appkit/Window.h"

namespace mac {
namespace {

AttributedString lines(int count) {
    TextAttributes attributes;
    attributes.font = Font::fontWithName("Helvetica", 8); // headless: lines 10 high, characters 4 wide
    attributes.paragraphStyle = ParagraphStyle{};
    std::string text;
    // The newline goes between lines and not after the last, so 50 lines contain 49 newlines and
    // no empty line adds to the height.
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + (i + 1 < count ? "\n" : "");
    return AttributedString(text, attributes);
}

// A 100 x 100 scroll view (clip 85 x 100) at (0, 0) of a window, whose document is a text view of 50 lines
// (504 high with its insets): the document travels 404 points.
class AttributedTextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = Window::create(Rect::make(0, 0, 200, 200), kTitledWindowMask);
        scroll_ = std::make_shared<ScrollView>(Rect::make(0, 0, 100, 100));
        // The scroller must be there before the content size is read on the next line, since it
        // takes 15 of the 100 points and the text has to be laid out 85 wide.
        scroll_->setHasVerticalScroller(true);
        text_ = std::make_shared<AttributedTextView>(Rect{{}, scroll_->contentSize()});
        text_->setAttributedString(lines(50));
        // The height must be settled before the scrolling tests, because the distance the document
        // can travel is 504 - 100 = 404.
        text_->sizeToFit();
        scroll_->setDocumentView(text_);
        window_->contentView()->addSubview(scroll_);
    }
    // How far the visible part begins below the document's top.
    float fromTop() const {
        // The scroll point is measured from the document's bottom, so the distance from the top is
        // what remains. At the top it is 404 and this gives 504 - 100 - 404 = 0; at the bottom it
        // is 0 and this gives 404.
        return text_->frame().size.height - scroll_->contentSize().height - scroll_->contentView()->scrollPoint().y;
    }
    // The key goes to the window, not to the view, so it scrolls only if the text view has the
    // focus.
    void key(const std::string& characters, unsigned modifiers = 0) {
        window_->sendEvent(Event::keyEventWithType(Event::Type::KeyDown, {}, modifiers, 0, window_->windowNumber(),
                                                   characters, characters, false, 0));
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<ScrollView> scroll_;
    std::shared_ptr<AttributedTextView> text_;
};

TEST_F(AttributedTextViewTest, TheViewIsAsHighAsItsWrappedTextWithItsInsets) {
    EXPECT_EQ(text_->frame().size.height, 504);
    EXPECT_EQ(text_->string().substr(0, 7), "line 0\n");
    text_->setAttributedString({});
    // Without text only the insets remain, 2 above and 2 below.
    EXPECT_EQ(text_->heightForText(), 4);
    // 20 characters of 4 points do not fit in 85 - 4: the line wraps at its space.
    TextAttributes attributes = lines(1).attributesOfFirstRun();
    text_->setAttributedString(AttributedString("aaaaaaaaaa bbbbbbbbbb", attributes));
    // Two lines of 10 and the insets of 4.
    EXPECT_EQ(text_->heightForText(), 24);
}

TEST_F(AttributedTextViewTest, AClickGivesTheFocusAndKeysThenScrollTheScrollView) {
    EXPECT_EQ(fromTop(), 0);
    window_->sendEvent(Event::mouseEventWithType(Event::Type::LeftMouseDown, Point{40, 50}, window_->windowNumber()));
    window_->sendEvent(Event::mouseEventWithType(Event::Type::LeftMouseUp, Point{40, 50}, window_->windowNumber()));
    // Without the focus the keys below would go elsewhere and each step would fail for the same
    // reason, so the test stops here.
    ASSERT_EQ(window_->firstResponder(), text_);
    // The steps build on each other: each expected value is the distance from the top after all
    // the keys so far. A page is 100 - 10 = 90, so the position goes from 10 to 100 to 190 and
    // back to 100; from the bottom, 404, a page up leads to 314. Moves past either end stop at 0
    // or 404.
    const struct {
        const char* what;
        std::string characters;
        unsigned modifiers;
        float fromTop;
    } steps[] = {
        {"down arrow: a line", kDownArrowFunctionKey, 0, 10},
        {"page down: the visible height less a line", kPageDownFunctionKey, 0, 100},
        {"space: a page too", " ", 0, 190},
        {"shift-space: a page back", " ", kShiftKeyMask, 100},
        {"up arrow: a line back", kUpArrowFunctionKey, 0, 90},
        {"end: the bottom", kEndFunctionKey, 0, 404},
        {"page down at the bottom stays", kPageDownFunctionKey, 0, 404},
        {"page up", kPageUpFunctionKey, 0, 314},
        {"home: the top", kHomeFunctionKey, 0, 0},
        {"up arrow at the top stays", kUpArrowFunctionKey, 0, 0},
        {"a letter changes nothing", "x", 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        key(step.characters, step.modifiers);
        EXPECT_EQ(fromTop(), step.fromTop);
    }
    EXPECT_EQ(text_->string().substr(0, 7), "line 0\n") << "keys never change the text";
}

TEST_F(AttributedTextViewTest, DrawsItsBackgroundThenItsTextInsideTheInsets) {
    RecordingGraphicsContext context;
    // While this object lives, drawing goes to the recording context, so it has to be made before
    // drawRect is called.
    ScopedGraphicsContext current(context);
    text_->drawRect(text_->bounds());
    const auto& operations = context.operations();
    // Exactly one fill and one text are expected; the assertion also guards the indexing below.
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].kind, RecordingGraphicsContext::Operation::Kind::Fill);
    EXPECT_EQ(operations[0].color, Color::whiteColor());
    EXPECT_EQ(operations[1].kind, RecordingGraphicsContext::Operation::Kind::Text);
    // The text is inset by 2 on each side: 85 - 4 = 81 wide and 504 - 4 = 500 high.
    EXPECT_EQ(operations[1].rect, Rect::make(2, 2, 81, 500));
}

TEST(AttributedTextViewKeys, FunctionKeysAreTypedIntoNoEditableText) {
    auto window = Window::create(Rect::make(0, 0, 200, 200), kTitledWindowMask);
    auto editable = std::make_shared<TextView>(Rect::make(0, 0, 100, 100));
    window->contentView()->addSubview(editable);
    ASSERT_TRUE(window->makeFirstResponder(editable));
    // The letter comes last as a control: if it arrives, the view did have the focus, so the
    // missing function keys were ignored and not merely lost on the way.
    for (const char* key : {kUpArrowFunctionKey, kDownArrowFunctionKey, kPageUpFunctionKey, kPageDownFunctionKey,
                            kHomeFunctionKey, kEndFunctionKey, "a"}) {
        window->sendEvent(
            Event::keyEventWithType(Event::Type::KeyDown, {}, 0, 0, window->windowNumber(), key, key, false, 0));
    }
    EXPECT_EQ(editable->string(), "a");
}

} // namespace
} // namespace mac
