#pragma once
// The simulated Mac's screens (NSScreen stand-in), from the world's host description: each screen's
// frame in points, and its visible frame, the part that windows may use (below the menu bar).

#include <optional>
#include <vector>

#include "mac/appkit/Geometry.h"

namespace mac {

struct Screen {
    // The menu bar's height on the main screen, which windows do not cover.
    static constexpr float kMenuBarHeight = 22.0f;

    Rect frame;
    Rect visibleFrame;

    // Every screen of the world, the main screen (the one with the menu bar) first; a screen without a
    // positive width and height is left out.
    static std::vector<Screen> screens();
    // The first screen; none when the world has no screen.
    static std::optional<Screen> mainScreen();
};

} // namespace mac
