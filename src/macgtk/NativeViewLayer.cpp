#include "macgtk/NativeViewLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkPopUpButtonPeer.h"
#include "macgtk/GtkTextFieldPeer.h"
#include "macgtk/GtkWebViewPeer.h"

namespace macgtk {

namespace {

std::unique_ptr<NativePeer> makePeer(const std::shared_ptr<mac::View>& view) {
    if (auto field = std::dynamic_pointer_cast<mac::TextField>(view))
        return std::make_unique<GtkTextFieldPeer>(field);
    if (auto popUp = std::dynamic_pointer_cast<mac::PopUpButton>(view))
        return std::make_unique<GtkPopUpButtonPeer>(popUp);
    if (auto webView = std::dynamic_pointer_cast<mac::WebView>(view))
        return std::make_unique<GtkWebViewPeer>(webView);
    return nullptr;
}

// Whether a shown opaque view of this subtree overlaps the rect (window coordinates).
bool opaqueOver(const mac::View& view, const mac::Rect& rect) {
    if (view.isHidden() || view.frameInWindow().intersection(rect).isEmpty())
        return false;
    if (view.isOpaque())
        return true;
    for (const std::shared_ptr<mac::View>& subview : view.subviews())
        if (opaqueOver(*subview, rect))
            return true;
    return false;
}

// Whether the window draws something opaque over part of the view (a view after it, above it: the grey layer over a
// page beneath a sheet). Its widget would show above that drawing, so it is not shown.
bool coveredInWindow(const mac::View& view) {
    const mac::Rect rect = view.frameInWindow();
    const mac::View* below = &view;
    for (std::shared_ptr<mac::View> parent = view.superview(); parent;
         below = parent.get(), parent = parent->superview()) {
        const std::vector<std::shared_ptr<mac::View>>& siblings = parent->subviews();
        auto later =
            std::find_if(siblings.begin(), siblings.end(), [below](const auto& s) { return s.get() == below; });
        if (later == siblings.end())
            continue;
        for (++later; later != siblings.end(); ++later)
            if (opaqueOver(**later, rect))
                return true;
    }
    return false;
}

void collect(const std::shared_ptr<mac::View>& view, std::vector<std::shared_ptr<mac::View>>& views) {
    views.push_back(view);
    for (const std::shared_ptr<mac::View>& subview : view->subviews())
        collect(subview, views);
}

} // namespace

NativeViewLayer::NativeViewLayer(std::shared_ptr<mac::Window> window, GtkOverlay* overlay, GtkWidget* canvas)
    : window_(std::move(window)), fixed_(gtk_fixed_new()), canvas_(canvas),
      toplevel_(gtk_widget_get_toplevel(GTK_WIDGET(overlay))) {
    gtk_overlay_add_overlay(overlay, fixed_);
    g_signal_connect(toplevel_, "set-focus", G_CALLBACK(onSetFocus), this);
    gtk_overlay_set_overlay_pass_through(overlay, fixed_, TRUE);
    static GSourceFuncs funcs = {prepareSync, checkSync, dispatchSync, nullptr, nullptr, nullptr};
    syncSource_ = g_source_new(&funcs, sizeof(SyncSource));
    reinterpret_cast<SyncSource*>(syncSource_)->layer = this;
    g_source_set_priority(syncSource_, G_PRIORITY_HIGH);
    g_source_set_callback(syncSource_, onIdle, this, nullptr);
    g_source_attach(syncSource_, nullptr);
    window_->setChangeObserver([this] { scheduleSync(); });
    // A change made by the loop's work is synced before its dispatch returns, rather than in GLib's next
    // iteration; the source stays for changes made elsewhere (GTK's own events).
    dispatchEndHook_ = addDispatchEndHook([this] {
        if (scheduled_ && !detached_)
            onIdle(this);
    });
    // Views already in the window when it goes on screen (a page laid out before its window was shown) get their
    // widgets too, without waiting for a change.
    scheduleSync();
}

NativeViewLayer::~NativeViewLayer() {
    detach();
}

void NativeViewLayer::detach() {
    if (detached_)
        return;
    detached_ = true;
    window_->setChangeObserver(nullptr);
    removeDispatchEndHook(dispatchEndHook_);
    dispatchEndHook_ = 0;
    g_signal_handlers_disconnect_by_data(toplevel_, this);
    g_source_destroy(syncSource_);
    g_source_unref(syncSource_);
    syncSource_ = nullptr;
    scheduled_ = false;
    for (auto& [view, entry] : peers_) {
        if (auto control = std::dynamic_pointer_cast<mac::Control>(entry.view.lock()))
            control->setPeerUpdate(nullptr);
    }
}

void NativeViewLayer::scheduleSync() {
    if (scheduled_ || detached_)
        return;
    // Changes are made on the main thread, between GLib's waits: the source's next prepare finds the flag, and
    // nothing needs waking (a ready time would write to the context's wake-up descriptor at every change).
    scheduled_ = true;
}

gboolean NativeViewLayer::prepareSync(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<SyncSource*>(source)->layer->scheduled_;
}

gboolean NativeViewLayer::checkSync(GSource* source) {
    return reinterpret_cast<SyncSource*>(source)->layer->scheduled_;
}

gboolean NativeViewLayer::dispatchSync(GSource*, GSourceFunc callback, gpointer self) {
    return callback(self);
}

gboolean NativeViewLayer::onIdle(gpointer self) {
    auto* layer = static_cast<NativeViewLayer*>(self);
    layer->scheduled_ = false;
    layer->sync();
    return G_SOURCE_CONTINUE;
}

void NativeViewLayer::onSetFocus(GtkWindow*, GtkWidget* focus, gpointer self) {
    auto* layer = static_cast<NativeViewLayer*>(self);
    if (layer->focusing_ || !focus)
        return;
    for (auto& [view, entry] : layer->peers_) {
        GtkWidget* widget = entry.peer->widget();
        if (focus != widget && !gtk_widget_is_ancestor(focus, widget))
            continue;
        const std::shared_ptr<mac::View> held = entry.view.lock();
        if (held && layer->window_->firstResponder() != held)
            layer->window_->makeFirstResponder(held);
        return;
    }
}

NativePeer* NativeViewLayer::peerFor(const mac::View& view) const {
    const auto found = peers_.find(&view);
    return found == peers_.end() ? nullptr : found->second.peer.get();
}

GtkWidget* NativeViewLayer::widgetFor(const mac::View& view) const {
    NativePeer* peer = peerFor(view);
    return peer ? peer->widget() : nullptr;
}

bool NativeViewLayer::hasFocus() const {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel_));
    return focus && gtk_widget_is_ancestor(focus, fixed_);
}

