#pragma once
// A small control (a check box or radio button drawn by its cell) with a multi-line title beside it: the control
// at the top left, the title wrapping at the width given to its right, its first line centred on the control.
// The view hands the focus and its mouse events to an event target (an element) and keeps one tracking rect
// over itself for roll-over. No element kind uses it yet; it serves kinds that want a wrapping control title.
//
// The view counts from its top edge as the platform's flipped view does; frames are turned over into this
// toolkit's unflipped coordinates when they are set.

#include <memory>

#include "mac/appkit/AttributedString.h"
#include "mac/appkit/Control.h"
#include "zinq/host/ZinqView.h"

class JovTextView;

// What the view passes on; every answer has a default.
class JovMultilineControlTarget {
public:
    virtual ~JovMultilineControlTarget() = default;
    virtual bool isFocusable() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual void mouseDown(const mac::Event&) {}
    virtual void mouseDragged(const mac::Event&) {}
    virtual void mouseUp(const mac::Event&) {}
    virtual void mouseMoved(const mac::Event&) {}
    virtual void mouseEntered(const mac::Event&) {}
    virtual void mouseExited(const mac::Event&) {}
};

class JovMultilineControl : public mac::View, public ZinqView {
public:
    static std::shared_ptr<JovMultilineControl> create(mac::Rect frame = mac::kZeroRect);
    explicit JovMultilineControl(mac::Rect frame = mac::kZeroRect);
    ~JovMultilineControl() override;

    // Held weakly.
    void setEventTarget(std::weak_ptr<JovMultilineControlTarget> target) { eventTarget_ = std::move(target); }
    std::shared_ptr<JovMultilineControlTarget> eventTarget() const { return eventTarget_.lock(); }
    // The old control leaves the view.
    void setControl(std::shared_ptr<mac::Control> control);
    const std::shared_ptr<mac::Control>& control() const { return control_; }
    void setAttributedTitle(const mac::AttributedString& title);
    const std::shared_ptr<JovTextView>& textView() const { return textView_; }

    // Measures and places control and title for a width; the view takes the size of both.
    void sizeToFitWidth(float width);
    // The title's place counted from the view's top-left corner (as the platform's flipped view has it).
    mac::Point titleOriginFromTop() const { return titleOriginFromTop_; }

    bool acceptsFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Presses land on the view itself, not on the title or the control's face.
    std::shared_ptr<mac::View> hitTest(mac::Point point) override;
    void mouseDown(const mac::Event& event) override;
    void mouseDragged(const mac::Event& event) override;
    void mouseUp(const mac::Event& event) override;
    void mouseMoved(const mac::Event& event) override;
    void mouseEntered(const mac::Event& event) override;
    void mouseExited(const mac::Event& event) override;

    int trackingNumber() const { return trackingTag_; }
    void resetTrackingRect();
    void clearTrackingRect();

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
    std::shared_ptr<mac::Control> control_;
    std::shared_ptr<JovTextView> textView_;
    std::weak_ptr<JovMultilineControlTarget> eventTarget_;
    mac::Point titleOriginFromTop_;
    int trackingTag_ = 0;
};
