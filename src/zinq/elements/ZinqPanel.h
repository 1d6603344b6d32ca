#pragma once
// The layout engine of the stacking panels. A panel measures its included children (all but the collapsed
// ones) into one gathered size, lets the children that fill take up the room the parent gives beyond it, and
// places them one after the other inside a block aligned by the panel's own alignment. Each kind decides how a
// child's size adds to the gathered size, how it uses up room while the children are measured, and where the
// next child goes.

#include <climits>

#include "zinq/element/ZinqBaseElement.h"

class ZinqPanel : public ZinqBaseElement {
public:
    // Hooks of the kinds.
    virtual bool includeChildInLayout(ZinqBaseElement& child) { return !child.isCollapsed(); }
    virtual mac::Size addChildSizeToLayoutSize(mac::Size, mac::Size layoutSize) { return layoutSize; }
    virtual bool distributeExtraWidth() const { return false; }
    virtual bool distributeExtraHeight() const { return false; }
    // The origin of the next child of the size within the room left; a stacking kind shrinks the room.
    virtual mac::Point originForNextChildOfSize(mac::Size, mac::Rect&) { return {}; }
    virtual float distributeWidthAmongChildren(float width, int) { return width; }
    virtual float distributeHeightAmongChildren(float height, int) { return height; }

    // The gathered size of the included children plus the inner and layout paddings; counts the fillers.
    mac::Size desiredContentSizeWithMax(mac::Size) override;
    // Resizes the filling children for the layout size and answers the size the children take together.
    mac::Size fillExtraSpaceInLayout(mac::Size layoutSize);
    void arrangeChildrenInRect(mac::Rect layoutRect) override;

    mac::Size childLayoutSize() const { return childLayoutSize_; }
    int childrenFillingHorizontally() const { return childrenFillingHoriz_; }
    int childrenFillingVertically() const { return childrenFillingVert_; }

protected:
    static constexpr unsigned kUnlimitedChildren = INT_MAX;
    // The included children in document order.
    std::vector<std::shared_ptr<ZinqBaseElement>> includedChildren();

private:
    mac::Size childLayoutSize_;
    int childrenFillingHoriz_ = 0;
    int childrenFillingVert_ = 0;
};
