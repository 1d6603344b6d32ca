/*
 * Runs a text input that keeps two fields, one plain and one masked, and shows one of them at a
 * time. The Text property is the reference: view updates and property changes copy it into the
 * current field, while a user's edit arrives in controlTextDidChange, which tests it and writes
 * either the new or the previous text to Text. A field is written only when its text differs,
 * which leaves the caret alone. The first updateView makes the fields, so it has to run before
 * alignment is applied to them.
 */
#include "zinq/elements/ZinqEdit.h"

#include <unicode/uchar.h>

#include "mac/appkit/Window.h"
#include "text/Utf8.h"
#include "zinq/binding/ZinqBindingText.h"
#include "zinq/host/ZinqHost.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqDefaults.h"
#include "zinq/views/JovTextField.h"

namespace {

// White space and line breaks as the platform's scanner skips them.
bool isEditWhiteSpaceOrLineBreak(char32_t c) {
    // Tab, the line breaks in this range and U+0085 are control characters in Unicode, so the
    // separator categories tested below would miss them. The plain space and U+00A0 are found by
    // category.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

} // namespace

ZinqEdit::~ZinqEdit() {
    // The observer's block holds a bare this, so it must be removed before the element is gone.
    if (frameObserver_)
        mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    for (const std::shared_ptr<mac::TextField>& field : {textField_, secureTextField_}) {
        if (field) {
            field->setAction({});
            field->removeFromSuperview();
        }
    }
}

std::shared_ptr<ZinqDefaults> ZinqEdit::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"true", ZinqPropertyName::IsTabStop}});
    defaults->addBaseDefaults(ZinqBaseElement::elementDefaults());
    return defaults;
}

void ZinqEdit::setValueForProperty(const std::optional<std::string>& value, std::string_view name) {
    ZinqBaseElement::setValueForProperty(value, name, name != ZinqPropertyName::Text);
}

std::optional<ZinqPropertyValue> ZinqEdit::propertyWithName(std::string_view name, bool useGlobalDefault) {
    if (name == ZinqPropertyName::CaretPosition)
        return ZinqPropertyValue::integer(static_cast<std::int64_t>(caretPosition()));
    return ZinqBaseElement::propertyWithName(name, useGlobalDefault);
}

void ZinqEdit::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    view->setAutoresizesSubviews(true);
    view->setPostsFrameChangedNotifications(true);
    std::weak_ptr<mac::View> weakView = view;
    const mac::View* observed = view.get();
    if (!frameObserver_) {
        frameObserver_ = mac::NotificationCenter::defaultCenter().addObserverOfSender(
            mac::kViewFrameDidChangeNotification, observed,
            [this, observed, weakView](const mac::Notification& notification) {
                const auto* const* changed = std::any_cast<const mac::View*>(&notification.object);
                const std::shared_ptr<mac::View> outer = weakView.lock();
                // The sender's address is only compared; the view itself is reached through the
                // weak pointer, so a view that is gone is not touched. The superview test leaves
                // the field alone while it sits elsewhere.
                if (changed && *changed == observed && outer && currentField_ && currentField_->superview() == outer)
                    currentField_->setFrame(outer->bounds());
            },
            this);
    }
    updateView(view);
    onChangedLayoutDirectionOrHorizontalAlignment();
}

std::shared_ptr<mac::TextField> ZinqEdit::makeField(bool secure) {
    const mac::Rect frame{{0, 0}, {100, 100}};
    std::shared_ptr<mac::TextField> field =
        secure ? std::shared_ptr<mac::TextField>(std::make_shared<JovSecureTextField>(frame))
               : std::shared_ptr<mac::TextField>(std::make_shared<JovTextField>(frame));
    field->setEditable(true);
    field->setSelectable(true);
    // This pointer shares the element's ownership but points at its delegate part, which is the
    // type the field takes.
    field->setDelegate(std::shared_ptr<mac::TextFieldDelegate>(self(), this));
    std::weak_ptr<ZinqBaseElement> weakSelf = self();
    field->setAction([weakSelf](mac::Control&) {
        if (const std::shared_ptr<ZinqBaseElement> element = weakSelf.lock())
            element->forceDefaultButton();
    });
    field->setAutoresizingMask(mac::kViewWidthSizable | mac::kViewHeightSizable);
    return field;
}

