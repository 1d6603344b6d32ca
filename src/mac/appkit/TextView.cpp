/*
 * Holds an editable string and its selection, and measures and draws the text wrapped inside an
 * inset. Typed keys reach userChanged through insertText or deleteBackward, which leave a
 * read-only view alone. Measuring and drawing each build a new attributed string from the current
 * text and font.
 */
#include "mac/appkit/TextView.h"

#include <algorithm>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/GraphicsContext.h"

namespace mac {

namespace {

AttributedString wrapped(const std::string& text, const Font& font) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = Color::textColor();
    attributes.paragraphStyle = ParagraphStyle{};
    return AttributedString(text, attributes);
}

} // namespace

TextView::TextView(Rect frame) : View(frame), font_(Font::systemFontOfSize(Font::systemFontSize())) {}

void TextView::setString(std::string text) {
    text_ = std::move(text);
    // An empty selection after the last character: "abc" gives {3, 0}.
    selection_ = TextRange{characterCount(text_), 0};
    setNeedsDisplay(true);
}

void TextView::userChanged(EditedText edited) {
    text_ = std::move(edited.text);
    selection_ = edited.selection;
    setNeedsDisplay(true);
    // Text and selection are already updated here, so the delegate reads the new state.
    if (const std::shared_ptr<TextViewDelegate> delegate = delegate_.lock())
        delegate->textDidChange(*this);
}

void TextView::insertText(std::string_view typed) {
    if (editable_)
        userChanged(replacingSelection(text_, selection_, typed));
}

void TextView::deleteBackward() {
    EditedText edited;
    // When deletingBackward returns false, nothing is stored and the delegate hears nothing.
    if (editable_ && deletingBackward(text_, selection_, edited))
        userChanged(std::move(edited));
}

void TextView::keyDown(const Event& event) {
    handleTypedKey(event.characters, {[this] { insertText("\n"); }, [this] { deleteBackward(); },
                                      [this](std::string_view typed) { insertText(typed); }});
}

float TextView::heightForText() const {
    // Narrow frames are held at 1: a width of 3 would give 3 - 4 = -1.
    const float width = std::max(1.0f, frame().size.width - 2 * kInset);
    // A space stands in for empty text, so the height is measured from a non-empty string.
    const std::string measured = text_.empty() ? std::string(" ") : text_;
    return wrapped(measured, font_).sizeWithMaxWidth(width).height + 2 * kInset;
}

void TextView::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    if (drawsBackground_) {
        context->setFillColor(background_);
        context->fillRect(bounds());
    }
    context->drawAttributedString(wrapped(text_, font_), bounds().insetBy(kInset, kInset));
}

} // namespace mac
