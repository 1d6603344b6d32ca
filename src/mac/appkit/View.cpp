#include "mac/appkit/View.h"

#include "mac/appkit/Window.h"

#include <algorithm>

namespace mac {

void View::addSubview(const std::shared_ptr<View>& view) {
    if (!view || view.get() == this || isDescendantOf(*view))
        return;
    view->removeFromSuperview();
    view->m_superview = weak_from_this();
    m_subviews.push_back(view);
}

void View::removeFromSuperview() {
    const std::shared_ptr<View> superview = m_superview.lock();
    m_superview.reset();
    if (!superview)
        return;
    // The superview's list may hold the last reference to this view.
    const std::shared_ptr<View> keepAlive = shared_from_this();
    std::erase_if(superview->m_subviews, [this](const std::shared_ptr<View>& view) { return view.get() == this; });
    if (const std::shared_ptr<Window> window = superview->window())
        window->viewLeftWindow(*this);
}

// The chain is walked with plain pointers: a view that is still some view's superview is alive, and a view
// that was never shared (a stack view in a test) has no shared_from_this to give.
bool View::isDescendantOf(const View& view) const {
    for (const View* current = this; current; current = current->m_superview.lock().get()) {
        if (current == &view)
            return true;
    }
    return false;
}

std::shared_ptr<Window> View::window() const {
    const View* current = this;
    while (const View* superview = current->m_superview.lock().get())
        current = superview;
    return current->m_window.lock();
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* current = this; current; current = current->m_superview.lock().get()) {
        if (current->m_hidden)
            return true;
    }
    return false;
}

Rect View::frameInWindow() const {
    Rect rect = m_frame;
    for (std::shared_ptr<View> current = superview(); current; current = current->superview()) {
        if (!current->superview())
            break; // the content view's own frame is the window's content rect
        rect.origin.x += current->m_frame.origin.x;
        rect.origin.y += current->m_frame.origin.y;
    }
    return rect;
}

} // namespace mac
