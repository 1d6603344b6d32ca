#pragma once
// A program's hold on the screen: when DISPLAY names an X display GTK can open, the GTK backend, the
// application's peer (menu bar, alerts) and a GLib driver of the main loop are installed for as long as the
// session lives; without a display nothing changes and the program stays headless. Main thread only.

#include <memory>

namespace macgtk {

class GLibLoopDriver;
class GtkApplicationPeer;

class GtkDisplaySession {
public:
    GtkDisplaySession();
    ~GtkDisplaySession();
    GtkDisplaySession(const GtkDisplaySession&) = delete;
    GtkDisplaySession& operator=(const GtkDisplaySession&) = delete;

    bool attached() const { return peer_ != nullptr; }
    // The application's peer while attached, else null.
    GtkApplicationPeer* applicationPeer() const { return peer_.get(); }

private:
    std::unique_ptr<GtkApplicationPeer> peer_;
    std::unique_ptr<GLibLoopDriver> driver_;
};

} // namespace macgtk
