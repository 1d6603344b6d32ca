// Edit fields: every change the user makes passes the keystroke hook, the length limit, the allowed characters,
// the ASCII rule and the host's approval, or the previous text comes back; the masked and plain fields swap
// keeping text, caret and focus; alignment, literal "~" texts and Return.

#include "zinq/elements/ZinqEdit.h"

#include <gtest/gtest.h>

#include "zinq/ZinqElementTestSupport.h"
#include "zinq/ZinqImagePageSupport.h"
#include "zinq/properties/ZinqPropertyNames.h"

namespace {

// Simulates typing, pasting and code changes on an edit field and checks that the visible native
// field and the Text property agree afterwards. showEdit loads a page with one edit and focuses
// its current field; tests then call userDidEditText with a finished text, insert characters
// through typeInto, or set properties. The fixture's host plays the application: its switches
// refuse changes or consume keystrokes, and its call log shows what reached it. An edit owns a
// plain and a secure field, so currentField must be asked for again after a mask change.
class ZinqEditTest : public imagetest::ImagePageTest {
protected:
    // A page with one edit (Id "edit") of the kind and attributes, its field given the focus.
    std::shared_ptr<ZinqEdit> showEdit(const std::string& kind, const std::string& attributes) {
        show("<VerticalPanel><" + kind + " Id=\"edit\" " + attributes + "/></VerticalPanel>");
        const auto edit = element<ZinqEdit>("edit");
        EXPECT_TRUE(edit && edit->currentField());
        // Checked again because EXPECT_TRUE does not stop the helper, and focusing needs an
        // existing field. A missing edit is returned as null for the caller's ASSERT_TRUE.
        if (edit && edit->currentField())
            EXPECT_TRUE(window->makeFirstResponder(edit->currentField()));
        return edit;
    }
    // Types text at the caret, one character at a time.
    static void typeInto(ZinqEdit& edit, const std::string& typed) {
        // Asks for currentField on each round, and sends single bytes, so the typed text has to be
        // ASCII: a multi-byte UTF-8 character would be split.
        for (const char c : typed)
            edit.currentField()->insertText(std::string(1, c));
    }
};

TEST_F(ZinqEditTest, EveryChangePassesTheFiltersOrIsUndone) {
    // A refused change is undone whole and not trimmed to fit: ten characters pasted into an empty
    // field with a limit of 8 leave it empty. The emoji takes four UTF-8 bytes but two UTF-16
    // units, so it just fits a limit of 2. The ASCII rule accepts a leading U+3000 space yet
    // undoes a tab between letters.
    const struct {
        const char* name;
        const char* attributes;
        const char* before;
        const char* edited; // the field's text after the user's change
        bool hostRefuses;
        const char* expected;
    } cases[] = {
        {"ninth character typed", R"(MaxCharacters="8")", "abcdefgh", "abcdefghi", false, "abcdefgh"},
        {"ten pasted into empty", R"(MaxCharacters="8")", "", "0123456789", false, ""},
        {"eight fit", R"(MaxCharacters="8")", "", "01234567", false, "01234567"},
        {"limit counts UTF-16 units", R"(MaxCharacters="2")", "", "\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
        {"letter into digits", R"(AllowedCharacters="0123456789")", "12", "12a", false, "12"},
        {"digit into digits", R"(AllowedCharacters="0123456789")", "12", "123", false, "123"},
        {"digits cleared", R"(AllowedCharacters="0123456789")", "12", "", false, ""},
        {"accented e in ASCII only", R"(AllowUnicodeCharacters="false")", "ab", "ab\xC3\xA9", false, "ab"},
        {"trailing space in ASCII only", R"(AllowUnicodeCharacters="false")", "ab", "ab ", false, "ab "},
        {"leading ideographic space", R"(AllowUnicodeCharacters="false")", "ab",
         "\xE3\x80\x80"
         "ab",
         false,
         "\xE3\x80\x80"
         "ab"},
        {"tab between letters", R"(AllowUnicodeCharacters="false")", "ab", "a\tb", false, "ab"},
        {"unicode allowed by default", "", "ab", "ab\xC3\xA9", false, "ab\xC3\xA9"},
        {"host refuses", "", "ab", "abc", true, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = showEdit("Edit", c.attributes);
        ASSERT_TRUE(edit);
        // This is the text a refused edit must return to, so it is set before the user's change is
        // simulated.
        edit->setValueForProperty(std::string(c.before), ZinqPropertyName::Text);
        host->allowsTextChanges = !c.hostRefuses;
        host->clear();
        // Reports the whole new text at once with the caret at its end, which covers typing,
        // pasting and deleting through one call.
        edit->currentField()->userDidEditText(c.edited, mac::TextRange{mac::characterCount(c.edited), 0});
        // Field and property are both compared, since undoing one and not the other would leave
        // the screen and the stored value apart.
        EXPECT_EQ(edit->currentField()->stringValue(), c.expected);
        EXPECT_EQ(edit->stringValueForProperty(ZinqPropertyName::Text), c.expected);
    }
}

TEST_F(ZinqEditTest, TheKeystrokeHookSeesOneCharacterAddedAtTheEnd) {
    const struct {
        const char* name;
        const char* before;
        const char* edited;
        // Empty when the change does not count as a keystroke. Going from ab to axb adds one
        // character but not at the end, and abcd adds two, so neither reaches the hook.
        std::vector<std::string> keystrokes; // what the hook saw
    } cases[] = {
        {"typed at the end", "ab", "abc", {"c"}}, {"copy of the last typed before it", "ab", "abb", {"b"}},
        {"typed in the middle", "ab", "axb", {}}, {"two pasted", "ab", "abcd", {}},
        {"one deleted", "ab", "a", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = showEdit("Edit", "");
        ASSERT_TRUE(edit);
        edit->setValueForProperty(std::string(c.before), ZinqPropertyName::Text);
        // With the host consuming what it is offered, a change that passes through the hook can be
        // told from one that bypasses it by the final text.
        host->consumesKeystrokes = true;
        host->clear();
        edit->currentField()->userDidEditText(c.edited, mac::TextRange{mac::characterCount(c.edited), 0});
        std::vector<std::string> seen;
        for (const auto& call : host->callsOf("handleKeystroke"))
            seen.push_back(call.text);
        EXPECT_EQ(seen, c.keystrokes);
        // A consumed keystroke leaves the text unchanged; anything else reaches the text.
        EXPECT_EQ(edit->stringValueForProperty(ZinqPropertyName::Text), c.keystrokes.empty() ? c.edited : c.before);
    }
}

TEST_F(ZinqEditTest, TypingADigitsOnlyFieldKeepsTheDigitsAndTheCaret) {
    const auto edit = showEdit("Edit", R"(AllowedCharacters="0123456789")");
    ASSERT_TRUE(edit);
    // The letter a is undone to an empty field, 1 stays, b is undone back to 1, and 2 gives 12. If
    // undoing b lost the caret, the 2 could land before the 1.
    typeInto(*edit, "a1b2");
    EXPECT_EQ(edit->currentField()->stringValue(), "12");
    EXPECT_EQ(edit->caretPosition(), 2u);
}

TEST_F(ZinqEditTest, UnmaskingAPasswordWhileTypingKeepsTextCaretAndFocus) {
    for (const std::string kind : {"PasswordEdit", "Edit"}) {
        SCOPED_TRACE(kind);
        // A PasswordEdit starts masked without an attribute, while a plain Edit has to ask for it.
        const auto edit = showEdit(kind, kind == "Edit" ? R"(MaskCharacters="true")" : "");
        ASSERT_TRUE(edit);
        EXPECT_TRUE(edit->currentField()->isSecure());
        typeInto(*edit, "secret");
        // A caret in the middle of six characters tells a kept position from a reset to the start
        // or the end.
        ASSERT_TRUE(edit->setCaretPosition(3));
        edit->setValueForProperty(std::string("false"), ZinqPropertyName::MaskCharacters);
        // Setting MaskCharacters is enough for a PasswordEdit, whose plain field is expected
        // without this call.
        if (kind == "Edit") // the plain edit swaps at its next view update
            edit->updateView(edit->contentView());
        // Fetched after the swap; a pointer taken earlier would still refer to the secure field.
        const std::shared_ptr<mac::TextField> field = edit->currentField();
        EXPECT_FALSE(field->isSecure());
        EXPECT_EQ(field->stringValue(), "secret");
        EXPECT_EQ(window->firstResponder(), field);
        EXPECT_EQ(field->selectedRange(), (mac::TextRange{3, 0}));
        EXPECT_EQ(edit->propertyWithName(ZinqPropertyName::CaretPosition, true)->intValue(), 3);
        // The new field must sit in the content view and fill it, or the text would be kept in a
        // field that is not shown in place.
        EXPECT_EQ(field->superview(), edit->contentView());
        EXPECT_EQ(field->frame(), edit->contentView()->bounds());
        // Typing goes on in the plain field.
        typeInto(*edit, "X");
        // Inserted at the kept caret, position 3: sec, then X, then ret.
        EXPECT_EQ(edit->stringValueForProperty(ZinqPropertyName::Text), "secXret");
    }
}

TEST_F(ZinqEditTest, AlignmentFollowsTheWordAndTheDirection) {
    // Right to left swaps Left and Right, so the words mean leading and trailing edges here;
    // Center is the same in both directions.
    const struct {
        const char* alignment;
        const char* direction;
        mac::TextAlignment expected;
    } cases[] = {
        {"Left", "LeftToRight", mac::TextAlignment::Left},     {"Right", "LeftToRight", mac::TextAlignment::Right},
        {"Left", "RightToLeft", mac::TextAlignment::Right},    {"Right", "RightToLeft", mac::TextAlignment::Left},
        {"Center", "LeftToRight", mac::TextAlignment::Center}, {"Center", "RightToLeft", mac::TextAlignment::Center},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alignment) + " " + c.direction);
        const auto edit = showEdit("Edit", std::string("HorizontalAlignment=\"") + c.alignment +
                                               "\" LayoutDirection=\"" + c.direction + "\"");
        ASSERT_TRUE(edit);
        // The hidden field is checked too, because a later mask change would bring it into view.
        for (const auto& field : {edit->textField(), edit->secureTextField()})
            EXPECT_EQ(field->alignment(), c.expected);
    }
}

TEST_F(ZinqEditTest, ATildeTextSetInCodeStaysLiteral) {
    const auto edit = showEdit("Edit", "");
    ASSERT_TRUE(edit);
    edit->setValueForProperty(std::string("~1 + 1"), ZinqPropertyName::Text);
    EXPECT_EQ(edit->stringValueForProperty(ZinqPropertyName::Text), "~1 + 1");
    EXPECT_EQ(edit->currentField()->stringValue(), "~1 + 1");
    // The contrast to Text: on a numeric property the same kind of string is evaluated, so 1 + 2
    // reads as 3.
    edit->setValueForProperty(std::string("~1 + 2"), ZinqPropertyName::MaxCharacters);
    EXPECT_EQ(edit->intValueForProperty(ZinqPropertyName::MaxCharacters), 3);
}

TEST_F(ZinqEditTest, ReturnPressesTheDefaultButtonAndCodeTextsReachTheHost) {
    const auto edit = showEdit("Edit", "");
    ASSERT_TRUE(edit);
    auto button = std::make_shared<PressCountingView>();
    window->contentView()->addSubview(button);
    window->setDefaultButton(button);
    // The Return goes to the field, not to the button, so a press counted below must have been
    // passed on to the window's default button.
    edit->currentField()->keyDown(
        mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, 0, 0, 0, "\r", "\r", false, 0));
    EXPECT_EQ(button->presses, 1);

    host->answersTextPropertyChanged = true;
    // Drops what was logged while the page loaded, so the count of one belongs to the text set
    // next.
    host->clear();
    edit->setValueForProperty(std::string("set in code"), ZinqPropertyName::Text);
    EXPECT_EQ(edit->currentField()->stringValue(), "set in code");
    EXPECT_EQ(host->count("elementTextPropertyChanged"), 1u);
}

TEST_F(ZinqEditTest, ADisabledEditShowsADisabledFieldThatTakesNoFocus) {
    // Disabled stands on the panel and not on the edit, so the state checked below is inherited at
    // load.
    show(R"(<VerticalPanel Disabled="true"><Edit Id="edit" Text="kept"/></VerticalPanel>)");
    const auto edit = element<ZinqEdit>("edit");
    ASSERT_TRUE(edit && edit->currentField());
    EXPECT_FALSE(edit->isFocusable());
    EXPECT_FALSE(edit->currentField()->isEnabled());
    EXPECT_EQ(edit->currentField()->stringValue(), "kept");
}

} // namespace
