/*
 * Shows a text field model in a GTK entry and reports the user's typing and selecting back to it.
 * Model state flows to the entry in update; the entry's signals flow back through onChanged and
 * onSelectionMoved. One flag, raised while the peer itself changes the entry or gives it the
 * focus, keeps those changes from returning to the model as the user's. The model is held weakly,
 * and the peer does nothing once it is gone.
 */
#include "macgtk/GtkTextFieldPeer.h"

#include <string>

#include "macgtk/PangoText.h"

namespace macgtk {

GtkTextFieldPeer::GtkTextFieldPeer(std::shared_ptr<mac::TextField> field) : field_(field), entry_(gtk_entry_new()) {
    g_object_ref_sink(entry_);
    // Showing a parent with gtk_widget_show_all leaves the entry hidden until it is shown by name.
    gtk_widget_set_no_show_all(entry_, TRUE);
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), TRUE);
    // Keeps the entry's requested width small, so that it can be placed in a field narrower than
    // GTK's default entry.
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 1);
    g_signal_connect(entry_, "changed", G_CALLBACK(onChanged), this);
    // Caret and selection bound are separate properties; listening to both catches a selection
    // changed from either end.
    g_signal_connect(entry_, "notify::cursor-position", G_CALLBACK(onSelectionMoved), this);
    g_signal_connect(entry_, "notify::selection-bound", G_CALLBACK(onSelectionMoved), this);
    update();
}

GtkTextFieldPeer::~GtkTextFieldPeer() {
    // Comes before the destruction, so that no signal emitted while the entry is torn down reaches
    // a peer already going.
    g_signal_handlers_disconnect_by_data(entry_, this);
    gtk_widget_destroy(entry_);
    g_object_unref(entry_);
}

float GtkTextFieldPeer::xalign(mac::TextAlignment alignment, mac::WritingDirection direction) {
    const bool rightToLeft = direction == mac::WritingDirection::RightToLeft;
    switch (alignment) {
    case mac::TextAlignment::Left:
        return 0.0f;
    case mac::TextAlignment::Right:
        return 1.0f;
    case mac::TextAlignment::Center:
        return 0.5f;
    case mac::TextAlignment::Justified:
    case mac::TextAlignment::Natural:
        break;
    }
    // An explicit alignment has returned above whatever the direction; Natural and Justified come
    // here and give 1 for right to left, 0 otherwise.
    return rightToLeft ? 1.0f : 0.0f;
}

// Positions count characters, not bytes. Characters 2 to 5 selected give location 2 and length 3;
// with nothing selected, a caret at 4 gives location 4 and length 0.
mac::TextRange GtkTextFieldPeer::entrySelection() const {
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry_), &start, &end))
        start = end = gtk_editable_get_position(GTK_EDITABLE(entry_));
    return mac::TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

void GtkTextFieldPeer::update() {
    const std::shared_ptr<mac::TextField> field = field_.lock();
    if (!field)
        return;
    updating_ = true;
    GtkEntry* entry = GTK_ENTRY(entry_);
    gtk_entry_set_visibility(entry, !field->isSecure());
    // Text typed by the user is already in the entry and is not written back. New text goes in
    // before the selection is set further down, whose positions refer to it.
    if (field->stringValue() != gtk_entry_get_text(entry))
        gtk_entry_set_text(entry, field->stringValue().c_str());
    gtk_editable_set_editable(GTK_EDITABLE(entry_), field->isEditable());
    gtk_widget_set_sensitive(entry_, field->isEnabled());
    gtk_widget_set_can_focus(entry_, field->acceptsFirstResponder());
    const mac::WritingDirection direction = field->baseWritingDirection();
    gtk_widget_set_direction(entry_, direction == mac::WritingDirection::RightToLeft   ? GTK_TEXT_DIR_RTL
                                     : direction == mac::WritingDirection::LeftToRight ? GTK_TEXT_DIR_LTR
                                                                                       : GTK_TEXT_DIR_NONE);
    gtk_entry_set_alignment(entry, xalign(field->alignment(), direction));
    // The text in the field's own font, as the toolkit measures and draws every text (not the theme's font).
    if (shownFont_ != field->font()) {
        shownFont_ = field->font();
        PangoAttrList* attributes = pango_attr_list_new();
        // The list takes over the attribute, and the entry keeps its own reference to the list, so
        // releasing ours below is enough.
        pango_attr_list_insert(attributes, pangoFontAttribute(*shownFont_));
        gtk_entry_set_attributes(entry, attributes);
        pango_attr_list_unref(attributes);
    }
    if (field->isEditing() && entrySelection() != field->selectedRange()) {
        const mac::TextRange selection = field->selectedRange();
        // The caret goes to the first bound, the selection's other end to the second.
        gtk_editable_select_region(GTK_EDITABLE(entry_), static_cast<gint>(selection.location + selection.length),
                                   static_cast<gint>(selection.location));
    } else if (!field->isEditing()) {
        // A field without the focus shows no selection (GTK keeps an entry's selection drawn after it lost the
        // focus, as it selected the whole text when the focus came).
        gint start = 0, end = 0;
        if (gtk_editable_get_selection_bounds(GTK_EDITABLE(entry_), &start, &end))
            gtk_editable_select_region(GTK_EDITABLE(entry_), end, end);
    }
    updating_ = false;
}

void GtkTextFieldPeer::takeFocus() {
    // GTK may select the whole text as an entry gains the focus; the flag keeps that from
    // overwriting the model's selection.
    updating_ = true;
    gtk_widget_grab_focus(entry_);
    updating_ = false;
}

void GtkTextFieldPeer::onChanged(GtkEditable*, gpointer self) {
    auto* peer = static_cast<GtkTextFieldPeer*>(self);
    const std::shared_ptr<mac::TextField> field = peer->field_.lock();
    if (peer->updating_ || !field)
        return;
    // The caret moves after the change is reported; its own notification brings it.
    field->userDidEditText(gtk_entry_get_text(GTK_ENTRY(peer->entry_)), peer->entrySelection());
}

void GtkTextFieldPeer::onSelectionMoved(GObject*, GParamSpec*, gpointer self) {
    auto* peer = static_cast<GtkTextFieldPeer*>(self);
    const std::shared_ptr<mac::TextField> field = peer->field_.lock();
    // Caret moves count as the user's only while the field is being edited.
    if (peer->updating_ || !field || !field->isEditing())
        return;
    field->userDidSelect(peer->entrySelection());
}

} // namespace macgtk
