#pragma once
// Another process's window on the private display, seen and driven as a user would: found by the process
// that owns it (its _NET_WM_PID), given the keyboard focus (the display has no window manager to give it),
// typed into through XTest and photographed from the screen. Xlib's headers stay in ForeignWindow.cpp.

#include <sys/types.h>

#include <optional>
#include <string>

namespace updatergui {

struct ForeignWindow {
    unsigned long id = 0;
    // Where the window stands on the screen, and its size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The shown toplevel of the process (a window of at least 100 by 100: the toolkit's own small windows are
// not its pages); none while it has none.
std::optional<ForeignWindow> shownWindowOfProcess(pid_t pid);
// The window's title (its _NET_WM_NAME, else WM_NAME).
std::string windowTitle(const ForeignWindow& window);
// One key typed into the window (an X key symbol of X11/keysym.h), with the focus given to it first.
void typeKeyInto(const ForeignWindow& window, unsigned long keysym, bool shift = false);

} // namespace updatergui
