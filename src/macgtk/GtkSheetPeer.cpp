#include "macgtk/GtkSheetPeer.h"

#include "mac/NotificationCenter.h"
#include "macgtk/CairoGraphicsContext.h"
#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

GtkSheetPeer::GtkSheetPeer(GtkWidget* overlay, std::shared_ptr<mac::Window> sheet, std::function<void()> afterEvent)
    : overlay_(GTK_WIDGET(g_object_ref(overlay))), sheet_(std::move(sheet)), afterEvent_(std::move(afterEvent)),
      canvas_(gtk_drawing_area_new()), sheetOverlay_(gtk_overlay_new()) {
    g_object_ref_sink(canvas_);
    g_object_ref_sink(sheetOverlay_);
    const mac::Size size = sheet_->frame().size;
    gtk_widget_set_size_request(canvas_, static_cast<int>(size.width), static_cast<int>(size.height));
    // The canvas takes the focus back from a native widget whose view is no longer the first responder.
    gtk_widget_set_can_focus(canvas_, TRUE);
    gtk_container_add(GTK_CONTAINER(sheetOverlay_), canvas_);
    gtk_widget_set_halign(sheetOverlay_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(sheetOverlay_, GTK_ALIGN_START);
    // The sheet takes the clicks, drags and wheel turns that land on it; none reaches the window beneath. The
    // route runs after any handler of the program's own on the canvas, which may take an event first.
    gtk_widget_add_events(canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                       GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(canvas_, "draw", G_CALLBACK(onDraw), this);
    for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"})
        g_signal_connect_after(canvas_, signal, G_CALLBACK(onPointer), this);
    GList* children = gtk_container_get_children(GTK_CONTAINER(overlay_));
    for (GList* child = children; child; child = child->next) {
        auto* widget = GTK_WIDGET(child->data);
        if (gtk_widget_get_sensitive(widget)) {
            gtk_widget_set_sensitive(widget, FALSE);
            disabled_.push_back(GTK_WIDGET(g_object_ref(widget)));
        }
    }
    g_list_free(children);
    // The canvas keeps the sheet's size: a sheet laid out again after it was shown (its details loaded) grows or
    // shrinks on the screen too, its drawing never moved within a canvas of another height.
    resized_ = mac::NotificationCenter::defaultCenter().addObserver(
        mac::kWindowDidResizeNotification, [this](const mac::Notification& notification) {
            const auto* const* resized = std::any_cast<const mac::Window*>(&notification.object);
            if (resized && *resized == sheet_.get()) {
                const mac::Size now = sheet_->frame().size;
                gtk_widget_set_size_request(canvas_, static_cast<int>(now.width), static_cast<int>(now.height));
            }
        });
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), sheetOverlay_);
    nativeLayer_ = std::make_unique<NativeViewLayer>(sheet_, GTK_OVERLAY(sheetOverlay_), canvas_);
    gtk_widget_show_all(sheetOverlay_);
    nativeLayer_->scheduleSync();
}

GtkSheetPeer::~GtkSheetPeer() {
    detach();
    g_signal_handlers_disconnect_by_data(canvas_, this);
    nativeLayer_.reset();
    g_object_unref(sheetOverlay_);
    g_object_unref(canvas_);
    g_object_unref(overlay_);
}

void GtkSheetPeer::setNeedsDisplay() {
    gtk_widget_queue_draw(canvas_);
    nativeLayer_->scheduleSync();
}

void GtkSheetPeer::detach() {
    if (!attached_)
        return;
    attached_ = false;
    mac::NotificationCenter::defaultCenter().removeObserver(resized_);
    resized_ = 0;
    // The layer lets go of the sheet's window first: it may be shown again, with a layer of its own.
    nativeLayer_->detach();
    gtk_widget_hide(sheetOverlay_);
    if (gtk_widget_get_parent(sheetOverlay_) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), sheetOverlay_);
    for (GtkWidget* widget : disabled_) {
        gtk_widget_set_sensitive(widget, TRUE);
        g_object_unref(widget);
    }
    disabled_.clear();
}

gboolean GtkSheetPeer::onDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* peer = static_cast<GtkSheetPeer*>(self);
    CairoGraphicsContext context(cr, gtk_widget_get_allocated_height(widget));
    mac::ScopedGraphicsContext current(context);
    peer->sheet_->display();
    ++peer->frames_;
    return TRUE;
}

gboolean GtkSheetPeer::onPointer(GtkWidget*, GdkEvent* event, gpointer self) {
    auto* peer = static_cast<GtkSheetPeer*>(self);
    // The sheet may end inside its own event and its peer be released before the event returns (a modal wait
    // in the handler runs the loop): only these copies are used afterwards.
    const std::shared_ptr<mac::Window> sheet = peer->sheet_;
    const std::function<void()> afterEvent = peer->afterEvent_;
    if (!GtkWindowPeer::routePointerEvent(*sheet, peer->canvas_, *event))
        return FALSE;
    if (afterEvent)
        afterEvent();
    return TRUE;
}

} // namespace macgtk
