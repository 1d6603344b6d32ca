/*
 * Drives text fields by key events sent through a window and checks the text, the selection, the
 * delegate calls and the action that follow. Keys builds the window, puts one field in it and
 * connects a delegate that can undo a change; a test then gives the field the focus, sets a
 * selection and types. The focus has to come before the selection, because a field that is not
 * being edited refuses one. The last tests measure fields without a window and swap a plain field
 * for a secure one in place.
 */
#include "mac/appkit/TextField.h"

#include <gtest/gtest.h>

#include "mac/appkit/Window.h"

namespace mac {
namespace {

// Refuses text with digits by putting the last accepted text back, as an edit element's filter does.
class DigitRefuser : public TextFieldDelegate {
public:
    // Putting the old text back from inside the callback does not call it again, since a change
    // made by the program is not reported. A refused change is still counted, and afterwards
    // `accepted` holds the text that was restored.
    void controlTextDidChange(TextField& field) override {
        ++changes;
        if (refuse && field.stringValue().find_first_of("0123456789") != std::string::npos)
            field.setStringValue(accepted);
        accepted = field.stringValue();
    }
    bool refuse = true;
    // Must match the field's text before typing starts; text set by the program does not pass
    // through here, so a test with a starting text has to copy it in.
    std::string accepted;
    int changes = 0;
};

struct Keys {
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::shared_ptr<DigitRefuser> delegate = std::make_shared<DigitRefuser>();

