/*
 * Drives a GTK window with synthetic X input through the XTest extension. The functions that take
 * a widget first go through focusedDisplay, which gives the toplevel's X window the keyboard focus
 * and returns the connection the fake events are then sent on; typeKeyOn alone leaves the focus as
 * it is. Each batch of events ends in XSync, so the server has processed them before the call
 * returns, while the events they cause stay queued for GTK's main loop. The window must be
 * realized first, since its GDK window is used without a check.
 */
#include "guirobot/XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace macgtk::test {

namespace {

Display* focusedDisplay(GtkWidget* toplevel) {
    GdkWindow* gdkWindow = gtk_widget_get_window(toplevel);
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    XSetInputFocus(display, GDK_WINDOW_XID(gdkWindow), RevertToParent, CurrentTime);
    return display;
}

} // namespace

void typeKey(GtkWidget* toplevel, KeySym keysym, bool shift) {
    typeKeyOn(focusedDisplay(toplevel), keysym, shift);
}

void typeKeyOn(Display* display, KeySym keysym, bool shift) {
    const KeyCode shiftKey = XKeysymToKeycode(display, XK_Shift_L);
    const KeyCode key = XKeysymToKeycode(display, keysym);
    // Shift goes down before the key and comes up after it, so the server's modifier state
    // includes Shift for both the key's press and its release.
    if (shift)
        XTestFakeKeyEvent(display, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display, shiftKey, False, CurrentTime);
    XSync(display, False);
}

void keyDown(GtkWidget* toplevel, KeySym keysym) {
    Display* display = focusedDisplay(toplevel);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
    XSync(display, False);
}

void keyUp(GtkWidget* toplevel, KeySym keysym) {
    Display* display = focusedDisplay(toplevel);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), False, CurrentTime);
    XSync(display, False);
}

void controlKey(GtkWidget* toplevel, bool down) {
    if (down)
        keyDown(toplevel, XK_Control_L);
    else
        keyUp(toplevel, XK_Control_L);
}

void typeText(GtkWidget* toplevel, const char* text) {
    Display* display = focusedDisplay(toplevel);
    for (const char* c = text; *c; ++c) {
        // Printable ASCII's key symbols are its codes; a character not on its key's first level (capitals,
        // the symbols above the digits) is typed with Shift held.
        const KeySym keysym = *c == '\n' ? XK_Return : *c == '\t' ? XK_Tab : static_cast<unsigned char>(*c);
        const KeyCode key = XKeysymToKeycode(display, keysym);
        // For 'A' the symbol is 0x41 while its key's first level gives 0x61 ('a'), so Shift is
        // held; for 'a' both are 0x61 and it is not.
        typeKey(toplevel, keysym, key != 0 && XkbKeycodeToKeysym(display, key, 0, 0) != keysym);
    }
}

void movePointer(GtkWidget* widget, int x, int y) {
    Display* display = focusedDisplay(gtk_widget_get_toplevel(widget));
    gint rootX = 0, rootY = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &rootX, &rootY);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    // A widget without a window of its own reports its parent's window, so its allocation is the
    // offset inside that window. With the window at 100,50 and the allocation at 10,20, the point
    // 5,5 lands at 115,75 on the root.
    if (!gtk_widget_get_has_window(widget)) {
        rootX += allocation.x;
        rootY += allocation.y;
    }
    XTestFakeMotionEvent(display, -1, rootX + x, rootY + y, CurrentTime);
    XSync(display, False);
}

void leftButton(GtkWidget* widget, bool down) {
    Display* display = focusedDisplay(gtk_widget_get_toplevel(widget));
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XSync(display, False);
}

void clickAt(GtkWidget* widget, int x, int y) {
    movePointer(widget, x, y);
    leftButton(widget, true);
    leftButton(widget, false);
}

void wheelAt(GtkWidget* widget, int x, int y, bool up, int notches) {
    movePointer(widget, x, y);
    Display* display = focusedDisplay(gtk_widget_get_toplevel(widget));
    // With notches at 0 or below, just the pointer moves.
    for (int i = 0; i < notches; ++i) {
        XTestFakeButtonEvent(display, up ? 4 : 5, True, CurrentTime);
        XTestFakeButtonEvent(display, up ? 4 : 5, False, CurrentTime);
    }
    XSync(display, False);
}

} // namespace macgtk::test
