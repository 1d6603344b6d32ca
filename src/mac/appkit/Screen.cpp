/*
 * Asks the host for its screens afresh on every call, turns them into Screen values, and picks the
 * one that windows are placed on.
 */
#include "mac/appkit/Screen.h"

#include "mac/Host.h"
#include "mac/appkit/Backend.h"

namespace mac {

std::vector<Screen> Screen::screens() {
    std::vector<Screen> result;
    for (const Host::ScreenFrames& described : Host::screenFrames()) {
        Screen screen;
        screen.frame = Rect::make(static_cast<float>(described.x), static_cast<float>(described.y),
                                  static_cast<float>(described.width), static_cast<float>(described.height));
        screen.visibleFrame =
            Rect::make(static_cast<float>(described.visibleX), static_cast<float>(described.visibleY),
                       static_cast<float>(described.visibleWidth), static_cast<float>(described.visibleHeight));
        result.push_back(screen);
    }
    return result;
}

std::optional<Screen> Screen::mainScreen() {
    std::vector<Screen> all = screens();
    if (all.empty())
        return std::nullopt;
    // Relies on the host listing the main screen first; nothing here checks it.
    return all.front();
}

std::optional<Screen> Screen::screenForWindows() {
    // The backend's display wins when it has one. Otherwise the result is the main screen, which
    // may itself be none, so callers must handle an empty answer.
    if (std::optional<Screen> display = Backend::current().displayScreen())
        return display;
    return mainScreen();
}

} // namespace mac
