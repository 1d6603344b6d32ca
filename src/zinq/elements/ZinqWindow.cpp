/*
 * Connects an element to its native window: colour and title go out to the window, and the close
 * request comes back and is passed to the host. The window is not stored; it is looked up through
 * the given view or the first child's view, and without one nothing is applied.
 */
#include "zinq/elements/ZinqWindow.h"

#include "zinq/host/ZinqHost.h"
#include "zinq/properties/ZinqPropertyNames.h"

void ZinqWindow::applyBackgroundColor(mac::Window& window) {
    const std::optional<ZinqPropertyValue> colour = propertyWithName(ZinqPropertyName::BackgroundColor);
    // A missing value or one that is not a colour leaves the window's present background.
    if (colour && colour->isColor())
        window.setBackgroundColor(colour->color());
}

void ZinqWindow::initializeView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::initializeView(view);
    const std::shared_ptr<mac::Window> window = view ? view->window() : nullptr;
    if (!window)
        return;
    applyBackgroundColor(*window);
    // The delegate is set only here, so the view must already lie in its window at this point;
    // updateView later repeats the colour but not the delegate.
    window->setDelegate(std::static_pointer_cast<ZinqWindow>(shared_from_this()));
}

void ZinqWindow::updateView(const std::shared_ptr<mac::View>& view) {
    ZinqBaseElement::updateView(view);
    const std::shared_ptr<mac::Window> window = view ? view->window() : nullptr;
    if (!window)
        return;
    applyBackgroundColor(*window);
    window->setTitle(stringPropertyWithName(ZinqPropertyName::Title));
}

bool ZinqWindow::handlePropertyChanged(std::string_view name) {
    // The base class's answer is returned unchanged, even when the colour is applied below.
    const bool handled = ZinqBaseElement::handlePropertyChanged(name);
    if (name == ZinqPropertyName::BackgroundColor && childCount() > 0) {
        // The child's view lies in the window's content view, so its window is this element's window.
        const std::shared_ptr<ZinqBaseElement> child = asBaseElement(childAtIndex(0));
        const std::shared_ptr<mac::View> childView = child ? child->outermostView() : nullptr;
        if (const std::shared_ptr<mac::Window> window = childView ? childView->window() : nullptr)
            applyBackgroundColor(*window);
    }
    return handled;
}

mac::Size ZinqWindow::desiredContentSizeWithMax(mac::Size) {
    if (childCount() == 0)
        return {};
    // The maximum offered plays no part: the size is whatever the child reports.
    const std::shared_ptr<ZinqBaseElement> child = asBaseElement(childAtIndex(0));
    return child ? child->elementSize() : mac::Size{};
}

bool ZinqWindow::windowShouldClose(mac::Window&) {
    const std::shared_ptr<ZinqHost> host = this->host();
    return host && host->windowElementShouldClose(shared_from_this());
}
