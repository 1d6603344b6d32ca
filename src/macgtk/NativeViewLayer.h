#pragma once
// The window's native-widget layer: a GtkFixed above the drawing canvas (an overlay child that lets clicks
// through where it has no widget) holding one GTK widget for every view of the window that has a native peer
// (text fields, pop-up buttons, web views). The layer follows the view tree: a view that joins the window gets its
// widget, one that leaves loses it; widgets sit at their views' places in window coordinates and are hidden with their
// views' ancestors; the GTK keyboard focus follows the window's first responder.
//
// It syncs when the window reports a change (Window::setChangeObserver: views added, removed, hidden or shown,
// a clip view scrolled, the first responder changed), soon after, before further input is handled; sync() does
// it at once. The same layer serves a window and an attached sheet (its overlay is the sheet's own, over the
// sheet's canvas). A layer made insensitive (the window beneath a sheet) leaves the keyboard focus alone.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "mac/appkit/Window.h"

namespace macgtk {

// One view's widget.
class NativePeer {
public:
    virtual ~NativePeer() = default;
    virtual GtkWidget* widget() const = 0;
    // Shows the model's state (text, selection, items, enabled, alignment, direction).
    virtual void update() = 0;
    // Gives the widget the keyboard focus without letting GTK's focus handling change the model.
    virtual void takeFocus() = 0;
    // While it has the focus, the widget takes the keys the window otherwise dispatches itself (Return, Enter,
    // Escape), all but Tab and back-tab.
    virtual bool takesWindowKeys() const { return false; }
};

class NativeViewLayer {
public:
    // The overlay holds the canvas drawing `window` and must already be inside its GtkWindow: a widget the user
    // focuses (a click) makes its view the window's first responder.
    NativeViewLayer(std::shared_ptr<mac::Window> window, GtkOverlay* overlay, GtkWidget* canvas);
    ~NativeViewLayer();
    NativeViewLayer(const NativeViewLayer&) = delete;
    NativeViewLayer& operator=(const NativeViewLayer&) = delete;

    GtkWidget* fixed() const { return fixed_; }
    // Paints a part of the canvas (in its coordinates, rows growing downwards) at once, outside GTK's frame
    // clock; false when it cannot, and the part waits for GTK's next frame.
    using Painter = std::function<bool(const GdkRectangle& area)>;
    // A part drawn again that no shown widget overlaps goes to the painter first.
    void setPainter(Painter painter) { painter_ = std::move(painter); }
    // Stops following the window (its changes, the GTK focus, its models' updates); the widgets stay until the
    // layer goes. A window shown again (a sheet begun anew) gets a new layer, which this one leaves alone.
    void detach();
    void sync();
    void scheduleSync();
    // The widget showing a view; null when it has none (yet).
    GtkWidget* widgetFor(const mac::View& view) const;
    // The peer showing a view; null when it has none (yet).
    NativePeer* peerFor(const mac::View& view) const;
    // A native widget has the GTK keyboard focus: keys other than the window's own go to it.
    bool hasFocus() const;
    // The focused widget takes the window's own keys too (all but Tab and back-tab).
    bool focusTakesWindowKeys() const;

private:
    // Where a widget was last put, in the canvas's pixels: GTK lays the window out again on every move.
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;
        bool shown = false;
        bool operator==(const Placement&) const = default;
    };
    struct Entry {
        std::weak_ptr<mac::View> view;
        std::unique_ptr<NativePeer> peer;
        std::optional<Placement> placed;
    };
    static gboolean onIdle(gpointer self);
    // The sync's source: ready while a sync is scheduled.
    struct SyncSource {
        GSource source;
        NativeViewLayer* layer;
    };
    static gboolean prepareSync(GSource* source, gint* timeout);
    static gboolean checkSync(GSource* source);
    static gboolean dispatchSync(GSource* source, GSourceFunc callback, gpointer self);
    static void onSetFocus(GtkWindow*, GtkWidget* focus, gpointer self);
    // The widgets of views that joined the window, none for views that left it.
    void collectPeers();
    void place(const mac::View& view, Entry& entry);
    // The focus, the models' state and the canvas's drawing after the widgets are placed.
    void finishSync();
    // Whether a shown widget overlaps the canvas's area.
    bool widgetOverlaps(const GdkRectangle& area) const;
    // The GTK focus to the first responder's widget, or back to the canvas from a widget whose view lost it.
    void followResponder();

    std::shared_ptr<mac::Window> window_;
    GtkWidget* fixed_;
    GtkWidget* canvas_;
    GtkWidget* toplevel_;
    std::map<const mac::View*, Entry> peers_;
    // The views found to need no widget (a view's kind never changes): a sync asks only views it has not seen.
    std::map<const mac::View*, std::weak_ptr<mac::View>> plainViews_;
    // The sync's source, made once and ready while a sync is scheduled (above the priority of input events: a key
    // typed after a change finds the widgets in step).
    GSource* syncSource_ = nullptr;
    bool scheduled_ = false;
    // Runs a sync scheduled by the main loop's work at the end of its dispatch (addDispatchEndHook).
    std::uint64_t dispatchEndHook_ = 0;
    bool focusing_ = false; // the layer itself is moving the GTK focus
    bool detached_ = false;
    bool collected_ = false; // the window's views have been looked at once
    Painter painter_;
};

} // namespace macgtk
