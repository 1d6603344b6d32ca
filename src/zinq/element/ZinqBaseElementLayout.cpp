// Layout: the full layout's order, the measuring pass from the leaves up, the arranging pass from the root down,
// the rect conversions with their paddings, child placement with alignment and right-to-left mirroring, and the
// per-element layout cache.

#include "zinq/element/ZinqBaseElement.h"

#include "mac/NotificationCenter.h"
#include "mac/appkit/View.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqObjectCache.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const std::string kCachedRTLLayoutTransform = "CachedRTLLayoutTransform";

} // namespace

// The full layout.

struct ZinqBaseElement::LayoutPass {
    explicit LayoutPass(ZinqBaseElement& laidOut) : element(laidOut) { element.layingOut_ = true; }
    ~LayoutPass() {
        element.setLayoutCacheEnabled(false);
        element.layingOut_ = false;
    }
    LayoutPass(const LayoutPass&) = delete;
    LayoutPass& operator=(const LayoutPass&) = delete;
    ZinqBaseElement& element;
};

void ZinqBaseElement::updateLayoutAll() {
    // A layout asked for while one runs (a view asked for during measuring) would start over without end.
    if (isLayingOut())
        return;
    {
        const LayoutPass pass(*this);
        runFullLayout();
    }
    // Told once the pass is over, so an observer may ask for views and another layout.
    mac::NotificationCenter::defaultCenter().post(kZinqLayoutDidUpdateNotification,
                                                  static_cast<const ZinqElement*>(this));
}

void ZinqBaseElement::runFullLayout() {
    setLayoutCacheEnabled(true);
    validateLoadedBindingsInTree();
    ensureViewHierarchyInSuperview(nullptr);
    updateElementSizeWithMax({FLT_MAX, FLT_MAX});
    updateChildLayout();
    // The views move once, to the rects the passes ended with (see setBorderSize).
    updateViewFramesInTree();
    createKeyViewLoop();
}

void ZinqBaseElement::relayoutChildrenInPlace() {
    if (isLayingOut() || isCollapsed())
        return;
    {
        const LayoutPass pass(*this);
        setLayoutCacheEnabled(true);
        // The children get the room the element has now, as its own measuring would have offered them.
        measureChildrenWithMax(layoutRect_.size);
        updateChildLayout();
    }
    // The children's content changed only by the properties the caller wrote in place, which moved or sized
    // them: a child that kept its frame shows what it showed, and is not drawn again.
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->updateViewFramesInTree(Redraw::MovedViews);
    }
}

bool ZinqBaseElement::contentChangeKeepsSize() {
    // A leaf laid out before, outside any layout: its view takes the new content, and it is measured again with
    // the room its parent offered it last. At the same size its parent would measure and arrange everything as
    // before, so only the view is drawn again.
    if (!children_.empty() || !lastOfferedSize_ || !contentView_ || isLayingOut() || isCollapsed())
        return false;
    updateView(contentView_);
    const mac::Rect element = elementRect_, border = borderRect_, content = contentRect_, layout = layoutRect_;
    {
        const LayoutPass pass(*this);
        // On, so that measuring moves no view; the rects are put back below whatever it found.
        setLayoutCacheEnabled(true);
        updateElementSizeWithMax(*lastOfferedSize_);
    }
    const bool same = elementRect_.size == element.size;
    elementRect_ = element;
    borderRect_ = border;
    contentRect_ = content;
    layoutRect_ = layout;
    if (same)
        contentView_->setNeedsDisplay(true);
    return same;
}

void ZinqBaseElement::measureChildrenAgainInPass() {
    // What the children cached in this pass (paddings, layout objects) came from the values before.
    setLayoutCacheEnabled(false);
    setLayoutCacheEnabled(true);
    measureChildrenWithMax(layoutRect_.size);
}

void ZinqBaseElement::updateViewFramesInTree(Redraw redraw) {
    updateViewFrames(redraw);
    // A collapsed subtree was neither measured nor placed: its views keep the frames they were given last.
    if (isCollapsed())
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->updateViewFramesInTree(redraw);
    }
}

void ZinqBaseElement::updateTopLevelLayout() {
    if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
        parent->updateTopLevelLayout();
    else
        updateLayoutAll();
}

ZinqBaseElement* ZinqBaseElement::parentBaseElement() const {
    // The parent is owned further up the tree (or by whoever holds the root), so the pointer outlives the lock.
    const std::shared_ptr<ZinqElementParent> parent = parent_.lock();
    return parent ? parent->baseElement() : nullptr;
}

bool ZinqBaseElement::isLayingOut() const {
    for (const ZinqBaseElement* element = this; element; element = element->parentBaseElement()) {
        if (element->layingOut_)
            return true;
    }
    return false;
}

// Layout cache.

