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

    // The window holding the menu bar, and the bar, brought up to date with the menu first.
    GtkWidget* menuWindow() {
        buildMenuBar();
        return menuWindow_;
    }
    GtkWidget* menuBar() {
        buildMenuBar();
        return menuBar_;
    }
    // The alert dialog while one runs (tests press its buttons), else null.
    GtkWidget* alertDialog() const { return alertDialog_; }
    // The status the application ended with, once it has.
    std::optional<int> terminationStatus() const { return terminationStatus_; }

private:
    // Builds the bar from the menu when it changed since the bar was last built.
    void buildMenuBar();
    void rebuildMenuBar();
    static gboolean buildWhenIdle(gpointer self);

    GtkWidget* menuWindow_ = nullptr;
    GtkWidget* menuBar_ = nullptr;
    GtkWidget* alertDialog_ = nullptr;
    std::shared_ptr<mac::Menu> menu_;
    // The menu the bar was built from, kept alive for its items.
    std::shared_ptr<mac::Menu> shownMenu_;
    // The idle source that builds a changed menu's bar, or 0.
    guint buildSource_ = 0;
    std::vector<GtkWidget*> hiddenWindows_;
    std::optional<int> terminationStatus_;
};

} // namespace macgtk
