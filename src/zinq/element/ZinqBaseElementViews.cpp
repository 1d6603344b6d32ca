// Views, animation and focus: the views and window an element makes in a layout (border view with its helper's
// colours and corners, tool tip and visibility; content view of the kind's class; window with its style mask),
// their frames, their removal, the key-view loop, animation start and stop, and keyboard focus.

#include "zinq/element/ZinqBaseElement.h"

#include "mac/MainLoop.h"
#include "mac/appkit/View.h"
#include "mac/appkit/Window.h"
#include "zinq/host/ZinqView.h"
#include "zinq/properties/ZinqPropertyNames.h"
#include "zinq/util/ZinqAssertion.h"
#include "zinq/views/JovView.h"
#include "zinq/views/ZinqViewHelper.h"

namespace {

// Focus also moves while a modal panel runs or the mouse is tracked.
const mac::RunLoopModes kFocusModes = {mac::kDefaultRunLoopMode, "NSConnectionReplyMode", mac::kModalPanelRunLoopMode,
                                       mac::kEventTrackingRunLoopMode};

} // namespace

// Views.

std::optional<ZinqViewClass> ZinqBaseElement::viewClass() const {
    // The name serves for messages, and the function makes the view when
    // ensureViewObjectsInSuperview calls it with the initial frame. An empty optional or an empty
    // function there means the element gets no view of its own.
    return ZinqViewClass{"JovView", [](mac::Rect frame) { return std::make_shared<JovView>(frame); }};
}

std::optional<ZinqWindowClass> ZinqBaseElement::windowClass() const {
    // Only window elements use this. The mask comes from windowStyleMask, and the window made is
    // kept in window_.
    return ZinqWindowClass{"NSWindow", [](mac::Rect contentRect, unsigned styleMask) {
                               return mac::Window::create(contentRect, styleMask, mac::BackingStoreType::Buffered,
                                                          true);
                           }};
}

// Every window has a title bar; the three properties each add one control to it.
// ensureViewObjectsInSuperview reads the mask when it creates the window.
unsigned ZinqBaseElement::windowStyleMask() {
    unsigned mask = mac::kTitledWindowMask;
    if (boolPropertyWithName(ZinqPropertyName::CanClose))
        mask |= mac::kClosableWindowMask;
    if (boolPropertyWithName(ZinqPropertyName::CanResize))
        mask |= mac::kResizableWindowMask;
    if (boolPropertyWithName(ZinqPropertyName::CanMinimize))
        mask |= mac::kMiniaturizableWindowMask;
    return mask;
}

// The border view is the superview of the content view, so it is the one to hide, move or remove.
// A window element has no border view and falls back to its window's content view.
std::shared_ptr<mac::View> ZinqBaseElement::outermostView() const {
    return borderView_ ? borderView_ : contentView_;
}

// Asking for the view can run a layout of the whole tree, which is what creates the views. The
// result can still be null, so callers must check it. Code that only wants what already exists
// uses outermostView().
std::shared_ptr<mac::View> ZinqBaseElement::view() {
    // Elements that never get views (virtual and collapsed ones) would otherwise lay the tree out on every call,
    // and without end when asked during a layout.
    if (!outermostView() && !isLayingOut())
        updateTopLevelLayout();
    return outermostView();
}

// Like view(), this may run a layout first. An element that has a view answers with that view's
// window, even when that is null because the view is not installed yet; the parent is asked only
// when there is no view.
std::shared_ptr<mac::Window> ZinqBaseElement::window() {
    if (isWindow()) {
        if (!window_ && !isLayingOut())
            updateTopLevelLayout();
        return window_;
    }
    // Any other element is in the window of its outermost view; a virtual one in its nearest ancestor's.
    if (const std::shared_ptr<mac::View> outermost = view())
        return outermost->window();
    if (ZinqBaseElement* parent = parentBaseElement())
        return parent->window();
    return nullptr;
}

// Replaces the two references and nothing else: the old views are not taken out of their
// superviews, and window_ stays as it is.
void ZinqBaseElement::setViews(std::shared_ptr<mac::View> borderView, std::shared_ptr<mac::View> contentView) {
    borderView_ = std::move(borderView);
    contentView_ = std::move(contentView);
}