bool NativeViewLayer::focusTakesWindowKeys() const {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel_));
    if (!focus)
        return false;
    for (const auto& [view, entry] : peers_) {
        GtkWidget* widget = entry.peer->widget();
        if (focus == widget || gtk_widget_is_ancestor(focus, widget))
            return entry.peer->takesWindowKeys();
    }
    return false;
}

void NativeViewLayer::place(const mac::View& view, Entry& entry) {
    // GTK rows grow downwards from the top; the window's content is unflipped.
    const mac::Rect frame = view.frameInWindow();
    const float height = window_->frame().size.height;
    const Placement placement{static_cast<int>(frame.minX()), static_cast<int>(height - frame.maxY()),
                              static_cast<int>(frame.size.width), static_cast<int>(frame.size.height),
                              !view.isHiddenOrHasHiddenAncestor() && !view.visibleRect().isEmpty() &&
                                  !coveredInWindow(view)};
    if (entry.placed == placement)
        return;
    entry.placed = placement;
    GtkWidget* widget = entry.peer->widget();
    gtk_fixed_move(GTK_FIXED(fixed_), widget, placement.x, placement.y);
    gtk_widget_set_size_request(widget, placement.width, placement.height);
    gtk_widget_set_visible(widget, placement.shown);
}

void NativeViewLayer::sync() {
    if (detached_)
        return;
    // Only a change to the whole content can bring or take widgets (views join and leave the tree only so);
    // a view drawn again or moved (every progress tick) leaves the set of peers as it is.
    if (!collected_ || window_->changedAsAWhole()) {
        collectPeers();
        collected_ = true;
    }
    for (auto& [view, entry] : peers_)
        place(*view, entry);
    finishSync();
}

