// A window's frame between the model and the screen: the model counts y up from the screen's bottom, X down from
// its top.

#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

namespace {

// Carries a window's frame both ways: applyModelFrame moves and sizes the GTK window from the
// model, and onConfigure writes GTK's reported position, and a resizable window's size, back. Both
// flip y against the bottom edge of monitor 0, which counts as 0 without a monitor.
// followingScreen_ marks the write back.
int peerScreenHeight(GtkWidget* window) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    if (!monitor)
        return 0;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return geometry.y + geometry.height;
}

} // namespace

void GtkWindowPeer::applyModelFrame() {
    // While onConfigure is inside setFrame, a call here must not send the same frame back to GTK.
    if (followingScreen_)
        return;
    const mac::Rect frame = window_->frame();
    const int height = static_cast<int>(frame.size.height);
    if ((window_->styleMask() & mac::kResizableWindowMask) == 0) {
        GdkGeometry fixed{};
        fixed.min_width = fixed.max_width = static_cast<int>(frame.size.width);
        fixed.min_height = fixed.max_height = height;
        gtk_window_set_geometry_hints(GTK_WINDOW(gtkWindow_), nullptr, &fixed,
                                      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }
    // GTK places the top edge: with a bottom edge at 800, minY 100 and height 300 give 400, which
    // onConfigure turns back into 100.
    gtk_window_move(GTK_WINDOW(gtkWindow_), static_cast<int>(frame.minX()),
                    peerScreenHeight(gtkWindow_) - static_cast<int>(frame.minY()) - height);
    gtk_widget_set_size_request(canvas_, static_cast<int>(frame.size.width), height);
    gtk_window_resize(GTK_WINDOW(gtkWindow_), static_cast<int>(frame.size.width), height);
}

gboolean GtkWindowPeer::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    const mac::Rect frame = peer->window_->frame();
    const bool resizable = (peer->window_->styleMask() & mac::kResizableWindowMask) != 0;
    // A fixed-size window keeps the model's size whatever the event reports, and the flip below
    // uses that height.
    const mac::Size size =
        resizable ? mac::Size{static_cast<float>(event->width), static_cast<float>(event->height)} : frame.size;
    const mac::Rect onScreen{
        {static_cast<float>(event->x), static_cast<float>(peerScreenHeight(peer->gtkWindow_) - event->y) - size.height},
        size};
    if (!(onScreen == frame)) {
        peer->followingScreen_ = true;
        peer->window_->setFrame(onScreen);
        peer->followingScreen_ = false;
    }
    return FALSE;
}

} // namespace macgtk
