#pragma once
// How the shell's windows reach a screen. The application's windows are models (mac::Window) that a
// display puts on screen; the program installs a presenter when it has one (the GTK peers), and the
// shell hands it every window it shows: the licence window and each (re)built wizard window. Without a
// presenter the windows stay headless. Main thread only.

#include <functional>
#include <memory>

namespace mac {
class Window;
}

using HSWindowPresenter = std::function<void(const std::shared_ptr<mac::Window>& window)>;

// Replaces the presenter (none: windows stay headless).
void HSSetWindowPresenter(HSWindowPresenter presenter);
// Shows the window on the display when there is one.
void HSPresentWindow(const std::shared_ptr<mac::Window>& window);
// Whether a display takes the windows (a presenter is installed).
bool HSHasWindowPresenter();
