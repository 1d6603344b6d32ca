/*
 * Keeps a combo box and a pop-up button model in step. Model changes arrive through update, which
 * raises a flag while it touches the widget; a change signalled without that flag is the user's
 * and goes to the model. The model is held weakly, so both directions do nothing once it is gone.
 */
#include "macgtk/GtkPopUpButtonPeer.h"

namespace macgtk {

GtkPopUpButtonPeer::GtkPopUpButtonPeer(std::shared_ptr<mac::PopUpButton> popUp)
    : popUp_(popUp), combo_(gtk_combo_box_text_new()) {
    g_object_ref_sink(combo_);
    gtk_widget_set_no_show_all(combo_, TRUE);
    g_signal_connect(combo_, "changed", G_CALLBACK(onChanged), this);
    g_signal_connect(combo_, "scroll-event", G_CALLBACK(onScroll), this);
    update();
}

GtkPopUpButtonPeer::~GtkPopUpButtonPeer() {
    g_signal_handlers_disconnect_by_data(combo_, this);
    gtk_widget_destroy(combo_);
    g_object_unref(combo_);
}

void GtkPopUpButtonPeer::update() {
    const std::shared_ptr<mac::PopUpButton> popUp = popUp_.lock();
    if (!popUp)
        return;
    // GTK emits "changed" from within the calls below, so the flag must be up before the first and
    // come down after the last.
    updating_ = true;
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(combo_);
    if (shown_ != popUp->itemTitles()) {
        gtk_combo_box_text_remove_all(combo);
        for (const std::string& title : popUp->itemTitles())
            gtk_combo_box_text_append_text(combo, title.c_str());
        shown_ = popUp->itemTitles();
    }
    // Compared after the refill, since removing the items also clears the active one. An index of
    // -1 means no selection on both sides.
    if (gtk_combo_box_get_active(GTK_COMBO_BOX(combo_)) != popUp->indexOfSelectedItem())
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo_), popUp->indexOfSelectedItem());
    gtk_widget_set_sensitive(combo_, popUp->isEnabled());
    updating_ = false;
}

void GtkPopUpButtonPeer::onChanged(GtkComboBox* combo, gpointer self) {
    auto* peer = static_cast<GtkPopUpButtonPeer*>(self);
    const std::shared_ptr<mac::PopUpButton> popUp = peer->popUp_.lock();
    if (peer->updating_ || !popUp)
        return;
    const int chosen = gtk_combo_box_get_active(combo);
    if (chosen >= 0)
        popUp->userSelectedItemAtIndex(chosen);
}

gboolean GtkPopUpButtonPeer::onScroll(GtkWidget* combo, GdkEvent*, gpointer) {
    // Runs before the combo box's own handler, which is skipped; unhandled, the event goes on to the parents.
    g_signal_stop_emission_by_name(combo, "scroll-event");
    return FALSE;
}

} // namespace macgtk
