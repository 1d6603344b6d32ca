/*
 * Yields the rectangles of a tiling one at a time, row by row. nextObject places a rectangle from
 * the current column and row, then increment moves to the next column, then the next row, and at
 * last marks the walk as finished. The walk cannot be restarted, and it gives at least one
 * rectangle.
 */
#include "zinq/views/NSTileEnumerator.h"

namespace {

bool fillsAxis(int mode) {
    return mode == NSTileEnumerator::Stretch || mode == NSTileEnumerator::NineGrid;
}

} // namespace

NSTileEnumerator::NSTileEnumerator(mac::Size frameSize, mac::Size viewSize, int horizontalMode, int verticalMode)
    : frameSize_(frameSize), viewSize_(viewSize), horizontalMode_(horizontalMode), verticalMode_(verticalMode) {
    stretchedSize_ = stretchedSize();
}

mac::Size NSTileEnumerator::stretchedSize() const {
    return {fillsAxis(horizontalMode_) ? viewSize_.width : frameSize_.width,
            fillsAxis(verticalMode_) ? viewSize_.height : frameSize_.height};
}

std::optional<mac::Rect> NSTileEnumerator::nextObject() {
    if (finished_)
        return std::nullopt;
    const float sw = stretchedSize_.width, sh = stretchedSize_.height;
    float x = 0, y = 0;
    if (horizontalMode_ == Tile) {
        x = static_cast<float>(col_) * sw;
    } else if (!fillsAxis(horizontalMode_)) {
        // Centred: a frame 40 wide in a view 100 wide starts at 30. A frame wider than the view
        // starts at 0, so its right part is cut.
        x = 0.5f * viewSize_.width - 0.5f * sw;
        if (x < 0)
            x = 0;
    }
    if (verticalMode_ == Tile) {
        y = static_cast<float>(row_) * sh;
    } else if (!fillsAxis(verticalMode_)) {
        // The view is not flipped: an image taller than the view keeps its top edge at the view's top.
        y = 0.5f * viewSize_.height - 0.5f * sh;
        // A frame 50 high in a view 30 high gets y = -20, so its top is at 30.
        if (y < 0)
            y = viewSize_.height - sh;
    }
    increment();
    return mac::Rect::make(x, y, sw, sh);
}

void NSTileEnumerator::increment() {
    // A tile of no size would never cover the view.
    if (horizontalMode_ == Tile && stretchedSize_.width > 0) {
        ++col_;
        // Tiles 40 wide in a view 100 wide start at 0, 40 and 80; the next would start at 120, so
        // the row ends.
        if (static_cast<float>(col_) * stretchedSize_.width < viewSize_.width)
            return;
    }
    col_ = 0;
    if (verticalMode_ == Tile && stretchedSize_.height > 0) {
        ++row_;
        if (static_cast<float>(row_) * stretchedSize_.height < viewSize_.height)
            return;
    }
    finished_ = true;
}
