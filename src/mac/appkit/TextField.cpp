/*
 * Keeps a field's text and selection in step while the user or the program changes them, and swaps
 * one field for another in place. Typed keys go from keyDown through the shared editing functions
 * to userDidEditText, which stores the result and then tells the delegate. A program's change ends
 * at setStringValue, without the delegate. The typing methods call updatePeer themselves, because
 * userDidEditText does not.
 */
#include "mac/appkit/TextField.h"

#include <algorithm>
#include <functional>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/Window.h"

namespace mac {

namespace {

constexpr std::string_view kBullet = "\xE2\x80\xA2";

// Walks the whole subtree, since more than one view may have the old field as its next key view.
// The old field's own link is left alone.
void relinkKeyViews(const std::shared_ptr<View>& view, const View& from, const std::shared_ptr<View>& to) {
    if (view.get() != &from && view->nextKeyView().get() == &from)
        view->setNextKeyView(to);
    for (const std::shared_ptr<View>& subview : view->subviews())
        relinkKeyViews(subview, from, to);
}

} // namespace

void TextField::setStringValue(std::string text) {
    text_ = std::move(text);
    selection_ = TextRange{characterCount(text_), 0};
    updatePeer();
}

std::string TextField::displayedString() const {
    if (!isSecure())
        return text_;
    // One bullet per character rather than per byte, so a selection range of the real text also
    // fits the masked one.
    std::string bullets;
    for (std::size_t i = characterCount(text_); i > 0; --i)
        bullets += kBullet;
    return bullets;
}

bool TextField::isEditing() const {
    const std::shared_ptr<Window> window = this->window();
    return window && window->firstResponder().get() == this;
}

bool TextField::setSelectedRange(TextRange range) {
    if (!isEditing())
        return false;
    selection_ = clamped(range);
    updatePeer();
    return true;
}

void TextField::userDidEditText(std::string text, TextRange selection) {
    text_ = std::move(text);
    selection_ = clamped(selection);
    // Told only after the text and selection are stored, so that text the delegate puts back with
    // setStringValue is what remains.
    if (const std::shared_ptr<TextFieldDelegate> delegate = delegate_.lock())
        delegate->controlTextDidChange(*this);
}

void TextField::insertText(std::string_view typed) {
    if (!editable_ || !isEnabled())
        return;
    EditedText edited = replacingSelection(text_, selection_, typed);
    userDidEditText(std::move(edited.text), edited.selection);
    // Comes after the delegate has run, so it follows any text the delegate put back.
    updatePeer();
}

void TextField::deleteBackward() {
    EditedText edited;
    // With the caret at the start and nothing selected there is no change, and the delegate is not
    // told.
    if (!editable_ || !isEnabled() || !deletingBackward(text_, selection_, edited))
        return;
    userDidEditText(std::move(edited.text), edited.selection);
    updatePeer();
}

void TextField::keyDown(const Event& event) {
    handleTypedKey(event.characters, {[this] { sendAction(); }, [this] { deleteBackward(); },
                                      [this](std::string_view typed) { insertText(typed); }});
}

bool TextField::becomeFirstResponder() {
    if (!acceptsFirstResponder())
        return false;
    selection_ = TextRange{0, characterCount(text_)};
    return true;
}

Size TextField::cellSize() const {
    const std::string shown = displayedString();
    // A space stands in for empty text to get a line's height; its width is then dropped, leaving
    // an empty field just its insets, 6 points wide.
    Size text = AttributedString(shown.empty() ? std::string(" ") : shown, textAttributes(alignment())).size();
    if (shown.empty())
        text.width = 0;
    return Size{text.width + 2 * kHorizontalInset, text.height + 2 * kVerticalInset};
}

void TextField::drawRect(Rect) {
    if (!drawBox())
        return;
    GraphicsContext::currentContext()->drawAttributedString(
        AttributedString(displayedString(), textAttributes(alignment())),
        bounds().insetBy(kHorizontalInset, kVerticalInset));
}

void replaceTextField(TextField& current, const std::shared_ptr<TextField>& wanted) {
    if (!wanted || wanted.get() == &current)
        return;
    // Place, focus and selection are read before the old field is removed; selectedRange gives an
    // empty range once a field is no longer first responder.
    const std::shared_ptr<View> superview = current.superview();
    const std::shared_ptr<Window> window = current.window();
    const bool focused = current.isEditing();
    const TextRange selection = focused ? current.selectedRange() : TextRange{characterCount(current.stringValue()), 0};
    wanted->setStringValue(current.stringValue());
    wanted->setFrame(current.frame());
    wanted->setNextKeyView(current.nextKeyView());
    if (window && window->contentView())
        relinkKeyViews(window->contentView(), current, wanted);
    current.removeFromSuperview();
    if (superview)
        superview->addSubview(wanted);
    // The selection is restored last: setSelectedRange refuses a field that is not being edited,
    // and becomeFirstResponder selects the whole text.
    if (focused && window && window->makeFirstResponder(wanted))
        wanted->setSelectedRange(selection);
}

} // namespace mac
