#pragma once
// Controls (NSControl stand-in), headless: enabled state, target and action, text alignment and writing
// direction, a font, and sizing to fit. A control that has an on-screen peer (a native widget) tells it of
// every change the program makes through the peer's update hook; the peer reports the user's changes back
// through the control's own user-facing methods.

#include <functional>
#include <string>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Font.h"
#include "mac/appkit/ParagraphStyle.h"
#include "mac/appkit/View.h"

namespace mac {

class Control : public View {
public:
    // The action message with its sender (the target is whatever the function holds).
    using Action = std::function<void(Control& sender)>;

    explicit Control(Rect frame = kZeroRect);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }
    // Sends the action to its target; false when there is none or the control is disabled.
    bool sendAction();

    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);
    WritingDirection baseWritingDirection() const { return direction_; }
    void setBaseWritingDirection(WritingDirection direction);

    const Font& font() const { return font_; }
    void setFont(Font font);

    // The size the control needs for its content (cellSize); sizeToFit gives the frame that size.
    virtual Size cellSize() const { return frame().size; }
    void sizeToFit() { setFrameSize(cellSize()); }

    // The on-screen peer's hook: called after every change the program makes to what the peer shows.
    void setPeerUpdate(std::function<void()> update) { peerUpdate_ = std::move(update); }

protected:
    // The control's font, its text colour (dimmed when disabled), the alignment given, its writing direction,
    // clipped to one line.
    TextAttributes textAttributes(TextAlignment alignment) const;
    // A white box with a one-point border over the bounds, into the current context; false without one.
    bool drawBox() const;

    void updatePeer() {
        if (peerUpdate_)
            peerUpdate_();
    }

private:
    Action action_;
    std::function<void()> peerUpdate_;
    Font font_;
    TextAlignment alignment_ = TextAlignment::Natural;
    WritingDirection direction_ = WritingDirection::Natural;
    bool enabled_ = true;
};

} // namespace mac