void ZinqEdit::ensureAppropriateTextFieldInView(const std::shared_ptr<mac::View>& view) {
    if (!secureTextField_)
        secureTextField_ = makeField(true);
    if (!textField_)
        textField_ = makeField(false);
    const std::shared_ptr<mac::TextField> wanted =
        boolValueForProperty(ZinqPropertyName::MaskCharacters) ? secureTextField_ : textField_;
    // Both fields are made even without a view, but the swap waits for one: currentField_ changes
    // only together with the field in the view.
    if (wanted == currentField_ || !view)
        return;
    const std::string kept = stringValueForProperty(ZinqPropertyName::Text);
    if (currentField_ && currentField_->superview()) {
        // In place: same frame, text, selection, focus and key-view links.
        wanted->setFrame(view->bounds());
        currentField_->setFrame(view->bounds());
        if (currentField_->superview() != view) {
            currentField_->removeFromSuperview();
            view->addSubview(currentField_);
        }
        mac::replaceTextField(*currentField_, wanted);
    } else {
        if (currentField_)
            currentField_->removeFromSuperview();
        wanted->setFrame(view->bounds());
        view->addSubview(wanted);
    }
    currentField_ = wanted;
    if (wanted->stringValue() != kept) {
        // Read after the swap, which carries the selection over, and set again because writing new
        // text can move the caret.
        const mac::TextRange selection = wanted->selectedRange();
        wanted->setStringValue(kept);
        wanted->setSelectedRange(selection);
    }
}

void ZinqEdit::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    ensureAppropriateTextFieldInView(view);
    if (!currentField_)
        return;
    // What is typed shows in the element's text style, as its label beside it does.
    const mac::Font typed = font();
    for (const std::shared_ptr<mac::TextField>& field : {textField_, secureTextField_})
        if (field && !(field->font() == typed))
            field->setFont(typed);
    const std::string text = stringValueForProperty(ZinqPropertyName::Text);
    if (currentField_->stringValue() != text)
        currentField_->setStringValue(text);
    currentField_->setEnabled(!isTrueDisabled());
}

std::size_t ZinqEdit::caretPosition() const {
    if (!currentField_ || !currentField_->isEditing())
        return 0;
    return currentField_->selectedRange().location;
}

bool ZinqEdit::setCaretPosition(std::size_t position) {
    if (!currentField_ || !currentField_->isEditing())
        return false;
    return currentField_->setSelectedRange(mac::TextRange{position, 0});
}

// Answers true when the host's handleKeystroke does, and the change is then undone. "cat" to
// "cats": sizes 3 and 4, common part 3, one left, so the host is asked about "s". "cat" to "cart":
// common part 2, two left, so the host is not asked and the change goes on to the other tests. A
// letter put before equal ones, "aa" to "aaa", looks the same as one added at the end.
bool ZinqEdit::rejectPossibleKeyboardChangeFrom(const std::string& oldText, const std::string& newText) {
    const std::wstring before = text::utf8ToWide(oldText);
    const std::wstring after = text::utf8ToWide(newText);
    if (after.size() != before.size() + 1)
        return false;
    std::size_t common = 0;
    while (common < before.size() && before[common] == after[common])
        ++common;
    // One character added at the end: what is left after the common part is that one character.
    if (after.size() - common != 1)
        return false;
    const std::shared_ptr<ZinqHost> host = this->host();
    if (!host)
        return false;
    return host->handleKeystroke(text::wideToUtf8(std::wstring_view(after).substr(common)), shared_from_this());
}