void ZinqBaseElement::setLayoutCacheEnabled(bool enabled) {
    // Switched off only where it was switched on: a window's other pages, collapsed, are never measured, and a
    // layout that walked all of them twice would cost as much as the page it shows.
    if (!enabled && !cacheSwitchedOn_)
        return;
    layoutCache_->setEnabled(enabled);
    passPaddings_.reset();
    cacheSwitchedOn_ = enabled;
    // A collapsed subtree is passed by: measuring does not enter it (one expanded during the layout is measured
    // without a cache). Switching off reaches every cache switched on, collapsed since or not.
    if (enabled && isCollapsed())
        return;
    // Nothing here changes the tree: the children are walked in place.
    for (const Pointer& child : children_) {
        if (ZinqBaseElement* element = child ? child->baseElement() : nullptr)
            element->setLayoutCacheEnabled(enabled);
    }
}

std::any ZinqBaseElement::cachedLayoutObject(const std::string& key) const {
    return layoutCache_->objectForKey(key);
}

void ZinqBaseElement::setCachedLayoutObject(std::any object, const std::string& key) {
    layoutCache_->setObject(std::move(object), key);
}

// Paddings and size limits.

ZinqBaseElement::Paddings ZinqBaseElement::paddings() {
    // Read once per element and full layout: the measuring and placing steps convert rects many times.
    if (passPaddings_)
        return *passPaddings_;
    Paddings paddings;
    const bool rightToLeft = isRightToLeft();
    const auto read = [&](std::string_view top, std::string_view right, std::string_view bottom,
                          std::string_view left) {
        ZinqInsets insets = ZinqMakeInsets(
            static_cast<float>(intPropertyWithName(top)), static_cast<float>(intPropertyWithName(right)),
            static_cast<float>(intPropertyWithName(bottom)), static_cast<float>(intPropertyWithName(left)));
        if (rightToLeft)
            std::swap(insets.left, insets.right);
        return insets;
    };
    paddings.outer = read(ZinqPropertyName::PaddingTop, ZinqPropertyName::PaddingRight, ZinqPropertyName::PaddingBottom,
                          ZinqPropertyName::PaddingLeft);
    paddings.inner = read(ZinqPropertyName::InnerPaddingTop, ZinqPropertyName::InnerPaddingRight,
                          ZinqPropertyName::InnerPaddingBottom, ZinqPropertyName::InnerPaddingLeft);
    paddings.layout = layoutPadding();
    if (layoutCache_->enabled())
        passPaddings_ = paddings;
    return paddings;
}

ZinqInsets ZinqBaseElement::outerPadding() {
    return paddings().outer;
}

ZinqInsets ZinqBaseElement::innerPadding() {
    return paddings().inner;
}

mac::Size ZinqBaseElement::minContentSize() {
    return {floatPropertyWithName(ZinqPropertyName::MinWidth), floatPropertyWithName(ZinqPropertyName::MinHeight)};
}

mac::Size ZinqBaseElement::maxContentSize() {
    return {floatPropertyWithName(ZinqPropertyName::MaxWidth), floatPropertyWithName(ZinqPropertyName::MaxHeight)};
}

// Rect conversions.

mac::Rect ZinqBaseElement::borderRectFromElementSize(mac::Size size) {
    return ZinqInsetRect(mac::Rect{{}, size}, paddings().outer);
}

mac::Rect ZinqBaseElement::contentRectFromBorderSize(mac::Size size) {
    return ZinqInsetRect(mac::Rect{{}, size}, paddings().inner);
}

mac::Rect ZinqBaseElement::layoutRectFromBorderSize(mac::Size size) {
    const Paddings p = paddings();
    const ZinqInsets both = ZinqMakeInsets(p.layout.top + p.inner.top, p.layout.right + p.inner.right,
                                           p.layout.bottom + p.inner.bottom, p.layout.left + p.inner.left);
    return ZinqInsetRect(mac::Rect{{}, size}, both);
}

mac::Rect ZinqBaseElement::elementRectFromBorderSize(mac::Size size) {
    return ZinqOutsetRect(mac::Rect{{}, size}, paddings().outer);
}

// Measuring.

void ZinqBaseElement::measureChildrenWithMax(mac::Size room) {
    beginUpdatingChildSizesWithMax(room);
    for (const Pointer& child : childEnumeratorForMeasurement()) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        // Collapsed children are not measured and keep their previous rects.
        if (!element || element->isCollapsed())
            continue;
        element->updateElementSizeWithMax(maxLayoutSizeForNextChild());
        lastChildHasElementSize(element->elementSize());
    }
    doneUpdatingChildSizes();
}

void ZinqBaseElement::updateElementSizeWithMax(mac::Size maxSize) {
    lastOfferedSize_ = maxSize;
    const mac::Size mn = minContentSize();
    const mac::Size mx = maxContentSize();
    const mac::Size border = borderRectFromElementSize(maxSize).size;
    const mac::Size content = contentRectFromBorderSize(border).size;
    const mac::Size available = ZinqMinSize(mx, content);
    const ZinqInsets layout = paddings().layout;
    measureChildrenWithMax(
        {available.width - layout.left - layout.right, available.height - layout.top - layout.bottom});
    const mac::Size desired = desiredContentSizeWithMax(available);
    // The minimum raises the size, the room available caps it, and the cap wins.
    setBorderSize(ZinqMinSize(available, ZinqMaxSize(mn, desired)));
}

