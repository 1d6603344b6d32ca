#pragma once
// Text fields (NSTextField and NSSecureTextField stand-ins), headless: the accepted text, editable and
// selectable flags, the delegate told of every change the user makes, the Return action, and the caret and
// selection while the field is being edited (it is the window's first responder). Ranges count characters
// (code points) of the UTF-8 text.
//
// A change made by the program (setStringValue) never reaches the delegate; a change made by the user
// (typing through keyDown, or the on-screen peer's report through userDidEditText) always does, and the
// delegate may put other text back with setStringValue.

#include <memory>
#include <string>
#include <string_view>

#include "mac/appkit/Control.h"
#include "mac/appkit/TextEditing.h"

namespace mac {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // The user changed the text (controlTextDidChange:).
    virtual void controlTextDidChange(TextField&) {}
};

class TextField : public Control {
public:
    // Space between the frame and the text: a one-point border and two points of margin on every side.
    static constexpr float kHorizontalInset = 3.0f;
    static constexpr float kVerticalInset = 3.0f;

    explicit TextField(Rect frame = kZeroRect) : Control(frame) {}

    const std::string& stringValue() const { return text_; }
    // The program's change: the delegate is not told; while editing, the caret goes to the end of the text.
    void setStringValue(std::string text);

    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    // Masked fields show a bullet for every character.
    virtual bool isSecure() const { return false; }
    std::string displayedString() const;

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<TextFieldDelegate>& delegate) { delegate_ = delegate; }

    // Being edited: the field is its window's first responder.
    bool isEditing() const;
    // The selection while editing (an empty one is the caret); the empty range at 0 otherwise.
    TextRange selectedRange() const { return isEditing() ? selection_ : TextRange{}; }
    // Selects within the text (clamped to it); false, changing nothing, when the field is not being edited.
    bool setSelectedRange(TextRange range);

    // The user's edits. userDidEditText is the on-screen editor's report of the text and selection after one
    // change; insertText replaces the selection with typed text, deleteBackward removes the selection or the
    // character before the caret. Each tells the delegate.
    void userDidEditText(std::string text, TextRange selection);
    void userDidSelect(TextRange selection) { selection_ = clamped(selection); }
    void insertText(std::string_view typed);
    void deleteBackward();

    // Typing: Return and Enter send the action, Backspace and Delete delete backwards, other control
    // characters are ignored, anything else is inserted.
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() override { return isEnabled() && (editable_ || selectable_); }
    // Taking the focus selects the whole text, as tabbing into a field does; a field that accepts no focus
    // (disabled, or neither editable nor selectable) refuses it.
    bool becomeFirstResponder() override;

    // The text's size in the field's font (the width of one space when empty) and the insets.
    Size cellSize() const override;
    // The white field, its border and the displayed text.
    void drawRect(Rect dirtyRect) override;

private:
    TextRange clamped(TextRange range) const { return clampedRange(range, characterCount(text_)); }

    std::string text_;
    TextRange selection_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editable_ = true;
    bool selectable_ = true;
};

class SecureTextField : public TextField {
public:
    using TextField::TextField;
    bool isSecure() const override { return true; }
};

// Puts `wanted` where `current` is (same superview, frame and place among the key views) with the same text,
// selection and keyboard focus; `current` leaves its superview. The way a masked field and a plain one swap.
void replaceTextField(TextField& current, const std::shared_ptr<TextField>& wanted);

} // namespace mac
