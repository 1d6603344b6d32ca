#include "macgtk/GtkSheetPeer.h"

#include "macgtk/CairoGraphicsContext.h"

namespace macgtk {

GtkSheetPeer::GtkSheetPeer(GtkWidget* overlay, std::shared_ptr<mac::Window> sheet)
    : overlay_(GTK_WIDGET(g_object_ref(overlay))), sheet_(std::move(sheet)), canvas_(gtk_drawing_area_new()) {
    g_object_ref_sink(canvas_);
    const mac::Size size = sheet_->frame().size;
    gtk_widget_set_size_request(canvas_, static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_widget_set_halign(canvas_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(canvas_, GTK_ALIGN_START);
    // The sheet takes the clicks that land on it.
    gtk_widget_add_events(canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(canvas_, "draw", G_CALLBACK(onDraw), this);
    GList* children = gtk_container_get_children(GTK_CONTAINER(overlay_));
    for (GList* child = children; child; child = child->next) {
        auto* widget = GTK_WIDGET(child->data);
        if (gtk_widget_get_sensitive(widget)) {
            gtk_widget_set_sensitive(widget, FALSE);
            disabled_.push_back(GTK_WIDGET(g_object_ref(widget)));
        }
    }
    g_list_free(children);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), canvas_);
    gtk_widget_show(canvas_);
}

GtkSheetPeer::~GtkSheetPeer() {
    detach();
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_object_unref(canvas_);
    g_object_unref(overlay_);
}

void GtkSheetPeer::detach() {
    if (!attached_)
        return;
    attached_ = false;
    gtk_widget_hide(canvas_);
    if (gtk_widget_get_parent(canvas_) == overlay_)
        gtk_container_remove(GTK_CONTAINER(overlay_), canvas_);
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

} // namespace macgtk