void ZinqBaseElement::lastChildHasElementSize(mac::Size size) {
    availableLayoutSize_ = subtractChildSizeFromLayoutSize(size, availableLayoutSize_);
}

void ZinqBaseElement::setBorderSize(mac::Size size) {
    borderRect_ = mac::Rect{{}, size};
    elementRect_ = elementRectFromBorderSize(size);
    contentRect_ = contentRectFromBorderSize(size);
    layoutRect_ = layoutRectFromBorderSize(size);
    invertRectRelationship(borderRect_, elementRect_);
    // Within a full layout the parent usually places the element next, so the views would move to the origin
    // and back (and post two frame changes) for nothing; the layout moves every view once at its end instead.
    if (!layoutCache_->enabled())
        updateViewFrames();
}

void ZinqBaseElement::invertRectRelationship(mac::Rect& parent, mac::Rect& child) {
    parent.origin.x -= child.origin.x;
    parent.origin.y -= child.origin.y;
    child.origin = {};
}

// Arranging and placing.

void ZinqBaseElement::updateChildLayout() {
    if (isCollapsed())
        return;
    arrangeChildrenInRect(layoutRect_);
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->updateChildLayout();
    }
}

void ZinqBaseElement::setElementFrame(mac::Rect rect) {
    elementRect_ = rect;
    borderRect_ = borderRectFromElementSize(rect.size);
    contentRect_ = contentRectFromBorderSize(borderRect_.size);
    layoutRect_ = layoutRectFromBorderSize(borderRect_.size);
    if (!layoutCache_->enabled())
        updateViewFrames();
}

void ZinqBaseElement::setElementOrigin(mac::Point origin) {
    elementRect_.origin = origin;
    if (!layoutCache_->enabled())
        updateViewFrames();
}

void ZinqBaseElement::placeChildWithFrame(const Pointer& child, mac::Rect rect, bool allowRTL) {
    const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
    if (!element)
        return;
    if (allowRTL && isRightToLeft()) {
        // Mirrored within this element's border width.
        const ZinqInsets inner = innerPadding();
        rect.origin.x = (contentRect_.size.width + inner.left + inner.right) - rect.size.width - rect.origin.x;
    }
    element->setElementFrame(rect);
}

void ZinqBaseElement::placeChildWithOrigin(const Pointer& child, mac::Point origin, bool allowRTL) {
    const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
    if (!element)
        return;
    placeChildWithFrame(child, mac::Rect{origin, element->elementSize()}, allowRTL);
}

namespace {

enum class AxisPlace { OriginSide, Centre, FarSide };

// The child's origin on one axis: at the parent's origin (rounded up), centred (the half pixel floored, in double
// precision) or at the far end (rounded down).
float placeOnAxis(AxisPlace place, float parentOrigin, float parentLength, float childLength) {
    switch (place) {
    case AxisPlace::Centre:
        return static_cast<float>(std::floor(static_cast<double>(parentOrigin) +
                                             static_cast<double>(parentLength) * 0.5 -
                                             static_cast<double>(childLength) * 0.5));
    case AxisPlace::FarSide:
        return std::floor(parentOrigin + parentLength - childLength);
    case AxisPlace::OriginSide:
        break;
    }
    return std::ceil(parentOrigin);
}

} // namespace

mac::Rect ZinqBaseElement::applyHorizontalAlignment(int alignment, mac::Rect childRect, mac::Rect parentRect) {
    const AxisPlace place = alignment == 1   ? AxisPlace::Centre
                            : alignment == 2 ? AxisPlace::FarSide // right
                                             : AxisPlace::OriginSide;
    childRect.origin.x = placeOnAxis(place, parentRect.origin.x, parentRect.size.width, childRect.size.width);
    return childRect;
}

mac::Rect ZinqBaseElement::applyVerticalAlignment(int alignment, mac::Rect childRect, mac::Rect parentRect) {
    // y grows upwards: the top (near) is the far side of the axis, the bottom (far) its origin side.
    const AxisPlace place = alignment == 1   ? AxisPlace::Centre
                            : alignment == 2 ? AxisPlace::OriginSide
                                             : AxisPlace::FarSide;
    childRect.origin.y = placeOnAxis(place, parentRect.origin.y, parentRect.size.height, childRect.size.height);
    return childRect;
}

mac::Rect ZinqBaseElement::alignChildRectInLayoutRect(mac::Rect childRect, mac::Rect layoutRect) {
    childRect =
        applyHorizontalAlignment(intPropertyWithName(ZinqPropertyName::HorizontalAlignment), childRect, layoutRect);
    return applyVerticalAlignment(intPropertyWithName(ZinqPropertyName::VerticalAlignment), childRect, layoutRect);
}

mac::AffineTransform ZinqBaseElement::rtlLayoutTransform() {
    if (const auto* cached = layoutCache_->objectForKeyAs<mac::AffineTransform>(kCachedRTLLayoutTransform))
        return *cached;
    mac::AffineTransform transform;
    transform.translate(contentRect_.size.width, 0).scale(-1, 1);
    layoutCache_->setObject(transform, kCachedRTLLayoutTransform);
    return transform;
}
