#pragma once
// What the push-button views (JovControlView, JovButton) ask of the element they serve: the mouse events, before
// the views' own handling, and the element's focus answers. The views hold their target weakly.

namespace mac {
struct Event;
} // namespace mac

class ZinqEventTarget {
public:
    virtual ~ZinqEventTarget() = default;

    virtual void mouseDown(const mac::Event& event) = 0;
    virtual void mouseUp(const mac::Event& event) = 0;
    virtual void mouseEntered(const mac::Event& event) = 0;
    virtual void mouseExited(const mac::Event& event) = 0;
    virtual bool targetIsFocusable() = 0;
    virtual bool targetIsFocused() = 0;
    virtual bool targetBecomeFirstResponder() = 0;
    virtual bool targetResignFirstResponder() = 0;
};
