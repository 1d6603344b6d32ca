/*
 * Supplies the arithmetic that places children one after another or on top of each other. The add
 * methods fold a child's size into a running total, and the subtract methods take it off the space
 * left. In the vertical and horizontal panels originForNextChildOfSize also shrinks the room it is
 * given, so each origin depends on the calls before it.
 */
#include "zinq/elements/ZinqStackingPanels.h"

#include "zinq/properties/ZinqPropertyNames.h"

#include <algorithm>

// Vertical panel: the padding goes in only after a non-zero height has been gathered.

mac::Size ZinqVerticalPanel::addChildSizeToLayoutSize(mac::Size child, mac::Size layout) {
    // With padding 5, heights 20 and 30 gather as 0, 20, 55. A leading child of height 0 brings no
    // padding, but one after the 20 makes it 25.
    const float padding = static_cast<float>(paddingBetweenChildren());
    return {std::max(child.width, layout.width),
            layout.height > 0 ? layout.height + padding + child.height : layout.height + child.height};
}

mac::Size ZinqVerticalPanel::subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) {
    // With padding 5 and a child of 20, a height of 50 leaves 25; a height of 24 leaves 4, which
    // does not exceed the padding, so the result is 0 and not negative.
    const float padding = static_cast<float>(paddingBetweenChildren());
    return {layout.width, layout.height - child.height > padding ? layout.height - child.height - padding : 0};
}

mac::Point ZinqVerticalPanel::originForNextChildOfSize(mac::Size size, mac::Rect& room) {
    const mac::Rect aligned = applyHorizontalAlignment(intPropertyWithName(ZinqPropertyName::HorizontalAlignment),
                                                       mac::Rect{room.origin, size}, room);
    // From the top of the room left.
    const mac::Point origin{aligned.origin.x, room.origin.y + room.size.height - size.height};
    // Only the height shrinks, because y grows upwards and the bottom edge stays. In a room of
    // height 100 at y 0 with padding 5, a child of 20 lands at y 80 and leaves 75; a next child of
    // 30 lands at 45.
    room.size.height -= static_cast<float>(paddingBetweenChildren()) + size.height;
    return origin;
}

// Horizontal panel.

mac::Size ZinqHorizontalPanel::addChildSizeToLayoutSize(mac::Size child, mac::Size layout) {
    const float padding = static_cast<float>(paddingBetweenChildren());
    return {layout.width > 0 ? layout.width + padding + child.width : layout.width + child.width,
            std::max(child.height, layout.height)};
}

mac::Size ZinqHorizontalPanel::subtractChildSizeFromLayoutSize(mac::Size child, mac::Size layout) {
    const float padding = static_cast<float>(paddingBetweenChildren());
    return {layout.width - child.width > padding ? layout.width - child.width - padding : 0, layout.height};
}

mac::Point ZinqHorizontalPanel::originForNextChildOfSize(mac::Size size, mac::Rect& room) {
    const mac::Rect aligned = applyVerticalAlignment(intPropertyWithName(ZinqPropertyName::VerticalAlignment),
                                                     mac::Rect{room.origin, size}, room);
    const mac::Point origin{room.origin.x, aligned.origin.y};
    // The left edge moves along with the width: from x 0 and width 100, a child of 30 with padding
    // 5 leaves a room at x 35, 65 wide.
    const float used = static_cast<float>(paddingBetweenChildren()) + size.width;
    room.origin.x += used;
    room.size.width -= used;
    return origin;
}

// Overlap panel: every child is aligned on its own within the same block; the block is not changed.

mac::Size ZinqOverlapPanel::addChildSizeToLayoutSize(mac::Size child, mac::Size layout) {
    return {std::max(child.width, layout.width), std::max(child.height, layout.height)};
}

mac::Point ZinqOverlapPanel::originForNextChildOfSize(mac::Size size, mac::Rect& room) {
    return alignChildRectInLayoutRect(mac::Rect{{}, size}, room).origin;
}
