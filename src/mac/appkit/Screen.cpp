#include "mac/appkit/Screen.h"

#include "mac/Host.h"

namespace mac {

std::vector<Screen> Screen::screens() {
    std::vector<Screen> result;
    const Value described = Host::screens();
    float nextX = 0;
    for (std::size_t i = 0; i < described.size(); ++i) {
        const Value& entry = described.at(i);
        const auto width = static_cast<float>(entry["Width"].asInteger());
        const auto height = static_cast<float>(entry["Height"].asInteger());
        if (width <= 0 || height <= 0)
            continue;
        // Further screens stand to the right of the main one; only the main screen has the menu bar.
        Screen screen;
        screen.frame = Rect::make(nextX, 0, width, height);
        const float menuBar = result.empty() ? kMenuBarHeight : 0.0f;
        screen.visibleFrame = Rect::make(nextX, 0, width, height > menuBar ? height - menuBar : height);
        nextX += width;
        result.push_back(screen);
    }
    return result;
}

std::optional<Screen> Screen::mainScreen() {
    std::vector<Screen> all = screens();
    if (all.empty())
        return std::nullopt;
    return all.front();
}

} // namespace mac
