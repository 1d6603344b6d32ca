#pragma once
// Windows (NSWindow stand-in), headless: frame, style mask, content view, first responder, default button and
// the key-view loop. A window owns its content view; views know their window only weakly.
//
// Make windows with Window::create; windows are shared_ptr-owned and are not released when closed (the owner
// keeps them, as the toolkit's window elements do).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "mac/appkit/Color.h"
#include "mac/appkit/Event.h"
#include "mac/appkit/Geometry.h"
#include "mac/appkit/View.h"

namespace mac {

enum WindowStyleMask : unsigned {
    kBorderlessWindowMask = 0,
    kTitledWindowMask = 1,
    kClosableWindowMask = 2,
    kMiniaturizableWindowMask = 4,
    kResizableWindowMask = 8,
};

// Posted with the window (a const Window*) as the object: its frame's origin moved, its size changed, and it is
// about to close (NSWindowDidMoveNotification and its kin).
inline constexpr const char* kWindowDidMoveNotification = "NSWindowDidMoveNotification";
inline constexpr const char* kWindowDidResizeNotification = "NSWindowDidResizeNotification";
inline constexpr const char* kWindowWillCloseNotification = "NSWindowWillCloseNotification";

enum class BackingStoreType { Retained, Nonretained, Buffered };

class Window;

// What a window asks of its delegate (NSWindowDelegate); every answer has a default.
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    // performClose: closes only when the delegate agrees.
    virtual bool windowShouldClose(Window&) { return true; }
    virtual void windowWillClose(Window&) {}
    // The content size changed.
    virtual void windowDidResize(Window&) {}
};

class Window : public std::enable_shared_from_this<Window> {
public:
    // initWithContentRect:styleMask:backing:defer:. The content view gets the content rect's size.
    static std::shared_ptr<Window> create(Rect contentRect, unsigned styleMask,
                                          BackingStoreType backing = BackingStoreType::Buffered, bool defer = true);
    Window(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Unique in the process, never 0.
    int windowNumber() const { return windowNumber_; }
    unsigned styleMask() const { return styleMask_; }
    BackingStoreType backingType() const { return backing_; }
    bool isDeferred() const { return deferred_; }

    // The content rect in screen coordinates; headless windows have no title bar, so it is also the frame.
    Rect frame() const { return frame_; }
    void setFrame(Rect frame);
    void setContentSize(Size size);

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }

    std::shared_ptr<View> contentView() const { return contentView_; }
    // The view takes the content rect's size; the previous content view leaves the window.
    void setContentView(std::shared_ptr<View> view);

    bool isVisible() const { return visible_; }
    void orderFront() { visible_ = true; }
    // Orders the window front and, when it can become the key window, makes it key.
    void makeKeyAndOrderFront();
    // Titled windows and attached sheets can take the keyboard; other borderless ones cannot (a Panel can say
    // otherwise).
    virtual bool canBecomeKeyWindow() const {
        return (styleMask_ & kTitledWindowMask) != 0 || sheetParent_.lock() != nullptr;
    }
    // Moves the window to the middle of the visible frame of the screen windows are placed on
    // (Screen::screenForWindows), wholly on it; nothing without a screen.
    void center();
    // The frame moved onto that visible frame, as little as it takes to lie wholly on it; a frame larger than it
    // keeps its top-left corner there, where the title and the first controls are. Unchanged without a screen.
    Rect constrainFrameRect(Rect frame) const;
    void orderOut() { visible_ = false; }
    bool isKeyWindow() const { return key_; }
    // Tells the delegate (windowWillClose) and hides the window.
    void close();
    // The close button: the delegate may refuse (windowShouldClose); answers whether the window closed.
    bool performClose();
    bool isReleasedWhenClosed() const { return false; }