// Works from the top down: an element's own views are made and updated first, because its children
// are placed inside them. Calling it again is cheap for elements that already have views, since
// they are only updated.
void ZinqBaseElement::ensureViewHierarchyInSuperview(const std::shared_ptr<mac::View>& superview) {
    if (superview && isWindow())
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement",
                               "ensureViewHierarchyInSuperview:", "Trying to embed a window in another element!");
    ensureViewObjectsInSuperview(superview);
    updateBorderView();
    // Runs after the views have been created and put in the superview, so a focus request deferred
    // by findInitialFocus now has a view and, if the superview is installed, a window to act on.
    updateView(contentView_);
    // Collapsed subtrees get no new views.
    if (isCollapsed())
        return;
    const std::shared_ptr<mac::View> inner = innerContentView();
    // An element without an inner content view passes its own superview down, so the children of a
    // row or column without views become direct subviews of the nearest ancestor that has one.
    const std::shared_ptr<mac::View>& childSuperview = inner ? inner : superview;
    // The walk uses a copy of the list, so a child added or removed by a call below cannot
    // invalidate the iteration, and the copied pointers keep the children alive until it ends.
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->ensureViewHierarchyInSuperview(childSuperview);
    }
}

// The content view marks whether the element has its views: once it is set, later calls return at
// once and ignore the superview given. On each early return below the content view stays unset, so
// the next call tries again.
void ZinqBaseElement::ensureViewObjectsInSuperview(const std::shared_ptr<mac::View>& superview) {
    if (contentView_)
        return;
    // A placeholder size; updateViewFrames later applies the rectangles found by the layout.
    const mac::Rect initialFrame = mac::Rect::make(0, 0, 25, 25);
    std::shared_ptr<mac::View> borderView;
    std::shared_ptr<mac::View> contentView;
    if (isWindow()) {
        const std::optional<ZinqWindowClass> windowClass = this->windowClass();
        if (!windowClass || !windowClass->make) {
            ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "ensureViewObjectsInSuperview:", "Got a Nil window class");
            return;
        }
        window_ = windowClass->make(initialFrame, windowStyleMask());
        if (!window_)
            return;
        // The window supplies its own content view, so no border view is made and borderView_
        // stays null for window elements.
        contentView = window_->contentView();
    } else {
        const std::optional<ZinqViewClass> viewClass = this->viewClass();
        if (!viewClass || !viewClass->make)
            return; // a virtual element
        contentView = viewClass->make(initialFrame);
        if (!contentView)
            return;
        if (!dynamic_cast<ZinqView*>(contentView.get()))
            ZINQ_ASSERTION_FAILURE("ZinqBaseElement",
                                   "ensureViewObjectsInSuperview:", "%@ does not conform to ZinqView", viewClass->name);
        // The content view goes inside the border view, and only the border view is added to the
        // superview. Without a superview the pair is still made but stays detached.
        borderView = std::make_shared<JovView>(initialFrame);
        borderView->addSubview(contentView);
        if (superview)
            superview->addSubview(borderView);
    }
    // The new view is passed as an argument because contentView_ and borderView_ are set only
    // after this call; an initializeView that reads the members would not find it there.
    if (contentView)
        initializeView(contentView);
    borderView_ = std::move(borderView);
    contentView_ = std::move(contentView);
}

// A window element has no superview to leave. For others the element keeps its references, so the
// views survive the removal and outermostView() still returns them.
void ZinqBaseElement::removeViewFromParent() {
    if (isWindow())
        return;
    if (const std::shared_ptr<mac::View> outermost = outermostView())
        outermost->removeFromSuperview();
}