// Tests the whole new text, not just what was added, so a character outside the set that Text
// already holds gets later changes refused until it is removed. Without a set nothing is refused.
bool ZinqEdit::rejectByAllowedCharacters(const std::string& newText) {
    const std::optional<ZinqPropertyValue> allowed = propertyWithName(ZinqPropertyName::AllowedCharacters, true);
    if (!allowed || !allowed->isCharacterSet() || !allowed->characterSet())
        return false;
    return !allowed->characterSet()->containsAllCharactersOf(newText);
}

// Passes over white space, then a run of printable characters, then white space again, and refuses
// if anything is left. "abc" with a line break ends at 4 of 4 and is accepted; "café" stops at 3
// of 4 and is refused. Empty text is accepted.
bool ZinqEdit::rejectByUnicode(const std::string& newText) {
    if (boolValueForProperty(ZinqPropertyName::AllowUnicodeCharacters))
        return false;
    const std::wstring characters = text::utf8ToWide(newText);
    std::size_t at = 0;
    while (at < characters.size() && isEditWhiteSpaceOrLineBreak(characters[at]))
        ++at;
    // The bound has to come before the cast, which keeps only 16 bits: U+10041 would be cut to
    // 0x41 and taken for "A".
    while (at < characters.size() && characters[at] < 0x10000 &&
           ZinqIsPrintableAsciiCharacter(static_cast<char16_t>(characters[at])))
        ++at;
    // What the scan left may only be white space and line breaks.
    while (at < characters.size() && isEditWhiteSpaceOrLineBreak(characters[at]))
        ++at;
    return at != characters.size();
}

void ZinqEdit::controlTextDidChange(mac::TextField& field) {
    // The host calls and the property write below may let go of the element; this keeps it alive
    // until the method ends.
    const std::shared_ptr<ZinqBaseElement> keepAlive = self();
    const std::string oldText = stringValueForProperty(ZinqPropertyName::Text);
    const std::string newText = field.stringValue();
    const int maxCharacters = intValueForProperty(ZinqPropertyName::MaxCharacters);
    bool accepted = !rejectPossibleKeyboardChangeFrom(oldText, newText);
    // Each test runs only if those before it passed, so canElement comes last and is asked only
    // about text that meets the element's own rules. A limit of 0 or less means no limit.
    accepted = accepted &&
               !(maxCharacters > 0 && ZinqBindingText::utf16Length(newText) > static_cast<std::size_t>(maxCharacters));
    accepted = accepted && !rejectByAllowedCharacters(newText);
    accepted = accepted && !rejectByUnicode(newText);
    if (accepted) {
        const std::shared_ptr<ZinqHost> host = this->host();
        accepted = !host || host->canElement(shared_from_this(), newText);
    }
    const std::string result = accepted ? newText : oldText;
    if (result != field.stringValue()) {
        // The refused change is undone with the caret where it was before it (one character back for a
        // typed one), not at the end of the text.
        const mac::TextRange selection = field.selectedRange();
        // How many characters the refused change added. "abc" with "XYZ" pasted after "a" has its
        // caret at 4; 6 - 3 = 3 characters go, so the caret returns to 1. For a refused deletion
        // min makes the difference 0 and the caret stays. The comparison below keeps the unsigned
        // subtraction from wrapping under 0.
        const std::size_t removed =
            mac::characterCount(newText) - std::min(mac::characterCount(newText), mac::characterCount(result));
        field.setStringValue(result);
        field.setSelectedRange(mac::TextRange{selection.location >= removed ? selection.location - removed : 0, 0});
    }
    setValueForProperty(result, ZinqPropertyName::Text);
}

