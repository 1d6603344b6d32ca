#pragma once
// A pop-up button's widget: a GtkComboBoxText. The user's choice goes to the model (userSelectedItemAtIndex,
// which sends the action once); the model's own changes of items and selection are shown without reporting
// them back, so a programmatic selection never sends the action. The wheel does not step through the items (as
// the platform's pop-up buttons do not): it goes on to the window, which scrolls the document around the button.

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "mac/appkit/PopUpButton.h"
#include "macgtk/NativeViewLayer.h"

namespace macgtk {

class GtkPopUpButtonPeer : public NativePeer {
public:
    explicit GtkPopUpButtonPeer(std::shared_ptr<mac::PopUpButton> popUp);
    ~GtkPopUpButtonPeer() override;

    GtkWidget* widget() const override { return combo_; }
    void update() override;
    void takeFocus() override { gtk_widget_grab_focus(combo_); }

private:
    static void onChanged(GtkComboBox*, gpointer self);
    static gboolean onScroll(GtkWidget* combo, GdkEvent*, gpointer);

    std::weak_ptr<mac::PopUpButton> popUp_;
    GtkWidget* combo_;
    std::vector<std::string> shown_;
    bool updating_ = false;
};

} // namespace macgtk
