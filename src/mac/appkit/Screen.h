#pragma once
// The simulated Mac's screens (NSScreen stand-in), from the world's host description: each screen's
// frame in points, and its visible frame, the part that windows may use (below the menu bar).

#include <optional>
#include <vector>

#include "mac/appkit/Geometry.h"

namespace mac {

struct Screen {
    Rect frame;
    Rect visibleFrame;

    // Every screen of the world as the host describes it (Host::screenFrames), the main screen (the one with
    // the menu bar) first.
    static std::vector<Screen> screens();
    // The first screen; none when the world has no screen.
    static std::optional<Screen> mainScreen();
    // The screen windows are placed on: the display's when the backend shows them on one (its size need not be the
    // world's), else the main screen.
    static std::optional<Screen> screenForWindows();
};

} // namespace mac
