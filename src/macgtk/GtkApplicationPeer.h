#pragma once
// The application on screen: its main menu as a GTK menu bar in a window of its own (the titles as the shell
// localized them; a click on an item runs its action), hiding and showing every window of the process, the
// About panel, and the modal alerts as GTK message dialogs run in a nested loop until a button is chosen (the
// text and buttons laid out right to left when the alert asks). Install it with
// `mac::Application::shared().setPeer(&peer)` after `gtk_init`; it takes itself off again when it goes.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

#include "mac/appkit/Application.h"

namespace macgtk {

class GtkApplicationPeer : public mac::ApplicationPeer {
public:
    GtkApplicationPeer();
    ~GtkApplicationPeer() override;
    GtkApplicationPeer(const GtkApplicationPeer&) = delete;
    GtkApplicationPeer& operator=(const GtkApplicationPeer&) = delete;

    void mainMenuChanged(const std::shared_ptr<mac::Menu>& menu) override;
    void setHidden(bool hidden) override;
    void showAboutPanel(const std::string& applicationName) override;
    void terminated(int status) override;
    int runModalAlert(const mac::AlertContent& alert) override;

    // The window holding the menu bar, and the bar.
    GtkWidget* menuWindow() const { return menuWindow_; }
    GtkWidget* menuBar() const { return menuBar_; }
    // The alert dialog while one runs (tests press its buttons), else null.
    GtkWidget* alertDialog() const { return alertDialog_; }
    // The status the application ended with, once it has.
    std::optional<int> terminationStatus() const { return terminationStatus_; }

private:
    GtkWidget* menuWindow_ = nullptr;
    GtkWidget* menuBar_ = nullptr;
    GtkWidget* alertDialog_ = nullptr;
    std::shared_ptr<mac::Menu> menu_;
    std::vector<GtkWidget*> hiddenWindows_;
    std::optional<int> terminationStatus_;
};

} // namespace macgtk
