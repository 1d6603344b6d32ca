#pragma once
// Views (NSView stand-in), headless: the state a display backend draws from. A view owns its subviews and
// knows its superview and window without owning them, so a view tree never keeps its window or its parent
// alive. Frames are in the superview's unflipped coordinates.
//
// Views are shared_ptr-owned (addSubview and the window need shared_from_this); make them with make_shared.

#include <memory>
#include <string>
#include <vector>

#include "mac/appkit/Event.h"
#include "mac/appkit/Geometry.h"

namespace mac {

class Window;

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = kZeroRect) : frame_(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return frame_; }
    void setFrame(Rect frame) { frame_ = frame; }
    void setFrameSize(Size size) { frame_.size = size; }
    // The frame's size at the origin: a view's own coordinates.
    Rect bounds() const { return Rect{{}, frame_.size}; }

    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Takes the view out of its current superview first; a later subview lies above the earlier ones.
    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View& view) const;

    // The window whose content view is this view or one of its ancestors.
    std::shared_ptr<Window> window() const;

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isHiddenOrHasHiddenAncestor() const;

    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needsDisplay) { needsDisplay_ = needsDisplay; }

    // Headless views carry at most one tool tip, the one for their whole bounds.
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
    void removeAllToolTips() { toolTip_.clear(); }

    // The frame moved into window coordinates (the sum of the origins up to the content view).
    Rect frameInWindow() const;

    // Responder (NSResponder): a plain view takes no keyboard focus.
    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual void keyDown(const Event&) {}
    // What a button does when its key equivalent or the window's default-button key is pressed.
    virtual void performClick() {}

    std::shared_ptr<View> nextKeyView() const { return nextKeyView_.lock(); }
    void setNextKeyView(const std::shared_ptr<View>& view) { nextKeyView_ = view; }

private:
    friend class Window;

    Rect frame_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<Window> window_; // set on a window's content view only
    std::weak_ptr<View> nextKeyView_;
    std::string toolTip_;
    bool hidden_ = false;
    bool needsDisplay_ = false;
};

} // namespace mac
