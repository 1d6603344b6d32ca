// The parts of layout, views, animation and focus that the tree itself needs: the full layout's frame (cache on,
// bindings validated), the element's views and window, their removal, the border view's visibility and tool
// tip, and keyboard focus.

#include "zinq/element/ZinqBaseElement.h"

#include "mac/MainLoop.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/resources/ZinqObjectCache.h"

namespace {

// Focus also moves while a modal panel runs or the mouse is tracked.
const mac::RunLoopModes kFocusModes = {mac::kDefaultRunLoopMode, "NSConnectionReplyMode", mac::kModalPanelRunLoopMode,
                                       mac::kEventTrackingRunLoopMode};

} // namespace

// Layout.

void ZinqBaseElement::updateLayoutAll() {
    setLayoutCacheEnabled(true);
    validateLoadedBindingsInTree();
    setLayoutCacheEnabled(false);
}

void ZinqBaseElement::updateTopLevelLayout() {
    if (const std::shared_ptr<ZinqElementParent> parent = parent_.lock())
        parent->updateTopLevelLayout();
    else
        updateLayoutAll();
}

void ZinqBaseElement::setLayoutCacheEnabled(bool enabled) {
    layoutCache_->setEnabled(enabled);
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->setLayoutCacheEnabled(enabled);
    }
}

// Views.

std::shared_ptr<mac::View> ZinqBaseElement::outermostView() const {
    return borderView_ ? borderView_ : contentView_;
}

std::shared_ptr<mac::View> ZinqBaseElement::view() {
    if (!outermostView())
        updateTopLevelLayout();
    return outermostView();
}

std::shared_ptr<mac::Window> ZinqBaseElement::window() {
    if (!window_)
        updateTopLevelLayout();
    return window_;
}

void ZinqBaseElement::setViews(std::shared_ptr<mac::View> borderView, std::shared_ptr<mac::View> contentView) {
    borderView_ = std::move(borderView);
    contentView_ = std::move(contentView);
}

void ZinqBaseElement::removeViewFromParent() {
    if (isWindow())
        return;
    if (const std::shared_ptr<mac::View> outermost = outermostView())
        outermost->removeFromSuperview();
}

void ZinqBaseElement::updateBorderView() {
    if (!borderView_)
        return;
    borderView_->setHidden(!isVisible());
    borderView_->removeAllToolTips();
    const std::string toolTip = stringPropertyWithName(ZinqPropertyName::ToolTipText);
    if (!toolTip.empty())
        borderView_->setToolTip(toolTip);
}

void ZinqBaseElement::updateView(const std::shared_ptr<mac::View>&) {
    if (!deferredInitialFocus_)
        return;
    deferredInitialFocus_ = false;
    const std::shared_ptr<mac::View> inner = innerContentView();
    if (!inner || !inner->acceptsFirstResponder())
        return;
    if (const std::shared_ptr<mac::Window> window = inner->window())
        window->makeFirstResponder(inner);
}

void ZinqBaseElement::viewWillBeInstalled() {
    view();
    findInitialFocus();
    startAnimatingAll();
}

void ZinqBaseElement::viewHasBeenRemoved() {
    stopAnimatingAll();
}

void ZinqBaseElement::releaseCachedObjectsInTree() {
    releaseCachedObjects();
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children)
        child->releaseCachedObjectsInTree();
}

void ZinqBaseElement::startAnimatingAll() {
    if (!isVisible())
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children)
        child->startAnimatingAll();
    setAnimationRunning(true);
}

void ZinqBaseElement::stopAnimatingAll() {
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->stopAnimatingAll();
    }
    setAnimationRunning(false);
}

// Focus.

bool ZinqBaseElement::isFocused() {
    const std::shared_ptr<mac::View> proxy = focusProxy();
    if (!proxy)
        return false;
    const std::shared_ptr<mac::Window> window = proxy->window();
    return window && window->firstResponder() == proxy;
}

bool ZinqBaseElement::setFocus() {
    const std::shared_ptr<mac::View> proxy = focusProxy();
    if (!proxy || !isFocusable())
        return false;
    // The view may have left its window by the time the request runs; it then has no window to ask.
    std::weak_ptr<mac::View> weakProxy = proxy;
    mac::MainLoop::main().performAfterDelay(
        0,
        [weakProxy] {
            const std::shared_ptr<mac::View> view = weakProxy.lock();
            if (!view)
                return;
            if (const std::shared_ptr<mac::Window> window = view->window())
                window->makeFirstResponder(view);
        },
        kFocusModes);
    proxy->setNeedsDisplay(true);
    return true;
}

ZinqElement::Pointer ZinqBaseElement::focusedChild() {
    if (isFocusable() && isFocused())
        return shared_from_this();
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (Pointer found = child->focusedChild())
            return found;
    }
    return nullptr;
}

bool ZinqBaseElement::findInitialFocus() {
    if (isCollapsed())
        return false;
    if (boolPropertyWithName(ZinqPropertyName::HasInitialFocus)) {
        const std::shared_ptr<mac::View> inner = innerContentView();
        if (!inner) {
            deferredInitialFocus_ = true;
        } else if (inner->acceptsFirstResponder()) {
            if (const std::shared_ptr<mac::Window> window = inner->window())
                window->makeFirstResponder(inner);
        }
        return true;
    }
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (element && element->findInitialFocus())
            return true;
    }
    return false;
}

void ZinqBaseElement::collectTabStopViews(std::vector<std::shared_ptr<mac::View>>& views) {
    if (isCollapsed())
        return;
    if (isTabStop() && contentView_)
        views.push_back(contentView_);
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->collectTabStopViews(views);
    }
}
