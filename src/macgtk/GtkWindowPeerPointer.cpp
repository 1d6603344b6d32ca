// The pointer's route into a window: which GDK events go, where in the window and how far (wheel deltas).

#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

namespace {

// GDK reports a double click as a second press followed by a GDK_2BUTTON_PRESS; the release after it is the
// double click's release. One pointer on the main thread: one count for every window.
int pointerPendingClickCount = 1;

// The Control key stands for the platform's Command key in clicks.
unsigned pointerModifierFlags(guint state) {
    unsigned flags = 0;
    if (state & GDK_SHIFT_MASK)
        flags |= mac::kShiftKeyMask;
    if (state & GDK_CONTROL_MASK)
        flags |= mac::kCommandKeyMask;
    return flags;
}

} // namespace

bool GtkWindowPeer::routePointerEvent(mac::Window& window, GtkWidget* canvas, const GdkEvent& event) {
    mac::Event::Type type;
    float deltaX = 0, deltaY = 0;
    int clickCount = 1;
    unsigned modifiers = 0;
    switch (event.type) {
    case GDK_2BUTTON_PRESS:
        if (event.button.button != 1)
            return false;
        pointerPendingClickCount = 2;
        return true;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        if (event.button.button != 1)
            return false;
        type = event.type == GDK_BUTTON_PRESS ? mac::Event::Type::LeftMouseDown : mac::Event::Type::LeftMouseUp;
        modifiers = pointerModifierFlags(event.button.state);
        if (event.type == GDK_BUTTON_RELEASE) {
            clickCount = pointerPendingClickCount;
            pointerPendingClickCount = 1;
        }
        break;
    case GDK_MOTION_NOTIFY:
        type =
            (event.motion.state & GDK_BUTTON1_MASK) ? mac::Event::Type::LeftMouseDragged : mac::Event::Type::MouseMoved;
        break;
    case GDK_LEAVE_NOTIFY:
        // Into a native widget above the canvas, or out of the window: the content no longer has the pointer.
        window.mouseLeftWindow();
        return true;
    case GDK_SCROLL:
        type = mac::Event::Type::ScrollWheel;
        if (!scrollDeltas(event.scroll, deltaX, deltaY))
            return false;
        break;
    default:
        return false;
    }
    const mac::Point location = canvasLocation(canvas, event);
    const int number = window.windowNumber();
    mac::Event sent = type == mac::Event::Type::ScrollWheel
                          ? mac::Event::scrollWheelEvent(location, deltaX, deltaY, false, number)
                          : mac::Event::mouseEventWithType(type, location, number);
    sent.clickCount = clickCount;
    sent.modifierFlags = modifiers;
    window.sendEvent(sent);
    return true;
}

GdkCursorType GtkWindowPeer::cursorTypeFor(mac::Cursor cursor) {
    // The X cursor font's shapes: every X server has them, themed or not.
    switch (cursor.kind()) {
    case mac::Cursor::Kind::PointingHand:
        return GDK_HAND2;
    case mac::Cursor::Kind::IBeam:
        return GDK_XTERM;
    case mac::Cursor::Kind::Crosshair:
        return GDK_CROSSHAIR;
    case mac::Cursor::Kind::ResizeUp:
        return GDK_TOP_SIDE;
    case mac::Cursor::Kind::ResizeLeftRight:
        return GDK_SB_H_DOUBLE_ARROW;
    case mac::Cursor::Kind::ResizeUpDown:
        return GDK_SB_V_DOUBLE_ARROW;
    case mac::Cursor::Kind::Arrow:
        break;
    }
    return GDK_LEFT_PTR;
}

void GtkWindowPeer::showPointerFeedback() {
    GdkWindow* canvasWindow = gtk_widget_get_window(canvas_);
    if (!canvasWindow)
        return;
    const mac::Cursor cursor = window_->cursor();
    if (!shownCursor_ || *shownCursor_ != cursor) {
        GdkCursor* shape = gdk_cursor_new_for_display(gdk_window_get_display(canvasWindow), cursorTypeFor(cursor));
        gdk_window_set_cursor(canvasWindow, shape);
        if (shape)
            g_object_unref(shape);
        shownCursor_ = cursor;
    }
    const std::optional<mac::Point> location = window_->mouseLocation();
    const std::string tip = location ? window_->toolTipAtPoint(*location) : std::string();
    if (tip != shownToolTip_) {
        // GTK shows the tip after its usual delay while the pointer rests, and hides it when it changes.
        gtk_widget_set_tooltip_text(canvas_, tip.empty() ? nullptr : tip.c_str());
        shownToolTip_ = tip;
    }
}

mac::Point GtkWindowPeer::canvasLocation(GtkWidget* canvas, const GdkEvent& event) {
    double x = 0, y = 0;
    gdk_event_get_coords(&event, &x, &y);
    GdkWindow* canvasWindow = gtk_widget_get_window(canvas);
    if (gdk_event_get_window(&event) != canvasWindow) {
        // Delivered to another window (a native widget's): measure from the canvas through the screen.
        double rootX = 0, rootY = 0;
        gint originX = 0, originY = 0;
        gdk_event_get_root_coords(&event, &rootX, &rootY);
        gdk_window_get_origin(canvasWindow, &originX, &originY);
        x = rootX - originX;
        y = rootY - originY;
    }
    // The content is unflipped: rows count up from the canvas's bottom edge.
    return mac::Point{static_cast<float>(x), static_cast<float>(gtk_widget_get_allocated_height(canvas) - y)};
}

bool GtkWindowPeer::scrollDeltas(const GdkEventScroll& scroll, float& deltaX, float& deltaY) {
    deltaX = 0;
    deltaY = 0;
    switch (scroll.direction) {
    case GDK_SCROLL_UP:
        deltaY = 1;
        break;
    case GDK_SCROLL_DOWN:
        deltaY = -1;
        break;
    case GDK_SCROLL_LEFT:
        deltaX = 1;
        break;
    case GDK_SCROLL_RIGHT:
        deltaX = -1;
        break;
    case GDK_SCROLL_SMOOTH:
        // GDK's smooth deltas grow downwards and rightwards.
        deltaX = static_cast<float>(-scroll.delta_x);
        deltaY = static_cast<float>(-scroll.delta_y);
        break;
    }
    return deltaX != 0 || deltaY != 0;
}

} // namespace macgtk
