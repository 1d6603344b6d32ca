#include "macgtk/GtkWindowPeer.h"

#include "mac/appkit/Application.h"
#include "macgtk/CairoGraphicsContext.h"

#include <algorithm>

namespace macgtk {

GtkWindowPeer::GtkWindowPeer(std::shared_ptr<mac::Window> window)
    : window_(std::move(window)), gtkWindow_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), overlay_(gtk_overlay_new()),
      canvas_(gtk_drawing_area_new()) {
    g_object_ref_sink(gtkWindow_);
    const mac::Rect frame = window_->frame();
    gtk_window_set_title(GTK_WINDOW(gtkWindow_), window_->title().c_str());
    // A window the user may not resize stays resizable to GTK and is held to its model's size by geometry hints
    // (applyModelFrame): GTK fits a window it may not resize to its monitor's work area, asking the X server for the
    // window's geometry and origin (two round trips) at every frame that checks the window's size again, as any
    // native widget moved or shown makes it do.
    gtk_window_set_decorated(GTK_WINDOW(gtkWindow_), window_->styleMask() != mac::kBorderlessWindowMask);
    gtk_widget_set_size_request(canvas_, static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
    gtk_widget_set_can_focus(canvas_, TRUE);
    gtk_container_add(GTK_CONTAINER(overlay_), canvas_);
    gtk_container_add(GTK_CONTAINER(gtkWindow_), overlay_);
    g_signal_connect(canvas_, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(gtkWindow_, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(gtkWindow_, "key-release-event", G_CALLBACK(onKeyRelease), this);
    // A key let go while another window has the keyboard is never seen released: its next press is no repeat.
    g_signal_connect(gtkWindow_, "focus-out-event", G_CALLBACK(onFocusOut), this);
    g_signal_connect(gtkWindow_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(gtkWindow_, "configure-event", G_CALLBACK(onConfigure), this);
    for (const char* name : {mac::kWindowDidMoveNotification, mac::kWindowDidResizeNotification}) {
        frameObservers_.push_back(
            mac::NotificationCenter::defaultCenter().addObserver(name, [this](const mac::Notification& notification) {
                const auto* const* moved = std::any_cast<const mac::Window*>(&notification.object);
                if (moved && *moved == window_.get())
                    applyModelFrame();
            }));
    }
    nativeLayer_ = std::make_unique<NativeViewLayer>(window_, GTK_OVERLAY(overlay_), canvas_);
    nativeLayer_->setPainter([this](const GdkRectangle& area) { return paintNow(area); });
    gtk_widget_add_events(canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                       GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(canvas_, "button-press-event", G_CALLBACK(onMouse), this);
    g_signal_connect(canvas_, "button-release-event", G_CALLBACK(onMouse), this);
    g_signal_connect(canvas_, "motion-notify-event", G_CALLBACK(onMouse), this);
    g_signal_connect(canvas_, "scroll-event", G_CALLBACK(onMouse), this);
    g_signal_connect(canvas_, "leave-notify-event", G_CALLBACK(onMouse), this);
    // The wheel over a native widget that does not take it comes to the window: the document under the widget
    // scrolls as it would under the canvas.
    gtk_widget_add_events(gtkWindow_, GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(gtkWindow_, "scroll-event", G_CALLBACK(onMouse), this);
    window_->setSheetObserver(
        [this](const std::shared_ptr<mac::Window>& sheet, bool attached) { sheetChanged(sheet, attached); });
    if (const std::shared_ptr<mac::Window> sheet = window_->attachedSheet())
        sheetChanged(sheet, true);
}

GtkWindowPeer::~GtkWindowPeer() {
    for (const mac::ObserverToken token : frameObservers_)
        mac::NotificationCenter::defaultCenter().removeObserver(token);
    window_->setSheetObserver(nullptr);
    if (releaseSource_)
        g_source_remove(releaseSource_);
    sheet_.reset();
    endedSheets_.clear();
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_signal_handlers_disconnect_by_data(gtkWindow_, this);
    nativeLayer_.reset();
    gtk_widget_destroy(gtkWindow_);
    g_object_unref(gtkWindow_);
}

void GtkWindowPeer::show() {
    applyModelFrame();
    gtk_widget_show_all(gtkWindow_);
    gtk_window_present(GTK_WINDOW(gtkWindow_));
    gtk_widget_grab_focus(canvas_);
    window_->makeKeyAndOrderFront();
}

void GtkWindowPeer::setNeedsDisplay() {
    gtk_widget_queue_draw(canvas_);
    nativeLayer_->scheduleSync();
    if (sheet_)
        sheet_->setNeedsDisplay();
}

void GtkWindowPeer::sheetChanged(const std::shared_ptr<mac::Window>& sheet, bool attached) {
    if (attached) {
        sheet_ = std::make_unique<GtkSheetPeer>(overlay_, sheet, [this] { setNeedsDisplay(); });
        return;
    }
    if (!sheet_ || sheet_->sheet() != sheet)
        return;
    // The sheet may be ending inside one of its own handlers: it leaves the screen now and is released later.
    sheet_->detach();
    endedSheets_.push_back(std::move(sheet_));
    if (!releaseSource_)
        releaseSource_ = g_idle_add(releaseEndedSheets, this);
    // The focus goes back to the window's own first responder.
    nativeLayer_->scheduleSync();
}

gboolean GtkWindowPeer::releaseEndedSheets(gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    peer->releaseSource_ = 0;
    peer->endedSheets_.clear();
    return G_SOURCE_REMOVE;
}

gboolean GtkWindowPeer::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<GtkWindowPeer*>(self)->paintCanvas(cr);
    return TRUE;
}

void GtkWindowPeer::paintCanvas(cairo_t* cr) {
    CairoGraphicsContext context(cr, gtk_widget_get_allocated_height(canvas_));
    mac::ScopedGraphicsContext current(context);
    window_->display();
    ++frames_;
}

bool GtkWindowPeer::paintNow(const GdkRectangle& area) {
    // Parts changed often (an animation step, a progress bar's fill) are painted when the change is made: GTK's
    // frame would take another iteration of the main loop and its own passes over the widgets for a canvas that
    // only this window draws. GTK keeps everything else: the first frames and a resized canvas (its
    // allocation differs from the model's frame until its layout has run), a canvas under a sheet, and parts
    // changed faster than a screen refreshes.
    constexpr gint64 kShortestFrameUs = 1000000 / 60;
    if (sheet_ || !gtk_widget_is_drawable(canvas_))
        return false;
    GtkAllocation canvas;
    gtk_widget_get_allocation(canvas_, &canvas);
    const mac::Size model = window_->frame().size;
    if (canvas.width != static_cast<int>(model.width) || canvas.height != static_cast<int>(model.height))
        return false;
    const gint64 now = g_get_monotonic_time();
    if (now - lastPaintNowUs_ < kShortestFrameUs)
        return false;
    const GdkRectangle bounds{0, 0, canvas.width, canvas.height};
    GdkRectangle shown;
    if (!gdk_rectangle_intersect(&area, &bounds, &shown))
        return true;
    // The canvas has no window of its own: its allocation is its place in the toplevel's.
    GdkWindow* gdkWindow = gtk_widget_get_window(canvas_);
    const cairo_rectangle_int_t inWindow{shown.x + canvas.x, shown.y + canvas.y, shown.width, shown.height};
    cairo_region_t* region = cairo_region_create_rectangle(&inWindow);
    GdkDrawingContext* drawing = gdk_window_begin_draw_frame(gdkWindow, region);
    cairo_t* cr = gdk_drawing_context_get_cairo_context(drawing);
    // GDK's context outside its own frame is clipped to the whole window: only the changed part is drawn.
    gdk_cairo_region(cr, region);
    cairo_clip(cr);
    // Beneath the canvas, as in GTK's frame: the window's own background, which a model window's opaque
    // background covers whole.
    if (window_->backgroundColor().alphaComponent() < 1.0)
        gtk_render_background(gtk_widget_get_style_context(gtkWindow_), cr, 0, 0,
                              gtk_widget_get_allocated_width(gtkWindow_), gtk_widget_get_allocated_height(gtkWindow_));
    cairo_translate(cr, canvas.x, canvas.y);
    paintCanvas(cr);
    gdk_window_end_draw_frame(gdkWindow, drawing);
    cairo_region_destroy(region);
    lastPaintNowUs_ = now;
    return true;
}

mac::Event GtkWindowPeer::keyEventFromGdk(const GdkEventKey& key, int windowNumber, bool isARepeat) {
    std::string characters;
    switch (key.keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
        characters = std::string(1, mac::kCarriageReturnCharacter);
        break;
    case GDK_KEY_KP_Enter:
        characters = std::string(1, mac::kEnterCharacter);
        break;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
        characters = (key.state & GDK_SHIFT_MASK) ? std::string(1, mac::kBackTabCharacter) : std::string("\t");
        break;
    case GDK_KEY_ISO_Left_Tab:
        characters = std::string(1, mac::kBackTabCharacter);
        break;
    case GDK_KEY_Escape:
        characters = std::string(1, mac::kEscapeCharacter);
        break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        characters = mac::kUpArrowFunctionKey;
        break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        characters = mac::kDownArrowFunctionKey;
        break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        characters = mac::kLeftArrowFunctionKey;
        break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        characters = mac::kRightArrowFunctionKey;
        break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        characters = mac::kPageUpFunctionKey;
        break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        characters = mac::kPageDownFunctionKey;
        break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        characters = mac::kHomeFunctionKey;
        break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        characters = mac::kEndFunctionKey;
        break;
    default:
        if (const gunichar c = gdk_keyval_to_unicode(key.keyval)) {
            gchar utf8[8] = {};
            characters.assign(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
        }
        break;
    }
    unsigned modifiers = 0;
    if (key.state & GDK_SHIFT_MASK)
        modifiers |= mac::kShiftKeyMask;
    // The Control key stands for the Mac's Command key (menu and button key equivalents).
    if (key.state & GDK_CONTROL_MASK)
        modifiers |= mac::kCommandKeyMask;
    return mac::Event::keyEventWithType(mac::Event::Type::KeyDown, {}, modifiers, key.time / 1000.0, windowNumber,
                                        characters, characters, isARepeat, key.hardware_keycode);
}

gboolean GtkWindowPeer::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWindowPeer*>(self)->heldKeys_.clear();
    return FALSE;
}

gboolean GtkWindowPeer::onKeyRelease(GtkWidget*, GdkEventKey* key, gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    std::erase(peer->heldKeys_, key->hardware_keycode);
    return FALSE;
}

gboolean GtkWindowPeer::onKeyPress(GtkWidget*, GdkEventKey* key, gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    // X repeats a held key as further presses without releases between them.
    const bool isARepeat =
        std::find(peer->heldKeys_.begin(), peer->heldKeys_.end(), key->hardware_keycode) != peer->heldKeys_.end();
    if (!isARepeat)
        peer->heldKeys_.push_back(key->hardware_keycode);
    NativeViewLayer* focusedLayer = nullptr;
    if (peer->nativeLayer_->hasFocus())
        focusedLayer = peer->nativeLayer_.get();
    else if (peer->sheet_ && peer->sheet_->nativeLayer().hasFocus())
        focusedLayer = &peer->sheet_->nativeLayer();
    // Keys go to the attached sheet, the key window, while there is one.
    const std::shared_ptr<mac::Window> sheet = peer->window_->attachedSheet();
    const std::shared_ptr<mac::Window>& target = sheet ? sheet : peer->window_;
    const mac::Event event = keyEventFromGdk(*key, target->windowNumber(), isARepeat);
    if (focusedLayer &&
        (!isWindowKey(key->keyval) || (focusedLayer->focusTakesWindowKeys() && !isTabKey(key->keyval)))) {
        // The menu's key equivalents come before a native text field's own shortcuts, as on the Mac.
        if (!mac::Application::shared().performKeyEquivalent(event))
            return FALSE;
        peer->setNeedsDisplay();
        return TRUE;
    }
    if (event.characters.empty())
        return FALSE;
    target->sendEvent(event);
    peer->setNeedsDisplay();
    return TRUE;
}

bool GtkWindowPeer::isTabKey(guint keyval) {
    return keyval == GDK_KEY_Tab || keyval == GDK_KEY_KP_Tab || keyval == GDK_KEY_ISO_Left_Tab;
}

bool GtkWindowPeer::isWindowKey(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_Escape:
        return true;
    default:
        return false;
    }
}

gboolean GtkWindowPeer::onMouse(GtkWidget*, GdkEvent* event, gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    if (!routePointerEvent(*peer->window_, peer->canvas_, *event))
        return FALSE;
    peer->showPointerFeedback();
    peer->setNeedsDisplay();
    return TRUE;
}

gboolean GtkWindowPeer::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* peer = static_cast<GtkWindowPeer*>(self);
    // The window stays on screen unless the delegate agrees; a closed window is hidden, not destroyed.
    if (peer->window_->performClose())
        gtk_widget_hide(peer->gtkWindow_);
    return TRUE;
}

} // namespace macgtk