    // Held weakly, as the platform does not retain a window's delegate.
    std::shared_ptr<WindowDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<WindowDelegate>& delegate) { delegate_ = delegate; }

    // The colour behind the content view; the platform's window background colour at first.
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Color color) { backgroundColor_ = color; }
    // Fills the content rect with the background colour, then displays the content view, into the current
    // graphics context; last the keyboard focus ring, around the views that show the first responder's focus
    // (FocusRingPainter), unless a sheet covers the window.
    void display();

    // The view with the keyboard focus; null when the window itself has it.
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
    // The current responder is asked to resign (a refusal keeps it and answers false), then the view to become
    // first responder; when it refuses, the window itself becomes first responder. A view outside this window
    // is refused. Null makes the window itself first responder.
    bool makeFirstResponder(const std::shared_ptr<View>& view);

    // The button pressed by Return and Enter (the default button cell's view).
    std::shared_ptr<View> defaultButton() const { return defaultButton_.lock(); }
    void setDefaultButton(const std::shared_ptr<View>& view) { defaultButton_ = view; }

    // Key-down handling: Return or Enter goes to a first responder that takes it (View::takesReturnKey), else
    // presses a visible default button; the views' key equivalents come next (a Cancel button's Escape); Tab and
    // back-tab walk the key-view loop; any other key goes to the first responder. Answers whether someone handled the
    // event.
    bool keyDown(const Event& event);
    // Tab and back-tab: the focus moves to the next (previous) view of the key-view loop that accepts it.
    bool selectNextKeyView();
    bool selectPreviousKeyView();
    // Keys as keyDown; a mouse-down goes to the view under it (which keeps the drags and the mouse-up), a
    // scroll-wheel event to the view under the pointer (which may pass it up); nothing while a sheet is attached. The
    // window stays alive until the event is handled, whatever the handlers release.
    void sendEvent(const Event& event);

    // setAcceptsMouseMovedEvents: a mouse-moved event reaches the view under the pointer (mouseMoved) only while
    // the window accepts them; tracking rects, cursor rects and tool tips follow the pointer either way. Off at
    // first.
    bool acceptsMouseMovedEvents() const { return acceptsMouseMoved_; }
    void setAcceptsMouseMovedEvents(bool accepts) { acceptsMouseMoved_ = accepts; }

    // Press tracking (the loop of nextEventMatchingMask: that a control runs from its mouse-down): while a tracker
    // is set, every event whose bit is in the mask goes to it instead of the usual dispatch, and tracking ends when
    // it answers false (or endEventTracking is called); other events are handled as usual, so the window keeps
    // drawing and the program keeps running between the events. A mouse-up taken by the tracker ends the usual
    // mouse-down routing too. A new tracker replaces the old one.
    using EventTracker = std::function<bool(const Event& event)>;
    void trackEvents(unsigned mask, EventTracker tracker);
    void endEventTracking();
    bool isTrackingEvents() const { return static_cast<bool>(tracker_); }

    // Process-wide monitors of the events the windows are sent (addLocalMonitorForEventsMatchingMask:), main
    // thread only: a monitor sees every event of its mask, with the window it was sent to, before that window
    // handles it (a window under a sheet too); it cannot change or hold it back. Answers a token, never 0.
    using EventMonitor = std::function<void(Window& window, const Event& event)>;
    static int addLocalMonitor(unsigned mask, EventMonitor monitor);
    static void removeLocalMonitor(int token);

    // The pointer: a mouse-moved event (and a drag) updates the tracking rects of every view, telling the views whose
    // rects the pointer left and then those it entered, passes the move to the view under it and sets the cursor
    // of the cursor rects under it (the deepest view's first; the views rebuild their cursor rects for this), the
    // arrow where there is none. mouseLeftWindow: the pointer left the content; every rect it was in is left.
    void mouseLeftWindow();
    // Where the pointer was last seen in the content (mouseLocationOutsideOfEventStream); none outside it.
    std::optional<Point> mouseLocation() const { return mouseLocation_; }
    // The cursor the pointer shows over the content.
    Cursor cursor() const { return cursor_; }
    // The tool tip of the view under a point of the content, or of its nearest ancestor with one; empty for none.
    std::string toolTipAtPoint(Point point) const;

    // Links the views that take the keyboard focus, by their place in the window: top to bottom, then left to
    // right, the last back to the first. Hidden views are left out.
    void recalculateKeyViewLoop();
    // The first view of the loop, after a recalculation.
    std::shared_ptr<View> initialFirstResponder() const { return initialFirstResponder_.lock(); }

    // A view left the window's view tree; it cannot keep the focus or stay the default button.
    void viewLeftWindow(const View& view);

    // The on-screen peer's hook: told when a view joins or leaves the tree, is hidden or shown, asks to be drawn
    // again, a clip view scrolls, or the first responder changes, so native widgets and the screen can follow.
    void setChangeObserver(std::function<void()> observer) { changeObserver_ = std::move(observer); }
    void noteChange() {
        dirtyAll_ = true;
        if (changeObserver_)
            changeObserver_();
    }
    // A change that only the rect needs to show (content coordinates, y upwards): a view drawn again, moved, hidden
    // or shown.
    void noteChangeInRect(Rect rect) {
        if (!dirtyAll_)
            dirtyRect_ = dirtyRect_.unionWith(rect);
        if (changeObserver_)
            changeObserver_();
    }
    // A change since the last takeDirtyRect concerned the whole content (a view joined or left, a clip view
    // scrolled), not only rects drawn again. A new first responder is a change in the rects of the views that show
    // the focus.
    bool changedAsAWhole() const { return dirtyAll_; }
    // The part of the content to draw again for the changes since the last call, then forgotten; none when
    // the whole content must be drawn (a view joined or left...).
    std::optional<Rect> takeDirtyRect() {
        const std::optional<Rect> dirty = dirtyAll_ ? std::nullopt : std::optional<Rect>(dirtyRect_);
        dirtyAll_ = false;
        dirtyRect_ = {};
        return dirty;
    }

    // Sheets (beginSheet:modalForWindow: and endSheet:). The window beneath keeps its attached sheet (the sheet
    // knows it weakly), places it centred at the top of its content, shows it as the key window and ignores
    // input while it is attached. Answers false and attaches nothing when this window already has a sheet, or
    // the sheet is this window, has a sheet of its own or is attached elsewhere.
    bool beginSheet(const std::shared_ptr<Window>& sheet, std::function<void(Window& sheet)> didEnd = {});
    // Detaches and hides the sheet, then runs its didEnd; nothing when it is not this window's sheet. A sheet
    // ended inside its own event is released only after the event.
    void endSheet(Window& sheet);
    std::shared_ptr<Window> attachedSheet() const { return sheet_; }
    // The window a sheet is attached to; null for any other window.
    std::shared_ptr<Window> sheetParent() const { return sheetParent_.lock(); }
    // What a display backend learns of this window's sheets: the sheet and whether it was attached or ended.
    using SheetObserver = std::function<void(const std::shared_ptr<Window>& sheet, bool attached)>;
    void setSheetObserver(SheetObserver observer) { sheetObserver_ = std::move(observer); }

