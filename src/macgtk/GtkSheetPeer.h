#pragma once
// A sheet on screen: a drawing canvas for the sheet's window, an overlay child of the window beneath centred at
// its top. While it lives, every other child of that overlay (the canvas and the native widgets) is insensitive,
// so GTK hands the window beneath no clicks; their sensitivity comes back when it goes. Clicks, drags and the wheel
// on the sheet go to the sheet's window through the same pointer route as the window's own canvas
// (GtkWindowPeer::routePointerEvent); after each, the owner's `afterEvent` runs (it repaints). The sheet's own
// overlay holds its canvas and its native widgets (text fields, drop-downs: a NativeViewLayer of the sheet's
// window), which stay sensitive and take the keyboard focus with the sheet's first responder; they leave the
// screen with the sheet. The canvas takes the sheet's size whenever the sheet is resized.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "mac/NotificationCenter.h"
#include "mac/appkit/Window.h"
#include "macgtk/NativeViewLayer.h"

namespace macgtk {

class GtkSheetPeer {
public:
    GtkSheetPeer(GtkWidget* overlay, std::shared_ptr<mac::Window> sheet, std::function<void()> afterEvent = {});
    ~GtkSheetPeer();
    GtkSheetPeer(const GtkSheetPeer&) = delete;
    GtkSheetPeer& operator=(const GtkSheetPeer&) = delete;

    // Takes the sheet off the screen (its native widgets too) and gives the window beneath its input back; the
    // peer may go later.
    void detach();
    // Repaints the sheet and brings its native widgets in step soon.
    void setNeedsDisplay();

    const std::shared_ptr<mac::Window>& sheet() const { return sheet_; }
    GtkWidget* canvas() const { return canvas_; }
    // The overlay child of the window beneath that holds the canvas and the sheet's native widgets.
    GtkWidget* overlay() const { return sheetOverlay_; }
    NativeViewLayer& nativeLayer() const { return *nativeLayer_; }
    int frames() const { return frames_; }

private:
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean onPointer(GtkWidget*, GdkEvent* event, gpointer self);

    GtkWidget* overlay_;
    std::shared_ptr<mac::Window> sheet_;
    std::function<void()> afterEvent_;
    GtkWidget* canvas_;
    GtkWidget* sheetOverlay_;
    std::unique_ptr<NativeViewLayer> nativeLayer_;
    // The overlay's other children made insensitive, to be restored.
    std::vector<GtkWidget*> disabled_;
    // Follows the sheet's size while attached.
    mac::ObserverToken resized_ = 0;
    bool attached_ = true;
    int frames_ = 0;
};

} // namespace macgtk
