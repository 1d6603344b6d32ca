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
    explicit View(Rect frame = kZeroRect) : m_frame(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return m_frame; }
    void setFrame(Rect frame) { m_frame = frame; }
    void setFrameSize(Size size) { m_frame.size = size; }
    // The frame's size at the origin: a view's own coordinates.
    Rect bounds() const { return Rect{{}, m_frame.size}; }

    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    // Takes the view out of its current superview first; a later subview lies above the earlier ones.
    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    bool isDescendantOf(const View& view) const;

    // The window whose content view is this view or one of its ancestors.
    std::shared_ptr<Window> window() const;

    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool isHiddenOrHasHiddenAncestor() const;

    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needsDisplay) { m_needsDisplay = needsDisplay; }

    // Headless views carry at most one tool tip, the one for their whole bounds.
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(std::string toolTip) { m_toolTip = std::move(toolTip); }
    void removeAllToolTips() { m_toolTip.clear(); }

    // The frame moved into window coordinates (the sum of the origins up to the content view).
    Rect frameInWindow() const;

    // Responder (NSResponder): a plain view takes no keyboard focus.
    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual void keyDown(const Event&) {}
    // What a button does when its key equivalent or the window's default-button key is pressed.
    virtual void performClick() {}

    std::shared_ptr<View> nextKeyView() const { return m_nextKeyView.lock(); }
    void setNextKeyView(const std::shared_ptr<View>& view) { m_nextKeyView = view; }

private:
    friend class Window;

    Rect m_frame;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    std::weak_ptr<Window> m_window; // set on a window's content view only
    std::weak_ptr<View> m_nextKeyView;
    std::string m_toolTip;
    bool m_hidden = false;
    bool m_needsDisplay = false;
};

} // namespace mac
