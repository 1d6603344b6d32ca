#pragma once
// Push buttons (NSButton stand-in), drawn by the toolkit without a native widget: a title, target and action,
// a key equivalent with its modifier mask, and press tracking (highlighted while the mouse is held down inside;
// the action goes out when it is released inside). A switch (a check box with its mark beside the title) and
// the push-on-push-off kinds keep an on/off state that every click flips before the action goes out; a
// push-on-push-off button is drawn pressed while it is on.

#include <string>

#include "mac/appkit/ButtonCell.h"
#include "mac/appkit/Control.h"

namespace mac {

class Button : public Control {
public:
    // Space around the title inside the frame.
    static constexpr float kHorizontalPadding = 12.0f;
    static constexpr float kVerticalPadding = 4.0f;

    explicit Button(Rect frame = kZeroRect) : Control(frame) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string title);

    // The key that clicks the button ("\r" for a default button, "\x1b" for Cancel), with the modifier flags
    // that must be held (kCommandKeyMask, kShiftKeyMask); an empty equivalent matches nothing.
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
    unsigned keyEquivalentModifierMask() const { return keyModifiers_; }
    void setKeyEquivalentModifierMask(unsigned mask) { keyModifiers_ = mask; }

    bool isHighlighted() const { return highlighted_; }

    // The kind of button (momentary push-in at first) and its bezel (NSBezelStyle; 6 is shadowless square). A
    // borderless button draws no box and no highlight: only its title, in the whole frame.
    ButtonType buttonType() const { return type_; }
    void setButtonType(ButtonType type) { type_ = type; }
    int state() const { return state_; }
    void setState(int state);
    int bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(int style) { bezelStyle_ = style; }
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);

    // Highlights briefly and sends the action, when enabled.
    void performClick() override;
    bool performKeyEquivalent(const Event& event) override;
    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    bool acceptsFirstResponder() override { return isEnabled(); }
    // Space clicks the focused button.
    void keyDown(const Event& event) override;

    Size cellSize() const override;
    void drawRect(Rect dirtyRect) override;

private:
    bool containsWindowPoint(Point point) const;
    // A click: the state moves as the button's kind says, then the action goes out.
    void click();

    std::string title_;
    std::string keyEquivalent_;
    unsigned keyModifiers_ = 0;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool bordered_ = true;
    int state_ = kOffState;
    ButtonType type_ = ButtonType::MomentaryPushIn;
    int bezelStyle_ = 1;
};

} // namespace mac
