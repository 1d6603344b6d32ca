/*
 * Sends key events through a window to a focused text view and compares the text and the
 * delegate's count after each one. The count shows who made the edit: typed changes raise it,
 * while setting the string or inserting into a view that is not editable leaves it alone. A second
 * test checks the height that wrapping gives at a fixed width.
 */
#include "mac/appkit/TextView.h"

#include <gtest/gtest.h>

#include "mac/appkit/Window.h"

namespace mac {
namespace {

class Changes : public TextViewDelegate {
public:
    void textDidChange(TextView&) override { ++count; }
    int count = 0;
};

TEST(TextViewTest, TypingEditsAndTellsTheDelegateTheProgramDoesNot) {
    auto window = Window::create(Rect::make(0, 0, 200, 200), kTitledWindowMask);
    auto text = std::make_shared<TextView>(Rect::make(0, 0, 200, 100));
    window->contentView()->addSubview(text);
    auto delegate = std::make_shared<Changes>();
    text->setDelegate(delegate);
    text->setString("one");
    ASSERT_TRUE(window->makeFirstResponder(text));
    // Each step edits what the step before it left, so the order matters. Return becomes a
    // newline, delete removes the last character, and escape changes nothing.
    const struct {
        std::string key;
        std::string text;
    } steps[] = {{"\r", "one\n"}, {"two", "one\ntwo"}, {"\x7f", "one\ntw"}, {"\x1b", "one\ntw"}};
    int changes = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        window->sendEvent(Event::keyEventWithType(Event::Type::KeyDown, {}, 0, 0, window->windowNumber(), step.key,
                                                  step.key, false, 0));
        EXPECT_EQ(text->string(), step.text);
        changes += step.key == "\x1b" ? 0 : 1;
        EXPECT_EQ(delegate->count, changes);
    }
    text->setEditable(false);
    text->insertText("x");
    EXPECT_EQ(text->string(), "one\ntw");
    EXPECT_EQ(delegate->count, changes);
}

TEST(TextViewTest, SizeToFitWrapsAtTheWidth) {
    // Headless metrics: 13-point characters advance 6.5; 60 points of text hold nine of them.
    TextView text(Rect::make(0, 0, 64, 10));
    // "aaaa bbbb" is nine characters, 58.5 points, so "cccc" goes to a second line.
    text.setString("aaaa bbbb cccc");
    text.sizeToFit();
    EXPECT_EQ(text.frame().size, (Size{64, 2 * 16.25f + 4}));
}

} // namespace
} // namespace mac
