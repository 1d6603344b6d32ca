/*
 * Lays out a panel's children in two passes that share the gathered size and the two filler
 * counts. Measuring folds each child's size into one total through the kind's hook and counts the
 * children that fill. Arranging compares the room given with that total, resizes the fillers,
 * aligns the block and asks the kind for each origin. It relies on the stored values, so measuring
 * has to come first.
 */
#include "zinq/elements/ZinqPanel.h"

std::vector<std::shared_ptr<ZinqBaseElement>> ZinqPanel::includedChildren() {
    std::vector<std::shared_ptr<ZinqBaseElement>> included;
    for (const Pointer& child : childEnumerator()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (element && includeChildInLayout(*element))
            included.push_back(element);
    }
    return included;
}

mac::Size ZinqPanel::desiredContentSizeWithMax(mac::Size) {
    // Measuring can run again, and counts left from the last pass would make each share too small.
    childrenFillingHoriz_ = 0;
    childrenFillingVert_ = 0;
    mac::Size gathered;
    for (const std::shared_ptr<ZinqBaseElement>& child : includedChildren()) {
        gathered = addChildSizeToLayoutSize(child->elementSize(), gathered);
        if (child->fillHorizontal())
            ++childrenFillingHoriz_;
        if (child->fillVertical())
            ++childrenFillingVert_;
    }
    childLayoutSize_ = gathered;
    const ZinqInsets layout = layoutPadding();
    const ZinqInsets inner = innerPadding();
    return {gathered.width + layout.left + layout.right + inner.left + inner.right,
            gathered.height + layout.top + layout.bottom + inner.top + inner.bottom};
}

namespace {

// One axis of filling: the length the children take together, and each filler's share of the extra room.
struct AxisFill {
    float length;
    float share;
};

AxisFill fillAxis(float layoutLength, float gatheredLength, int fillers, bool distributes) {
    // Without fillers the gathered length stands, which also keeps the division from zero. With
    // 300 given, 240 gathered and two fillers, a distributing axis gives each 30 more; otherwise
    // the share is 0 and each filler takes all 300.
    if (fillers <= 0)
        return {gatheredLength, 0};
    return {layoutLength, distributes ? (layoutLength - gatheredLength) / static_cast<float>(fillers) : 0};
}

} // namespace

mac::Size ZinqPanel::fillExtraSpaceInLayout(mac::Size layoutSize) {
    // A share is negative when the panel got less room than it measured: the filling children shrink.
    const AxisFill across =
        fillAxis(layoutSize.width, childLayoutSize_.width, childrenFillingHoriz_, distributeExtraWidth());
    const AxisFill down =
        fillAxis(layoutSize.height, childLayoutSize_.height, childrenFillingVert_, distributeExtraHeight());
    const float width = across.length, widthShare = across.share;
    const float height = down.length, heightShare = down.share;
    for (const std::shared_ptr<ZinqBaseElement>& child : includedChildren()) {
        mac::Size size = child->elementSize();
        if (child->fillHorizontal())
            size.width = distributeExtraWidth() ? size.width + widthShare : width;
        if (child->fillVertical())
            size.height = distributeExtraHeight() ? size.height + heightShare : height;
        // Only the size counts here; arrangeChildrenInRect sets the real origin afterwards.
        placeChildWithFrame(child, mac::Rect{{}, size}, true);
    }
    return {width, height};
}

void ZinqPanel::arrangeChildrenInRect(mac::Rect layoutRect) {
    const mac::Size size = fillExtraSpaceInLayout(layoutRect.size);
    // The children as a whole are placed by the panel's own alignment.
    mac::Rect block = alignChildRectInLayoutRect(mac::Rect{layoutRect.origin, size}, layoutRect);
    // One block is passed by reference throughout, so room used by one child moves the next.
    for (const std::shared_ptr<ZinqBaseElement>& child : includedChildren())
        placeChildWithOrigin(child, originForNextChildOfSize(child->elementSize(), block), true);
}
