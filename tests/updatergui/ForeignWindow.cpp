/*
 * Looks at and drives another process's window purely through the X server. Each public function
 * opens a short-lived connection, does its work and closes it on return, so the only thing carried
 * between calls is the ForeignWindow value, a snapshot whose position and size go stale if the
 * window moves. A caller finds the window by process id first, then passes it on to read its title
 * or type into it.
 */
#include "ForeignWindow.h"

#include "guirobot/XTestInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace updatergui {

namespace {

// A connection of its own: the test's toolkit connection is left alone, and each question sees the
// display as it stands now.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

DisplayConnection openDisplay() {
    // A null name makes Xlib use the DISPLAY environment variable; on failure the pointer is empty
    // and the deleter is not run.
    return DisplayConnection(XOpenDisplay(nullptr));
}

// A window's CARDINAL property, if it has one.
std::optional<unsigned long> cardinalProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    // The length 1 counts 32-bit units, yet Xlib hands format 32 data back as longs, hence the
    // unsigned long read below.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    // Xlib can allocate a buffer even when the type does not match, so it is freed whether or not
    // the value was taken.
    if (data)
        XFree(data);
    return value;
}

// A window's text property of the given type, or empty.
std::string textProperty(Display* display, Window window, Atom property, Atom wanted) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // 1024 units of 32 bits: at most 4096 bytes of the text are read.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, wanted, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == wanted && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

} // namespace

std::optional<ForeignWindow> shownWindowOfProcess(pid_t pid) {
    const DisplayConnection display = openDisplay();
    if (!display)
        return std::nullopt;
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count))
        return std::nullopt;
    std::optional<ForeignWindow> found;
    // Children come bottom to top: the last match is the one in front.
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable ||
            attributes.width < 100 || attributes.height < 100)
            continue;
        const auto owner = cardinalProperty(d, children[i], pidAtom);
        if (!owner || static_cast<pid_t>(*owner) != pid)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes' x and y are relative to the parent and include the border; translating
        // the window's own origin gives the screen position of its contents.
        XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &child);
        found = ForeignWindow{children[i], x, y, attributes.width, attributes.height};
    }
    if (children)
        XFree(children);
    return found;
}

std::string windowTitle(const ForeignWindow& window) {
    const DisplayConnection display = openDisplay();
    if (!display)
        return {};
    Display* d = display.get();
    const std::string title =
        textProperty(d, window.id, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False));
    return title.empty() ? textProperty(d, window.id, XA_WM_NAME, XA_STRING) : title;
}

void typeKeyInto(const ForeignWindow& window, unsigned long keysym, bool shift) {
    const DisplayConnection display = openDisplay();
    if (!display)
        return;
    Display* d = display.get();
    // XTest keys go to whichever window holds the focus, so this request must precede them.
    XSetInputFocus(d, window.id, RevertToParent, CurrentTime);
    macgtk::test::typeKeyOn(d, keysym, shift);
}

} // namespace updatergui
