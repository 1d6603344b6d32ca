/*
 * Drives a GTK window from a test by looking elements up in the tree, turning their view frames
 * into canvas coordinates and sending real input there. The look-ups build on each other: all
 * gathers by Id, find prefers a shown element, and frameOf decides what shown means for every
 * other method. Actions wait for the element first and leave the reason in problem_ when it never
 * appears. Screenshots and pixels are read from the root window at the canvas's position.
 */
#include "guirobot/GuiRobot.h"

#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/element/ZinqElement.h"

namespace testsupport {

GuiRobot::GuiRobot(RootSource root, CanvasSource canvas) : root_(std::move(root)), canvas_(std::move(canvas)) {}

namespace {

// Adds an element before its children, which gives the tree order that find relies on for its
// first match.
void collectWithId(const std::shared_ptr<ZinqElement>& element, const std::string& elementId,
                   std::vector<std::shared_ptr<ZinqElement>>& found) {
    if (element->elementId() == elementId)
        found.push_back(element);
    for (const auto& child : element->children())
        collectWithId(child, elementId, found);
}

} // namespace

std::vector<std::shared_ptr<ZinqElement>> GuiRobot::all(const std::string& elementId) const {
    macgtk::test::ScopedCheckingCpu checking;
    std::vector<std::shared_ptr<ZinqElement>> found;
    // A missing root source or a null root gives an empty list, not an error.
    if (const auto root = root_ ? root_() : nullptr)
        collectWithId(root, elementId, found);
    return found;
}

std::shared_ptr<ZinqElement> GuiRobot::find(const std::string& elementId) const {
    macgtk::test::ScopedCheckingCpu checking;
    // Pages may share an Id (each pane its own "Title"); the one on screen is the one a user means.
    const auto candidates = all(elementId);
    for (const auto& candidate : candidates)
        if (frameOf(candidate))
            return candidate;
    // The result may be an element that is not shown, so a non-null answer says only that the Id
    // exists. waitForShown uses this to word its problem.
    return candidates.empty() ? nullptr : candidates.front();
}

std::optional<GdkRectangle> GuiRobot::frameOnCanvas(const std::string& elementId) const {
    return frameOf(find(elementId));
}

std::optional<GdkRectangle> GuiRobot::frameOf(const std::shared_ptr<ZinqElement>& element) const {
    macgtk::test::ScopedCheckingCpu checking;
    GtkWidget* canvas = canvas_ ? canvas_() : nullptr;
    if (!element || !canvas)
        return std::nullopt;
    // A collapsed element, or one inside a collapsed pane, is not on screen whatever its view says.
    for (auto at = element; at; at = at->parent())
        if (at->boolPropertyWithName("Collapsed") || !at->boolPropertyWithName("Visible"))
            return std::nullopt;
    const auto view = element->view();
    if (!view || !view->window() || view->isHiddenOrHasHiddenAncestor())
        return std::nullopt;
    const mac::Rect frame = view->frameInWindow();
    // Less than one unit either way would become 0 in the integer rectangle and leave nothing to
    // click.
    if (frame.size.width < 1 || frame.size.height < 1)
        return std::nullopt;
    const int height = gtk_widget_get_allocated_height(canvas);
    // View frames count y upwards from the bottom and the canvas counts down from the top, so the
    // top edge is the height minus maxY. With a canvas 600 high and a frame from y 550 to 580, the
    // result is y 20 with height 30.
    return GdkRectangle{static_cast<int>(frame.minX()), height - static_cast<int>(frame.maxY()),
                        static_cast<int>(frame.size.width), static_cast<int>(frame.size.height)};
}

bool GuiRobot::isShown(const std::string& elementId) const {
    return frameOnCanvas(elementId).has_value();
}

bool GuiRobot::waitFor(const std::function<bool()>& condition, int deadlineMs) {
    return macgtk::test::iterateUntil(condition, deadlineMs);
}

bool GuiRobot::waitForShown(const std::string& elementId, int deadlineMs) {
    // The whole look-up is repeated on each check, so an element created or replaced during the
    // wait is found.
    if (waitFor([&] { return isShown(elementId); }, deadlineMs))
        return true;
    problem_ = find(elementId) ? "\"" + elementId + "\" is never shown" : "no element \"" + elementId + "\"";
    return false;
}

bool GuiRobot::clickTimes(const std::string& elementId, int times) {
    if (!waitForShown(elementId))
        return false;
    const GdkRectangle frame = *frameOnCanvas(elementId);
    GtkWidget* canvas = canvas_();
    // All clicks use the one frame read above and follow each other with no wait here, so two of
    // them land on the same point as a double click. A frame at x 10 with width 31 is clicked at x
    // 25.
    for (int i = 0; i < times; ++i)
        macgtk::test::clickAt(canvas, frame.x + frame.width / 2, frame.y + frame.height / 2);
    return true;
}

bool GuiRobot::click(const std::string& elementId) {
    return clickTimes(elementId, 1);
}

bool GuiRobot::doubleClick(const std::string& elementId) {
    return clickTimes(elementId, 2);
}

bool GuiRobot::typeInto(const std::string& elementId, const std::string& text) {
    // The click is what gives the field the keyboard focus; type itself has no target and sends to
    // whatever holds it.
    if (!click(elementId))
        return false;
    type(text);
    return true;
}

bool GuiRobot::hasFocus(const std::string& elementId) const {
    macgtk::test::ScopedCheckingCpu checking;
    const auto element = find(elementId);
    const auto view = element ? element->view() : nullptr;
    const auto window = view ? view->window() : nullptr;
    const auto responder = window ? window->firstResponder() : nullptr;
    // The descendant test is needed for a text field, where the responder is the editor inside the
    // view and not the view.
    return responder && (responder == view || responder->isDescendantOf(*view));
}

bool GuiRobot::focusByTab(const std::string& elementId, bool backwards, int maxPresses) {
    if (!waitForShown(elementId))
        return false;
    // Looks up the element and window afresh on each call, so the wait below also notices a
    // replaced window.
    const auto responder = [&]() -> std::shared_ptr<mac::View> {
        macgtk::test::ScopedCheckingCpu checking;
        const auto element = find(elementId);
        const auto window = element && element->view() ? element->view()->window() : nullptr;
        return window ? window->firstResponder() : nullptr;
    };
    // Focus is tested before each press, so an element that already has it gets no key. With
    // maxPresses 40, up to 40 keys are sent and the focus is tested once more after the last.
    for (int presses = 0; !hasFocus(elementId); ++presses) {
        if (presses == maxPresses) {
            problem_ = "\"" + elementId + "\" never takes the focus by " + (backwards ? "Shift-Tab" : "Tab");
            return false;
        }
        // The key has been handled when the focus moved, or once GLib has nothing left to deliver (a loop of
        // one view keeps the focus). A press is never sent while the one before may still be on its way: on
        // a loaded machine the two would move the focus past the element.
        const auto before = responder();
        key(XK_Tab, backwards);
        waitFor([&] { return responder() != before || !g_main_context_pending(nullptr); });
    }
    return true;
}

void GuiRobot::key(unsigned long keysym, bool shift) {
    // Sending keys counts as the test's own work too, here in the mode that waits on the server.
    macgtk::test::ScopedCheckingCpu checking(macgtk::test::ScopedCheckingCpu::Waits::OnTheServer);
    if (GtkWidget* canvas = canvas_ ? canvas_() : nullptr)
        macgtk::test::typeKey(gtk_widget_get_toplevel(canvas), keysym, shift);
}

void GuiRobot::type(const std::string& text) {
    macgtk::test::ScopedCheckingCpu checking(macgtk::test::ScopedCheckingCpu::Waits::OnTheServer);
    if (GtkWidget* canvas = canvas_ ? canvas_() : nullptr)
        macgtk::test::typeText(gtk_widget_get_toplevel(canvas), text.c_str());
}

namespace {

// The canvas's pixels as the screen shows them (native widgets included); none when it is not shown.
GdkPixbuf* grabCanvas(GtkWidget* canvas) {
    if (!canvas || !gtk_widget_get_window(canvas))
        return nullptr;
    int originX = 0, originY = 0;
    // The grab is taken from the root window, so the canvas's origin must first be known in root
    // coordinates. The caller owns the returned pixbuf and must unref it.
    gdk_window_get_origin(gtk_widget_get_window(canvas), &originX, &originY);
    return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX, originY,
                                      gtk_widget_get_allocated_width(canvas), gtk_widget_get_allocated_height(canvas));
}

} // namespace