bool ZinqEdit::handlePropertyChanged(std::string_view name) {
    const bool inherited = ZinqBaseElement::handlePropertyChanged(name);
    if (name == ZinqPropertyName::Text) {
        const std::string text = stringValueForProperty(ZinqPropertyName::Text);
        if (currentField_ && currentField_->stringValue() != text)
            currentField_->setStringValue(text);
        if (const std::shared_ptr<ZinqHost> host = this->host(); host && host->respondsToElementTextPropertyChanged())
            host->elementTextPropertyChanged(shared_from_this());
        return true;
    }
    if (name == ZinqPropertyName::CaretPosition) {
        // The written value, not the live caret that reading the property answers.
        const std::optional<ZinqPropertyValue> written = explicitValueForProperty(name);
        const std::int64_t position = written ? written->intValue() : 0;
        // A negative number is raised to 0 before the cast, which would turn -1 into a huge
        // position. While the field is not being edited the call has no effect.
        setCaretPosition(position < 0 ? 0 : static_cast<std::size_t>(position));
        return true;
    }
    if (name == ZinqPropertyName::LayoutDirection || name == ZinqPropertyName::HorizontalAlignment) {
        onChangedLayoutDirectionOrHorizontalAlignment();
        return true;
    }
    return inherited;
}

void ZinqEdit::onChangedLayoutDirectionOrHorizontalAlignment() {
    const bool rightToLeft = isRightToLeft();
    const std::string alignment = stringValueForEnumProperty(ZinqPropertyName::HorizontalAlignment);
    // The near side is where a line starts: "Left" gives Left in a left-to-right layout and Right
    // in a right-to-left one. A value other than "Center" and "Right" counts as near too.
    mac::TextAlignment near = rightToLeft ? mac::TextAlignment::Right : mac::TextAlignment::Left;
    mac::TextAlignment far = rightToLeft ? mac::TextAlignment::Left : mac::TextAlignment::Right;
    // "Center" centres the text, in either direction.
    const mac::TextAlignment wanted = alignment == "Center"  ? mac::TextAlignment::Center
                                      : alignment == "Right" ? far
                                                             : near;
    for (const std::shared_ptr<mac::TextField>& field : {textField_, secureTextField_}) {
        if (!field)
            continue;
        field->setBaseWritingDirection(rightToLeft ? mac::WritingDirection::RightToLeft
                                                   : mac::WritingDirection::LeftToRight);
        field->setAlignment(wanted);
    }
}

mac::Size ZinqEdit::desiredContentSizeWithMax(mac::Size) {
    // Measured on the first call that finds a field, then kept; before that the answer is zero and
    // the next call tries again. The field's real text is swapped out for the measurement, so the
    // text and then its selection must be put back.
    if (desiredSize_.width == 0 && desiredSize_.height == 0 && currentField_) {
        // As wide as sixteen "m" in the field's own font.
        const std::string kept = currentField_->stringValue();
        const mac::TextRange selection = currentField_->selectedRange();
        currentField_->setStringValue("mmmmmmmmmmmmmmmm");
        desiredSize_ = currentField_->cellSize();
        currentField_->setStringValue(kept);
        currentField_->setSelectedRange(selection);
    }
    return desiredSize_;
}

std::shared_ptr<ZinqDefaults> ZinqPasswordEdit::elementDefaults() {
    std::shared_ptr<ZinqDefaults> defaults =
        ZinqDefaults::defaultsWithValuesAndKeys({{"true", ZinqPropertyName::MaskCharacters}});
    defaults->addBaseDefaults(ZinqEdit::elementDefaults());
    return defaults;
}

bool ZinqPasswordEdit::handlePropertyChanged(std::string_view name) {
    if (name == ZinqPropertyName::MaskCharacters) {
        // Goes to the base element directly, since ZinqEdit has no step of its own for this name.
        // Without a content view the call below only makes the fields, and a later view update
        // puts one in place.
        ZinqBaseElement::handlePropertyChanged(name);
        // At once, in the content view where the regular update keeps the field.
        ensureAppropriateTextFieldInView(contentView());
        return true;
    }
    return ZinqEdit::handlePropertyChanged(name);
}
