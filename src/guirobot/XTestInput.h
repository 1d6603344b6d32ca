#pragma once
// Typing and clicking into a GTK window through XTest, as a user would: the window first gets the X keyboard
// focus (the private display has no window manager to give it).

#include <X11/keysym.h>
#include <gtk/gtk.h>

// Xlib's display connection (Display is Xlib's name for it).
struct _XDisplay;

namespace macgtk::test {

// An X key symbol (Xlib's KeySym; the XK_ names of X11/keysym.h). Xlib's own headers stay in the files that
// call it: their macros (None, Bool, Status, True, False...) would rename the names of files compiled after
// them in one unit.
using KeySym = unsigned long;

void typeKey(GtkWidget* toplevel, KeySym keysym, bool shift = false);
// The same key on a display connection of the caller's (Xlib's Display), into whatever window has its keyboard
// focus: for windows of another process, which no GTK widget here stands for.
void typeKeyOn(_XDisplay* display, KeySym keysym, bool shift = false);
// One key pressed or let go (a press of a key already down is what X sends while a key is held).
void keyDown(GtkWidget* toplevel, KeySym keysym);
void keyUp(GtkWidget* toplevel, KeySym keysym);
// The Control key pressed or let go (held around a key for a shortcut, or around a click).
void controlKey(GtkWidget* toplevel, bool down);
// Each character of a printable ASCII text (capitals and shifted symbols with Shift held; "\n" is Return,
// "\t" Tab).
void typeText(GtkWidget* toplevel, const char* text);
// A left click at a point of the widget (GTK coordinates: rows grow downwards).
void clickAt(GtkWidget* widget, int x, int y);
// The pointer moved to a point of the widget, and the left button pressed or let go there (a drag is a press,
// moves and a release).
void movePointer(GtkWidget* widget, int x, int y);
void leftButton(GtkWidget* widget, bool down);
// Turns of the wheel with the pointer at a point of the widget: X buttons 4 (up) and 5 (down), one press and
// release a notch.
void wheelAt(GtkWidget* widget, int x, int y, bool up, int notches);

} // namespace macgtk::test
