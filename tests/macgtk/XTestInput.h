#pragma once
// Typing and clicking into a GTK window through XTest, as a user would: the window first gets the X keyboard
// focus (the private display has no window manager to give it).

#include <X11/X.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

namespace macgtk::test {

void typeKey(GtkWidget* toplevel, KeySym keysym, bool shift = false);
// Each character of an ASCII text, letters and digits only.
void typeText(GtkWidget* toplevel, const char* text);
// A left click at a point of the widget (GTK coordinates: rows grow downwards).
void clickAt(GtkWidget* widget, int x, int y);

} // namespace macgtk::test
