// Where and how far the pointer's events go: window locations and wheel deltas.

#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

mac::Point GtkWindowPeer::canvasLocation(const GdkEvent* event) const {
    double x = 0, y = 0;
    gdk_event_get_coords(event, &x, &y);
    GdkWindow* canvasWindow = gtk_widget_get_window(canvas_);
    if (gdk_event_get_window(event) != canvasWindow) {
        // Delivered to another window (a native widget's): measure from the canvas through the screen.
        double rootX = 0, rootY = 0;
        gint originX = 0, originY = 0;
        gdk_event_get_root_coords(event, &rootX, &rootY);
        gdk_window_get_origin(canvasWindow, &originX, &originY);
        x = rootX - originX;
        y = rootY - originY;
    }
    // The content is unflipped: rows count up from the canvas's bottom edge.
    return mac::Point{static_cast<float>(x), static_cast<float>(gtk_widget_get_allocated_height(canvas_) - y)};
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