// Without a border view there is nothing to style. An invisible virtual element must still hide
// its children one by one, because their views sit in another element's view and no shared
// superview of their own can be hidden for them.
void ZinqBaseElement::updateBorderView() {
    if (!borderView_) {
        if (isVirtualElement() && !isVisible())
            hideChildViews();
        return;
    }
    borderView_->setHidden(!isVisible() || isHiddenByVirtualAncestor());
    if (auto* zinqView = dynamic_cast<ZinqView*>(borderView_.get()); zinqView && zinqView->viewHelper()) {
        const std::shared_ptr<ZinqViewHelper> helper = zinqView->viewHelper();
        // Anything that is not a colour becomes an empty optional, and the helper is still called
        // with it, so a border or background colour set earlier does not linger once the property
        // is gone.
        const auto colour = [this](std::string_view name) -> std::optional<mac::Color> {
            const std::optional<ZinqPropertyValue> value = propertyWithName(name, false);
            if (!value || !value->isColor())
                return std::nullopt;
            return value->color();
        };
        helper->setBorderColor(colour(ZinqPropertyName::BorderColor));
        helper->setBackgroundColor(colour(ZinqPropertyName::BackgroundColor));
        helper->setRoundedCorners(boolPropertyWithName(ZinqPropertyName::RoundedCorners));
    } else {
        ZINQ_ASSERTION_FAILURE("ZinqBaseElement", "updateBorderView", "%@ is returning a nil viewHelper",
                               std::string(zinqView ? "JovView" : "NSView"));
    }
    // Old tool tips are cleared first, so a text that has become empty leaves none behind.
    borderView_->removeAllToolTips();
    const std::string toolTip = stringPropertyWithName(ZinqPropertyName::ToolTipText);
    if (!toolTip.empty())
        borderView_->setToolTip(toolTip);
}

// The walk stops at the first ancestor that is not virtual. From there up, views are nested and a
// hidden view hides its subviews by itself. For a button in a visible row inside an invisible
// column, the row passes, the column returns true and the button is hidden.
bool ZinqBaseElement::isHiddenByVirtualAncestor() const {
    // The children of an invisible row or column stay hidden, whatever their own visibility says.
    for (ZinqBaseElement* ancestor = parentBaseElement(); ancestor && ancestor->isVirtualElement();
         ancestor = ancestor->parentBaseElement()) {
        if (!ancestor->isVisible())
            return true;
    }
    return false;
}

// An element with a border view sets its own hidden flag and stops, since its subviews follow it.
// A virtual element has no flag to set, so the call is handed down until it reaches elements with
// border views, each of which checks its virtual ancestors again.
void ZinqBaseElement::updateVisibility() {
    if (borderView_) {
        borderView_->setHidden(!isVisible() || isHiddenByVirtualAncestor());
        return;
    }
    if (!isVirtualElement())
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        if (const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child))
            element->updateVisibility();
    }
}

// Passes through nested virtual elements to the first real views below them. It only hides;
// showing them again is left to updateVisibility or updateBorderView, which weigh each element's
// own visibility.
void ZinqBaseElement::hideChildViews() {
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children) {
        const std::shared_ptr<ZinqBaseElement> element = asBaseElement(child);
        if (!element)
            continue;
        if (element->isVirtualElement())
            element->hideChildViews();
        else if (const std::shared_ptr<mac::View> outermost = element->outermostView())
            outermost->setHidden(true);
    }
}

namespace {
// The old frame must be compared before setFrame, as afterwards the two would be equal and a move
// would go unnoticed. An unmoved view is redrawn only when the caller asks for it.
void placeView(mac::View& view, mac::Rect frame, bool redrawUnmoved) {
    // A frame that changes marks the place the view leaves and the one it takes.
    const bool moved = view.frame() != frame;
    view.setFrame(frame);
    if (moved || redrawUnmoved)
        view.setNeedsDisplay(true);
}
} // namespace

