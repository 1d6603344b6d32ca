#pragma once
// A sheet on screen: a drawing canvas for the sheet's window, an overlay child of the window beneath centred at
// its top. While it lives, every other child of that overlay (the canvas and the native widgets) is insensitive,
// so GTK hands the window beneath no clicks; their sensitivity comes back when it goes. Clicks, drags and the wheel
// on the sheet go to the sheet's window through the same pointer route as the window's own canvas
// (GtkWindowPeer::routePointerEvent); after each, the owner's `afterEvent` runs (it repaints).

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "mac/appkit/Window.h"

namespace macgtk {

class GtkSheetPeer {
public:
    GtkSheetPeer(GtkWidget* overlay, std::shared_ptr<mac::Window> sheet, std::function<void()> afterEvent = {});
    ~GtkSheetPeer();
    GtkSheetPeer(const GtkSheetPeer&) = delete;
    GtkSheetPeer& operator=(const GtkSheetPeer&) = delete;

    // Takes the sheet off the screen and gives the window beneath its input back; the peer may go later.
    void detach();

    const std::shared_ptr<mac::Window>& sheet() const { return sheet_; }
    GtkWidget* canvas() const { return canvas_; }
    int frames() const { return frames_; }

private:
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean onPointer(GtkWidget*, GdkEvent* event, gpointer self);

    GtkWidget* overlay_;
    std::shared_ptr<mac::Window> sheet_;
    std::function<void()> afterEvent_;
    GtkWidget* canvas_;
    // The overlay's other children made insensitive, to be restored.
    std::vector<GtkWidget*> disabled_;
    bool attached_ = true;
    int frames_ = 0;
};

} // namespace macgtk
