#pragma once
// A program's windows on screen: each window handed to present() gets a GtkWindowPeer (one per window; a
// window presented again is shown again), and the peers of windows the model has ordered out since (a
// wizard window replaced by a new one, a closed licence window) are let go once the current event has been
// handled, as their canvases may still be drawing or dispatching. Main thread only, while GTK is up.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "macgtk/GtkWindowPeer.h"

namespace macgtk {

class GtkWindowShelf {
public:
    GtkWindowShelf() = default;
    ~GtkWindowShelf();
    GtkWindowShelf(const GtkWindowShelf&) = delete;
    GtkWindowShelf& operator=(const GtkWindowShelf&) = delete;

    void present(const std::shared_ptr<mac::Window>& window);
    // The peer of a window on the shelf, else null.
    GtkWindowPeer* peerFor(const mac::Window* window) const;
    // The peer of the window presented last that is still shown, else null.
    GtkWindowPeer* frontPeer() const;
    // Lets go of the peers whose windows are no longer visible.
    void releaseOrderedOut();

private:
    static gboolean releaseLater(gpointer self);

    std::vector<std::unique_ptr<GtkWindowPeer>> peers_;
    guint releaseSource_ = 0;
};

} // namespace macgtk
