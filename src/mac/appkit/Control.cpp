/*
 * Keeps a control's state and its on-screen peer in step: the setters here store the new value
 * first and then run the peer's hook, which so reads the new state. Drawing helpers turn that
 * state into text attributes and a box.
 */
#include "mac/appkit/Control.h"

#include "mac/appkit/GraphicsContext.h"

namespace mac {

Control::Control(Rect frame) : View(frame), font_(Font::systemFontOfSize(Font::systemFontSize())) {}

void Control::setEnabled(bool enabled) {
    // An unchanged value stops here, without a peer update; the other setters below notify even
    // then.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    updatePeer();
}

bool Control::sendAction() {
    if (!enabled_ || !action_)
        return false;
    // The action may replace itself (or release this control's owner's hold): call a copy.
    const Action action = action_;
    // True means the action was called; its outcome is not reported.
    action(*this);
    return true;
}

void Control::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    updatePeer();
}

void Control::setBaseWritingDirection(WritingDirection direction) {
    direction_ = direction;
    updatePeer();
}

void Control::setFont(Font font) {
    font_ = std::move(font);
    updatePeer();
}

TextAttributes Control::textAttributes(TextAlignment alignment) const {
    TextAttributes attributes;
    attributes.font = font_;
    // Chosen at the time of the call, so attributes built earlier keep their old colour after
    // setEnabled.
    attributes.foregroundColor = enabled_ ? Color::textColor() : Color::disabledControlTextColor();
    attributes.paragraphStyle = ParagraphStyle{alignment, direction_, LineBreakMode::Clipping};
    return attributes;
}

bool Control::drawBox() const {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return false;
    // The fill goes first because it covers the whole bounds and would paint over the border.
    context->setFillColor(Color::whiteColor());
    context->fillRect(bounds());
    context->setStrokeColor(Color::shadowColor());
    context->frameRect(bounds());
    return true;
}

} // namespace mac
