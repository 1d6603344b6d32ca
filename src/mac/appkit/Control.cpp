#include "mac/appkit/Control.h"

namespace mac {

Control::Control(Rect frame) : View(frame), font_(Font::systemFontOfSize(Font::systemFontSize())) {}

void Control::setEnabled(bool enabled) {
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

} // namespace mac