    // A test may pass its own field, such as a secure one; otherwise a plain one is made. The
    // field does not get the focus here.
    explicit Keys(std::shared_ptr<TextField> made = std::make_shared<TextField>(Rect::make(10, 10, 100, 22))) {
        window = Window::create(Rect::make(0, 0, 300, 100), kTitledWindowMask);
        field = std::move(made);
        window->contentView()->addSubview(field);
        field->setDelegate(delegate);
    }
    // Sends one key event however many characters it carries, so "12" arrives as a single
    // insertion with one delegate call. The event goes to the window, so the field must be first
    // responder to receive it.
    void type(const std::string& characters) {
        window->sendEvent(Event::keyEventWithType(Event::Type::KeyDown, {}, 0, 0, window->windowNumber(), characters,
                                                  characters, false, 0));
    }
};

struct TypingCase {
    const char* name;
    std::string start;
    // Locations and lengths count characters, not bytes: the five bytes of "\xC3\xA9t\xC3\xA9" are
    // three characters, so a caret at its end is {3, 0}.
    TextRange selection;
    std::vector<std::string> keys;
    std::string text;
    TextRange caret;
    // Delegate calls, including those for text that was then refused.
    int changes;
};

class TextFieldTypingTest : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TextFieldTypingTest, TypedTextPassesTheDelegate) {
    const TypingCase& c = GetParam();
    Keys keys;
    keys.field->setStringValue(c.start);
    // Without this a refused paste into "abc" would restore an empty string.
    keys.delegate->accepted = c.start;
    ASSERT_TRUE(keys.window->makeFirstResponder(keys.field));
    // Has to follow the focus, which selects the whole text and would replace a selection made
    // earlier.
    ASSERT_TRUE(keys.field->setSelectedRange(c.selection));
    for (const std::string& key : c.keys)
        keys.type(key);
    EXPECT_EQ(keys.field->stringValue(), c.text);
    EXPECT_EQ(keys.field->selectedRange(), c.caret);
    EXPECT_EQ(keys.delegate->changes, c.changes);
}

// In DigitsRefused, "a" is kept, "1" makes "a1" and is put back to "a" with the caret at the end,
// and "b" then gives "ab": three changes, caret at 2. Typing "a" over {1, 3} of "hello" replaces
// "ell" and leaves the caret behind the new character.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldTypingTest,
    ::testing::Values(TypingCase{"DigitsRefused", "", {0, 0}, {"a", "1", "b"}, "ab", {2, 0}, 3},
                      TypingCase{"InsertInTheMiddle", "ac", {1, 0}, {"b"}, "abc", {2, 0}, 1},
                      TypingCase{"ReplaceTheSelection", "hello", {1, 3}, {"a"}, "hao", {2, 0}, 1},
                      TypingCase{"MultiByteCharacters", "\xC3\xA9t\xC3\xA9", {3, 0}, {"\x7f"}, "\xC3\xA9t", {2, 0}, 1},
                      TypingCase{"BackspaceAtTheStartChangesNothing", "ab", {0, 0}, {"\x7f"}, "ab", {0, 0}, 0},
                      TypingCase{"ControlCharactersIgnored", "ab", {2, 0}, {"\x1b", "\x01"}, "ab", {2, 0}, 0},
                      TypingCase{
                          "RefusedPasteRestoresAndPutsTheCaretAtTheEnd", "abc", {0, 0}, {"12"}, "abc", {3, 0}, 1}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

TEST(TextFieldTest, TheProgramsChangeNeverReachesTheDelegate) {
    Keys keys;
    keys.window->makeFirstResponder(keys.field);
    // The digit makes a wrong delegate call visible twice: the count would rise and the text would
    // go back to the empty `accepted`.
    keys.field->setStringValue("a1");
    EXPECT_EQ(keys.field->stringValue(), "a1");
    EXPECT_EQ(keys.delegate->changes, 0);
    EXPECT_EQ(keys.field->selectedRange(), (TextRange{2, 0}));
}

TEST(TextFieldTest, SelectionOnlyWhileEditing) {
    Keys keys;
    keys.field->setStringValue("abcdef");
    EXPECT_FALSE(keys.field->setSelectedRange({1, 2}));
    EXPECT_EQ(keys.field->selectedRange(), (TextRange{}));
    ASSERT_TRUE(keys.window->makeFirstResponder(keys.field));
    EXPECT_EQ(keys.field->selectedRange(), (TextRange{0, 6})) << "taking the focus selects the whole text";
    EXPECT_TRUE(keys.field->setSelectedRange({4, 10}));
    EXPECT_EQ(keys.field->selectedRange(), (TextRange{4, 2})) << "clamped to the text";
}

// The field has the focus before it is disabled or made uneditable, so this covers a field that
// loses its right to typing while it is being edited.
TEST(TextFieldTest, DisabledOrUneditableFieldsTakeNoTyping) {
    for (const bool disable : {true, false}) {
        SCOPED_TRACE(disable);
        Keys keys;
        keys.window->makeFirstResponder(keys.field);
        if (disable)
            keys.field->setEnabled(false);
        else
            keys.field->setEditable(false);
        keys.type("x");
        EXPECT_EQ(keys.field->stringValue(), "");
        EXPECT_EQ(keys.delegate->changes, 0);
    }
}

// Stands in for a button: a plain view that only counts the clicks the window performs on it.
class Counter : public View {
public:
    using View::View;
    void performClick() override { ++clicks; }
    int clicks = 0;
};

// Return has exactly one effect: the default button is clicked if the window has one, otherwise
// the field's own action runs.
TEST(TextFieldTest, ReturnSendsTheActionUnlessTheWindowHasADefaultButton) {
    for (const bool withDefault : {false, true}) {
        SCOPED_TRACE(withDefault);
        Keys keys;
        int actions = 0;
        keys.field->setAction([&](Control&) { ++actions; });
        auto button = std::make_shared<Counter>(Rect::make(200, 10, 80, 20));
        keys.window->contentView()->addSubview(button);
        if (withDefault)
            keys.window->setDefaultButton(button);
        keys.window->makeFirstResponder(keys.field);
        keys.type("\r");
        EXPECT_EQ(actions, withDefault ? 0 : 1);
        EXPECT_EQ(button->clicks, withDefault ? 1 : 0);
    }
}

TEST(TextFieldTest, SizeToFitMeasuresTheTextInTheFieldsFont) {
    TextField field;
    field.setStringValue("abcd");
    // Four characters give 4 * 6.5 = 26, and the field adds 6 points in each direction, so the
    // frame becomes 32 x 22.25.
    field.sizeToFit();
    // Headless metrics: 13-point characters advance 6.5, lines are 16.25 high.
    EXPECT_EQ(field.frame().size, (Size{26.0f + 6.0f, 16.25f + 6.0f}));
    SecureTextField secure;
    secure.setStringValue("abcd");
    // The secure field shows one three-byte character for each character of its text. The headless
    // metrics advance both alike, so the two fields measure the same.
    EXPECT_EQ(secure.displayedString(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(secure.cellSize(), field.cellSize());
}

struct SwapCase {
    const char* name;
    bool toSecure;
    bool focused;
};

class ReplaceTextFieldTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(ReplaceTextFieldTest, KeepsTextSelectionFocusAndPlace) {
    const SwapCase& c = GetParam();
    std::shared_ptr<TextField> from =
        c.toSecure
            ? std::make_shared<TextField>(Rect::make(10, 50, 100, 22))
            : std::static_pointer_cast<TextField>(std::make_shared<SecureTextField>(Rect::make(10, 50, 100, 22)));
    // Made without a frame, so the place checked below can only have come from the field it
    // replaces.
    std::shared_ptr<TextField> to = c.toSecure
                                        ? std::static_pointer_cast<TextField>(std::make_shared<SecureTextField>())
                                        : std::make_shared<TextField>();
    Keys keys(from);
    auto other = std::make_shared<TextField>(Rect::make(10, 10, 100, 22));
    keys.window->contentView()->addSubview(other);
    // Links the two fields into a loop before the swap; the replacement must then take over both
    // links, from `other` and back to it.
    keys.window->recalculateKeyViewLoop();
    from->setStringValue("secret");
    if (c.focused) {
        keys.window->makeFirstResponder(from);
        // Differs from the {0, 6} that taking the focus selects, so finding {2, 3} afterwards
        // shows that the selection was carried over.
        from->setSelectedRange({2, 3});
    }
    replaceTextField(*from, to);
    EXPECT_EQ(from->superview(), nullptr);
    EXPECT_EQ(to->superview(), keys.window->contentView());
    EXPECT_EQ(to->frame(), Rect::make(10, 50, 100, 22));
    EXPECT_EQ(to->stringValue(), "secret");
    EXPECT_EQ(to->isSecure(), c.toSecure);
    EXPECT_EQ(other->nextKeyView(), to);
    EXPECT_EQ(to->nextKeyView(), other);
    if (c.focused) {
        EXPECT_EQ(keys.window->firstResponder(), to);
        EXPECT_EQ(to->selectedRange(), (TextRange{2, 3}));
    } else {
        // A field that was not being edited must not gain the focus by being replaced.
        EXPECT_EQ(keys.window->firstResponder(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTextFieldTest,
                         ::testing::Values(SwapCase{"PlainToSecureFocused", true, true},
                                           SwapCase{"SecureToPlainFocused", false, true},
                                           SwapCase{"PlainToSecureUnfocused", true, false}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

} // namespace
} // namespace mac