private:
    int windowNumber_;
    unsigned styleMask_;
    BackingStoreType backing_;
    bool deferred_;
    Rect frame_;
    std::string title_;
    std::shared_ptr<View> contentView_;
    std::weak_ptr<View> firstResponder_;
    std::weak_ptr<View> defaultButton_;
    std::weak_ptr<View> initialFirstResponder_;
    std::shared_ptr<View> mouseView_; // the view tracking the mouse between its down and up
    void pointerMoved(std::optional<Point> location);
    // The first responder's focus is shown by the view that stands for it (focusRingHost) and by itself.
    std::vector<std::shared_ptr<View>> viewsShowingTheFocus() const;
    void drawFocusRings(GraphicsContext& context);
    void showToLocalMonitors(const Event& event);
    std::optional<Point> mouseLocation_;
    Cursor cursor_;
    std::weak_ptr<WindowDelegate> delegate_;
    std::function<void()> changeObserver_;
    bool dirtyAll_ = true;
    Rect dirtyRect_;
    Color backgroundColor_ = Color::windowBackgroundColor();
    bool visible_ = false;
    bool key_ = false;
    bool acceptsMouseMoved_ = false;
    unsigned trackerMask_ = 0;
    EventTracker tracker_;
    std::shared_ptr<Window> sheet_;
    std::function<void(Window&)> sheetDidEnd_;
    std::weak_ptr<Window> sheetParent_;
    SheetObserver sheetObserver_;
};

// A borderless panel that can become the key window (a sheet built from markup), floating above the
// ordinary windows, with a clear, non-opaque background and mouse-moved events when asked for.
class Panel : public Window {
public:
    static std::shared_ptr<Panel> create(Rect contentRect, unsigned styleMask,
                                         BackingStoreType backing = BackingStoreType::Buffered, bool defer = true);
    using Window::Window;
    bool canBecomeKeyWindow() const override { return true; }
    bool isFloatingPanel() const { return floating_; }
    void setFloatingPanel(bool floating) { floating_ = floating; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

private:
    bool floating_ = false;
    bool opaque_ = true;
};

} // namespace mac