void NativeViewLayer::collectPeers() {
    std::vector<std::shared_ptr<mac::View>> views;
    if (const std::shared_ptr<mac::View> content = window_->contentView())
        collect(content, views);

    std::map<const mac::View*, Entry> kept;
    for (const std::shared_ptr<mac::View>& view : views) {
        auto found = peers_.find(view.get());
        if (found != peers_.end() && found->second.view.lock() == view) {
            kept.emplace(view.get(), std::move(found->second));
            peers_.erase(found);
            continue;
        }
        if (const auto known = plainViews_.find(view.get()); known != plainViews_.end() && known->second.lock() == view)
            continue;
        std::unique_ptr<NativePeer> peer = makePeer(view);
        if (!peer) {
            plainViews_.insert_or_assign(view.get(), view);
            continue;
        }
        // Only place() shows or hides a widget (a window shown with all its children would show hidden ones).
        gtk_widget_set_no_show_all(peer->widget(), TRUE);
        gtk_fixed_put(GTK_FIXED(fixed_), peer->widget(), 0, 0);
        NativePeer* raw = peer.get();
        if (auto control = std::dynamic_pointer_cast<mac::Control>(view))
            control->setPeerUpdate([raw] { raw->update(); });
        kept.emplace(view.get(), Entry{view, std::move(peer), std::nullopt});
    }
    // What is left belonged to views that left the window.
    for (auto& [view, entry] : peers_) {
        if (auto control = std::dynamic_pointer_cast<mac::Control>(entry.view.lock()))
            control->setPeerUpdate(nullptr);
        gtk_container_remove(GTK_CONTAINER(fixed_), entry.peer->widget());
    }
    peers_ = std::move(kept);
    // Views gone for good are forgotten now and then; one that left the window but lives is still plain.
    if (plainViews_.size() > 2 * views.size() + 64)
        std::erase_if(plainViews_, [](const auto& entry) { return entry.second.expired(); });
}

void NativeViewLayer::finishSync() {
    // The focus first (GTK selects a field's text when it takes the focus), then the models' state. Beneath a
    // sheet the focus belongs to the sheet's layer.
    if (gtk_widget_is_sensitive(fixed_))
        followResponder();
    for (auto& [view, entry] : peers_)
        entry.peer->update();
    // Only the part of the canvas that changed is drawn again when the window knows it.
    if (const std::optional<mac::Rect> dirty = window_->takeDirtyRect()) {
        if (dirty->isEmpty())
            return;
        // The canvas's y grows downwards; whole pixels around the rect.
        const int height = gtk_widget_get_allocated_height(canvas_);
        const int x0 = static_cast<int>(std::floor(dirty->minX()));
        const int x1 = static_cast<int>(std::ceil(dirty->maxX()));
        const int top = height - static_cast<int>(std::ceil(dirty->maxY()));
        const int bottom = height - static_cast<int>(std::floor(dirty->minY()));
        const GdkRectangle area{x0, top, x1 - x0, bottom - top};
        // A part no widget overlaps is the canvas's alone: painted now, without waiting for another iteration and
        // GTK's frame around it.
        if (painter_ && !widgetOverlaps(area) && painter_(area))
            return;
        gtk_widget_queue_draw_area(canvas_, area.x, area.y, area.width, area.height);
        return;
    }
    gtk_widget_queue_draw(canvas_);
}

bool NativeViewLayer::widgetOverlaps(const GdkRectangle& area) const {
    for (const auto& [view, entry] : peers_) {
        if (!entry.placed || !entry.placed->shown)
            continue;
        // GTK may draw a widget's outline and shadow a little outside its allocation.
        constexpr int kOutside = 4;
        const GdkRectangle widget{entry.placed->x - kOutside, entry.placed->y - kOutside,
                                  entry.placed->width + 2 * kOutside, entry.placed->height + 2 * kOutside};
        if (gdk_rectangle_intersect(&area, &widget, nullptr))
            return true;
    }
    return false;
}

void NativeViewLayer::followResponder() {
    const std::shared_ptr<mac::View> responder = window_->firstResponder();
    const auto focused = responder ? peers_.find(responder.get()) : peers_.end();
    if (focused != peers_.end()) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel_));
        GtkWidget* widget = focused->second.peer->widget();
        if (!focus || (focus != widget && !gtk_widget_is_ancestor(focus, widget))) {
            focusing_ = true;
            focused->second.peer->takeFocus();
            focusing_ = false;
        }
    } else if (hasFocus()) {
        focusing_ = true;
        gtk_widget_grab_focus(canvas_);
        focusing_ = false;
    }
}

} // namespace macgtk