void ZinqBaseElement::updateViewFrames(Redraw redraw) {
    if (isWindow()) {
        // Only the size is applied, so the window stays where it is on the screen, and its content
        // view is left to the window.
        if (window_)
            window_->setContentSize(contentRect_.size);
        return;
    }
    const bool redrawUnmoved = redraw == Redraw::AllViews;
    // borderRect_ is relative to the element's rectangle, so the element's origin is added to get
    // the place in the superview. With elementRect_ at (10, 20) and borderRect_ at (2, 3), the
    // border view goes to (12, 23).
    if (borderView_)
        placeView(*borderView_, borderRect_.offsetBy(elementRect_.origin.x, elementRect_.origin.y), redrawUnmoved);
    // The content view fills the border view from its own origin; adding the offset here as well
    // would shift it twice.
    if (contentView_)
        placeView(*contentView_, mac::Rect{{}, borderRect_.size}, redrawUnmoved);
}

// Completes the focus request that findInitialFocus had to put off for want of a view. The flag is
// cleared before the checks, so there is a single attempt: if the view refuses focus or has no
// window, the request is dropped and later updates do not take the focus from the user.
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

// The loop belongs to the window, so this recalculates it for all views there and not just for
// this element's subtree. An element without a view does nothing.
void ZinqBaseElement::createKeyViewLoop() {
    const std::shared_ptr<mac::View> outermost = outermostView();
    if (!outermost)
        return;
    if (const std::shared_ptr<mac::Window> window = outermost->window())
        window->recalculateKeyViewLoop();
}

void ZinqBaseElement::viewWillBeInstalled() {
    // Called for its side effect: it lays the tree out if there are no views yet, so that
    // findInitialFocus has something to focus. The order of these three calls matters for that
    // reason.
    view();
    findInitialFocus();
    startAnimatingAll();
}

void ZinqBaseElement::viewHasBeenRemoved() {
    stopAnimatingAll();
}

// Calls each child through the general element type, so children that are not base elements take
// part too.
void ZinqBaseElement::releaseCachedObjectsInTree() {
    releaseCachedObjects();
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children)
        child->releaseCachedObjectsInTree();
}

// An invisible element ends the descent, so nothing below it starts either, whatever the
// children's own visibility. Children start before their parent.
void ZinqBaseElement::startAnimatingAll() {
    if (!isVisible())
        return;
    const std::vector<Pointer> children = children_;
    for (const Pointer& child : children)
        child->startAnimatingAll();
    setAnimationRunning(true);
}

// Visibility is not checked here, unlike when starting, so an element that was hidden while its
// animation ran is stopped as well.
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
    // Compares identity with the window's first responder, so focus held by some other view, even
    // one inside the proxy, does not count.
    return window && window->firstResponder() == proxy;
}

// The change of first responder is queued on the main loop, not made here. A true result therefore
// means that the request was accepted; isFocused() may still be false right after it, and the
// window can still refuse.
bool ZinqBaseElement::setFocus() {
    const std::shared_ptr<mac::View> proxy = focusProxy();
    if (!proxy || !isFocusable())
        return false;
    // The view may have left its window by the time the request runs; it then has no window to ask.
    std::weak_ptr<mac::View> weakProxy = proxy;
    mac::MainLoop::main().performAfterDelay(
        0,
        [weakProxy] {
            // The queued block holds no ownership, so a pending request does not keep a discarded
            // view alive; if the view is gone by then, nothing happens.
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

// Searches depth first, the element itself before its children, and returns the first match, or
// null if nothing in the subtree has the focus.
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

// The first element in tree order with HasInitialFocus wins and ends the search. Collapsed
// elements are skipped with everything below them.
bool ZinqBaseElement::findInitialFocus() {
    if (isCollapsed())
        return false;
    if (boolPropertyWithName(ZinqPropertyName::HasInitialFocus)) {
        const std::shared_ptr<mac::View> inner = innerContentView();
        if (!inner) {
            // No view exists yet to take the focus; updateView picks the request up when the views
            // are made.
            deferredInitialFocus_ = true;
        } else if (inner->acceptsFirstResponder()) {
            if (const std::shared_ptr<mac::Window> window = inner->window())
                window->makeFirstResponder(inner);
        }
        // True says that an element claimed the initial focus, not that it received it: a view
        // that refuses, or one without a window, still ends the search.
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

// Appends to the caller's list without clearing it. An element comes before its children and
// siblings keep their order, so the list follows the tree. A tab stop without a content view adds
// nothing itself, but its children are still visited.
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