std::optional<std::filesystem::path> GuiRobot::screenshot(const std::string& name) const {
    GdkPixbuf* shot = grabCanvas(canvas_ ? canvas_() : nullptr);
    if (!shot)
        return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / name;
    // No error object is requested, so a failed save shows only as an empty result. A file of the
    // same name is overwritten.
    const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved ? std::optional(path) : std::nullopt;
}

std::optional<std::string> GuiRobot::screenshotPng() const {
    GdkPixbuf* shot = grabCanvas(canvas_ ? canvas_() : nullptr);
    if (!shot)
        return std::nullopt;
    gchar* bytes = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(shot, &bytes, &size, "png", nullptr, nullptr);
    g_object_unref(shot);
    std::optional<std::string> png;
    // The size is passed along because PNG data contains zero bytes, which would cut a plain C
    // string short.
    if (saved)
        png.emplace(bytes, size);
    // Runs on the failure path too; g_free accepts the null that bytes may still hold.
    g_free(bytes);
    return png;
}

std::optional<std::array<int, 3>> GuiRobot::pixel(int x, int y) const {
    GtkWidget* canvas = canvas_ ? canvas_() : nullptr;
    if (!canvas || !gtk_widget_get_window(canvas))
        return std::nullopt;
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(canvas), &originX, &originY);
    // Only a 1 by 1 area is fetched, so the wanted colour is in the first three bytes.
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + x, originY + y, 1, 1);
    if (!shot)
        return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    // The values are copied out before the unref, which frees the memory p points into.
    const std::array<int, 3> rgb{p[0], p[1], p[2]};
    g_object_unref(shot);
    return rgb;
}

} // namespace testsupport
