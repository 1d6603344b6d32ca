#pragma once
// The rectangles an image view draws its frame into, for the frame's size, the view's size and a stretch mode
// per axis (0 "Center", 1 "Stretch", 2 "Tile", 3 "NineGrid"). "Center", "Stretch" and "NineGrid" give one
// rectangle on their axis; "Tile" covers the view from its origin, the last tiles overhanging its edge. A class
// of the toolkit despite its prefix.

#include <optional>

#include "mac/appkit/Geometry.h"

class NSTileEnumerator {
public:
    enum StretchMode { Center = 0, Stretch = 1, Tile = 2, NineGrid = 3 };

    NSTileEnumerator(mac::Size frameSize, mac::Size viewSize, int horizontalMode, int verticalMode);

    // The size of each tile: the view's on a "Stretch" or "NineGrid" axis, the frame's otherwise.
    mac::Size stretchedSize() const;
    // The next tile, or none when finished.
    std::optional<mac::Rect> nextObject();

private:
    void increment();

    mac::Size frameSize_;
    mac::Size viewSize_;
    int horizontalMode_;
    int verticalMode_;
    mac::Size stretchedSize_;
    int row_ = 0;
    int col_ = 0;
    bool finished_ = false;
};
