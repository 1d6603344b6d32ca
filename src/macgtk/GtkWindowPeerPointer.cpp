// The pointer's route into a window: which GDK events go, where in the window and how far (wheel deltas).

#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

bool GtkWindowPeer::routePointerEvent(mac::Window& window, GtkWidget* canvas, const GdkEvent& event) {
    mac::Event::Type type;
    float deltaX = 0, deltaY = 0;
    switch (event.type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        if (event.button.button != 1)
            return false;
        type = event.type == GDK_BUTTON_PRESS ? mac::Event::Type::LeftMouseDown : mac::Event::Type::LeftMouseUp;
        break;
    case GDK_MOTION_NOTIFY:
        type = mac::Event::Type::LeftMouseDragged;
        break;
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
    window.sendEvent(type == mac::Event::Type::ScrollWheel
                         ? mac::Event::scrollWheelEvent(location, deltaX, deltaY, false, number)
                         : mac::Event::mouseEventWithType(type, location, number));
    return true;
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
