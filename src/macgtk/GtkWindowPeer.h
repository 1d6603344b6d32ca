#pragma once
// The on-screen peer of an appkit window: a GtkWindow holding an overlay with one drawing canvas. The canvas's
// draw handler displays the window's model (Window::display) through a cairo context; clicks, drags and the
// wheel over it become the toolkit's mouse and scroll-wheel events, key presses its key events, all through the
// window's own dispatch (keys go to the attached sheet while there is one); the close button asks the window's
// delegate. A sheet begun on the model shows as a GtkSheetPeer.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mac/NotificationCenter.h"
#include "mac/appkit/Window.h"
#include "macgtk/GtkSheetPeer.h"
#include "macgtk/NativeViewLayer.h"

namespace macgtk {

class GtkWindowPeer {
public:
    explicit GtkWindowPeer(std::shared_ptr<mac::Window> window);
    ~GtkWindowPeer();
    GtkWindowPeer(const GtkWindowPeer&) = delete;
    GtkWindowPeer& operator=(const GtkWindowPeer&) = delete;

    // Shows the window and gives it the keyboard.
    void show();
    // Asks for the canvas to be painted again.
    void setNeedsDisplay();
    // How many times the canvas has been painted.
    int frames() const { return frames_; }
    const std::shared_ptr<mac::Window>& window() const { return window_; }
    GtkWidget* gtkWindow() const { return gtkWindow_; }
    GtkWidget* canvas() const { return canvas_; }
    // The overlay above the canvas, for native widgets.
    GtkWidget* overlay() const { return overlay_; }
    // The native widgets of the window's text fields and pop-up buttons.
    NativeViewLayer& nativeLayer() const { return *nativeLayer_; }
    // The attached sheet's peer (made when the model begins a sheet); null when none is attached. An ended
    // sheet's peer is released once the current event has been handled.
    GtkSheetPeer* sheet() const { return sheet_.get(); }

    // A GDK key press as the toolkit's key-down event (Return, keypad Enter, Tab and Shift-Tab with their
    // platform characters, the arrows and the other function keys as the platform's function-key characters);
    // Shift and Control become the Shift and Command flags. isARepeat marks a press of a key that is held already.
    static mac::Event keyEventFromGdk(const GdkEventKey& key, int windowNumber, bool isARepeat = false);
    // A GDK scroll as the toolkit's wheel deltas in lines (positive: towards the document's top and left edge);
    // GDK's smooth deltas count wheel notches too. False for a scroll that carries no movement.
    static bool scrollDeltas(const GdkEventScroll& scroll, float& deltaX, float& deltaY);
    // The pointer route of a canvas drawing `window` (the window's own, a sheet's): a first-button press or
    // release, a drag or a scroll becomes the toolkit's mouse or scroll-wheel event at its place in the window's
    // content (y flipped) and goes to Window::sendEvent. False for an event the route does not carry.
    static bool routePointerEvent(mac::Window& window, GtkWidget* canvas, const GdkEvent& event);
    // The X cursor shape shown for a toolkit cursor.
    static GdkCursorType cursorTypeFor(mac::Cursor cursor);
    // The tool tip the canvas shows now (the view under the pointer's, or an ancestor's); empty for none.
    const std::string& shownToolTip() const { return shownToolTip_; }

private:
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
    // Displays the model on cr, the canvas's top-left corner at its origin.
    void paintCanvas(cairo_t* cr);
    // Paints a part of the canvas at once (the native layer's painter); false when GTK must paint it.
    bool paintNow(const GdkRectangle& area);
    // When paintNow last painted (GLib's monotonic time, microseconds).
    gint64 lastPaintNowUs_ = 0;
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* key, gpointer self);
    static gboolean onKeyRelease(GtkWidget*, GdkEventKey* key, gpointer self);
    static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
    // The hardware keys pressed and not yet let go: a further press of one is the key's auto-repeat.
    std::vector<guint16> heldKeys_;
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean onMouse(GtkWidget*, GdkEvent* event, gpointer self);
    // While a native widget has the focus, only the keys the window dispatches itself (Return, Enter, Tab,
    // back-tab, Escape) bypass it; a widget that takes those too (a web page) lets only Tab and back-tab by.
    static bool isWindowKey(guint keyval);
    static bool isTabKey(guint keyval);
    // A pointer event's place in the content drawn by `canvas` (unflipped), wherever in its toplevel it was
    // delivered.
    static mac::Point canvasLocation(GtkWidget* canvas, const GdkEvent& event);

    std::shared_ptr<mac::Window> window_;
    GtkWidget* gtkWindow_;
    GtkWidget* overlay_;
    GtkWidget* canvas_;
    std::unique_ptr<NativeViewLayer> nativeLayer_;
    int frames_ = 0;
    // After each pointer event: the window's cursor on the canvas and the tool tip under the pointer.
    void showPointerFeedback();
    // The window's place on the screen follows the model's frame (its y counted up from the screen's bottom), and
    // a move on the screen (or a resize of a resizable window) reaches the model (GtkWindowPeerFrame.cpp).
    void applyModelFrame();
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    std::vector<mac::ObserverToken> frameObservers_;
    bool followingScreen_ = false;
    std::optional<mac::Cursor> shownCursor_;
    std::string shownToolTip_;
    void sheetChanged(const std::shared_ptr<mac::Window>& sheet, bool attached);
    static gboolean releaseEndedSheets(gpointer self);
    std::unique_ptr<GtkSheetPeer> sheet_;
    std::vector<std::unique_ptr<GtkSheetPeer>> endedSheets_;
    guint releaseSource_ = 0;
};

} // namespace macgtk
