#pragma once
// Views (NSView stand-in), headless: the state a display backend draws from. A view owns its subviews and
// knows its superview and window without owning them, so a view tree never keeps its window or its parent
// alive. Frames are in the superview's unflipped coordinates.
//
// Views are shared_ptr-owned (addSubview and the window need shared_from_this); make them with make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/appkit/Cursor.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/Geometry.h"

namespace mac {

class GraphicsContext;
class Window;

// Posted synchronously to the default notification centre, with the view as a `const View*` object, when the
// frame of a view that posts frame changes has changed (NSViewFrameDidChangeNotification).
inline constexpr const char* kViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";

// One cursor rectangle: while the mouse is inside the rect (view coordinates), the cursor is shown.
struct CursorRect {
    Rect rect;
    Cursor cursor;
    bool operator==(const CursorRect&) const = default;
};

// One tracking rectangle (addTrackingRect:owner:userData:assumeInside:): the view is told when the pointer enters
// or leaves the rect (view coordinates); `inside` is where the pointer was last seen.
struct TrackingRect {
    int tag = 0;
    Rect rect;
    bool inside = false;
};

// How a view follows its superview's size changes (NSAutoresizingMaskOptions): a sizable axis takes the whole
// change, otherwise a flexible low margin (left, bottom) moves the view by it; other margins keep their place.
enum AutoresizingMask : unsigned {
    kViewNotSizable = 0,
    kViewMinXMargin = 1,
    kViewWidthSizable = 2,
    kViewMaxXMargin = 4,
    kViewMinYMargin = 8,
    kViewHeightSizable = 16,
    kViewMaxYMargin = 32,
};

class View;

// How far the keyboard focus ring stands out of the view that shows it.
inline constexpr float kFocusRingWidth = 3.0f;

// What draws a view's keyboard focus ring (the toolkit's view helpers). The window asks it once all its views are
// drawn, in the view's own coordinates and clipped only by the scrolled area the view is in, so that the ring stands
// around the view's frame as the platform's rings do and nothing in the view or beside it covers it.
class FocusRingPainter {
public:
    virtual ~FocusRingPainter() = default;
    // Draws the ring when the view shows the keyboard focus of `responder` (itself or the view it stands for).
    virtual void drawFocusRing(const View& responder, GraphicsContext& context) = 0;
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = kZeroRect) : frame_(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    void setFrameSize(Size size) { setFrame(Rect{frame_.origin, size}); }
    void setFrameOrigin(Point origin) { setFrame(Rect{origin, frame_.size}); }
    // The frame's size changed: the base resizes the subviews by their autoresizing masks when it autoresizes
    // its subviews; a kind may move or size them its own way.
    virtual void resizeSubviewsWithOldSize(Size oldSize);
    bool postsFrameChangedNotifications() const { return postsFrameChanges_; }
    void setPostsFrameChangedNotifications(bool posts) { postsFrameChanges_ = posts; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    // With it on, a change of the frame's size resizes the subviews by their masks (off at first).
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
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
    // Tells the window's peer the view's frame (Window::noteChangeInRect).
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    bool needsDisplay() const { return needsDisplay_; }
    // Asking to be drawn again tells the window's peer the view's frame (Window::noteChangeInRect), so the screen
    // follows changes that come from timers rather than input (animations, progress).
    void setNeedsDisplay(bool needsDisplay);

    // Headless views carry at most one tool tip, the one for their whole bounds.
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
    void removeAllToolTips() { toolTip_.clear(); }

    // The frame moved into window coordinates (the sum of the origins up to the content view).
    Rect frameInWindow() const;
    // The part of the bounds that the superviews do not clip away; empty for a hidden view.
    Rect visibleRect() const;

    // Drawing. drawRect draws the view's own content into the current graphics context, in the view's
    // coordinates; the base draws nothing. display draws the view and its subviews (later ones above) into the
    // current context, each moved to its frame's origin and clipped to its bounds; hidden views and their
    // subviews are skipped; every drawn view no longer needs display. Nothing happens without a context.
    virtual void drawRect(Rect dirtyRect);
    void display();
    void displayInContext(GraphicsContext& context);
    virtual bool isOpaque() const { return false; }
    // Whether the view's own y axis grows downwards (isFlipped); views here draw unflipped unless a kind says so.
    virtual bool isFlipped() const { return false; }

    // Cursor rectangles (addCursorRect:cursor:); resetCursorRects rebuilds them (the base adds none).
    void addCursorRect(Rect rect, Cursor cursor) { cursorRects_.push_back({rect, cursor}); }
    void discardCursorRects() { cursorRects_.clear(); }
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }
    virtual void resetCursorRects() {}

    // Tracking rectangles, owned by the view: mouseEntered and mouseExited (with the rect's tag as the event's
    // trackingNumber) come when the pointer crosses the part of the rect the view shows. assumeInside says the
    // pointer is inside now, so only leaving is reported first. Tags are unique in the process, never 0.
    int addTrackingRect(Rect rect, bool assumeInside);
    void removeTrackingRect(int tag);
    const std::vector<TrackingRect>& trackingRects() const { return trackingRects_; }

    // Responder (NSResponder): a plain view takes no keyboard focus.
    virtual bool acceptsFirstResponder() { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }
    virtual void keyDown(const Event&) {}
    // A view that acts on Return itself while it has the keyboard focus (a focused link follows itself) gets Return
    // and Enter in its keyDown before the window's default button does; a plain view leaves them to the button.
    virtual bool takesReturnKey() { return false; }
    // What a button does when its key equivalent or the window's default-button key is pressed.
    virtual void performClick() {}
    // A key equivalent offered to the whole tree before the first responder sees the key: the base offers it to
    // its visible subviews, answering whether one took it.
    virtual bool performKeyEquivalent(const Event& event);

    // Mouse events, with the location in the window's content. The view that takes the mouse-down (hitTest)
    // gets the drags and the mouse-up that follow it.
    virtual void mouseDown(const Event&) {}
    virtual void mouseDragged(const Event&) {}
    virtual void mouseUp(const Event&) {}
    // The pointer moved over the view with no button held; it entered or left one of the view's tracking rects.
    virtual void mouseMoved(const Event&) {}
    virtual void mouseEntered(const Event&) {}
    virtual void mouseExited(const Event&) {}
    // A scroll-wheel event, sent to the view under the pointer: a view that does not take it passes it to its
    // superview (the base does). Answers whether some view took it.
    virtual bool scrollWheel(const Event& event);
    // The deepest visible view under a point in the superview's coordinates (the later subview on top); null
    // when the point is outside this view.
    // A kind may keep the clicks inside it for itself (a kind whose subviews only show what it tracks itself
    // answers itself).
    virtual std::shared_ptr<View> hitTest(Point point);
    // A point in the window's content moved into this view's coordinates.
    Point convertPointFromWindow(Point point) const;
    // The nearest enclosing clip view scrolls its document the least distance that shows the rect (in this
    // view's coordinates) vertically; false when no clip view encloses the view or nothing moved.
    bool scrollRectToVisible(Rect rect);

    std::shared_ptr<View> nextKeyView() const { return nextKeyView_.lock(); }
    void setNextKeyView(const std::shared_ptr<View>& view) { nextKeyView_ = view; }
    // The view that shows this view's keyboard focus (its ring) when another than itself, an enclosing view
    // (setKeyboardFocusRingNeedsDisplayInRect's part): the window draws it again with this view when the focus
    // comes or goes. Kept weakly.
    std::shared_ptr<View> focusRingHost() const { return focusRingHost_.lock(); }
    void setFocusRingHost(const std::shared_ptr<View>& host) { focusRingHost_ = host; }
    // What draws this view's focus ring; none draws none. Not owned: the painter takes itself away before it goes.
    FocusRingPainter* focusRingPainter() const { return focusRingPainter_; }
    void setFocusRingPainter(FocusRingPainter* painter) { focusRingPainter_ = painter; }
    // The part of the window the view's ring may show in: the window's content, or the visible part of the nearest
    // scrolled area that holds the view (window coordinates).
    std::optional<Rect> focusRingClipInWindow() const;

private:
    friend class Window;
    // Tells the window that the view's frame (in the content's coordinates) is to be drawn again.
    void noteChangeInWindow() const;

    Rect frame_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> focusRingHost_;
    FocusRingPainter* focusRingPainter_ = nullptr;
    std::weak_ptr<Window> window_; // set on a window's content view only
    std::weak_ptr<View> nextKeyView_;
    std::string toolTip_;
    std::vector<CursorRect> cursorRects_;
    std::vector<TrackingRect> trackingRects_;
    bool hidden_ = false;
    bool needsDisplay_ = false;
    bool postsFrameChanges_ = false;
    bool autoresizesSubviews_ = false;
    unsigned autoresizingMask_ = kViewNotSizable;
};

} // namespace mac
