#include "mac/appkit/Window.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

namespace mac {

namespace {

int nextWindowNumber() {
    static std::atomic<int> counter{0};
    return ++counter;
}

void collectKeyViews(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& views) {
    if (view->isHidden())
        return;
    if (view->acceptsFirstResponder())
        views.push_back(view);
    for (const std::shared_ptr<View>& subview : view->subviews())
        collectKeyViews(subview, views);
}

} // namespace

std::shared_ptr<Window> Window::create(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer) {
    auto window = std::make_shared<Window>(contentRect, styleMask, backing, defer);
    window->setContentView(std::make_shared<View>(Rect{{}, contentRect.size}));
    return window;
}

Window::Window(Rect contentRect, unsigned styleMask, BackingStoreType backing, bool defer)
    : m_windowNumber(nextWindowNumber()), m_styleMask(styleMask), m_backing(backing), m_deferred(defer),
      m_frame(contentRect) {}

Window::~Window() {
    if (m_contentView)
        m_contentView->m_window.reset();
}

void Window::setFrame(Rect frame) {
    m_frame = frame;
    if (m_contentView)
        m_contentView->setFrame(Rect{{}, frame.size});
}

void Window::setContentSize(Size size) {
    setFrame(Rect{m_frame.origin, size});
}

void Window::setContentView(std::shared_ptr<View> view) {
    if (m_contentView) {
        m_contentView->m_window.reset();
        viewLeftWindow(*m_contentView);
    }
    m_contentView = std::move(view);
    if (!m_contentView)
        return;
    m_contentView->removeFromSuperview();
    m_contentView->m_window = weak_from_this();
    m_contentView->setFrame(Rect{{}, m_frame.size});
}

void Window::makeKeyAndOrderFront() {
    m_visible = true;
    m_key = true;
}

void Window::close() {
    m_visible = false;
    m_key = false;
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& view) {
    if (view && view->window().get() != this)
        return false;
    const std::shared_ptr<View> current = m_firstResponder.lock();
    if (current == view)
        return true;
    if (current && !current->resignFirstResponder())
        return false;
    m_firstResponder.reset();
    if (view && view->becomeFirstResponder())
        m_firstResponder = view;
    return true;
}

bool Window::keyDown(const Event& event) {
    const bool pressesDefault = event.characters.size() == 1 && (event.characters[0] == kEnterCharacter ||
                                                                 event.characters[0] == kCarriageReturnCharacter);
    if (pressesDefault) {
        const std::shared_ptr<View> button = m_defaultButton.lock();
        if (button && button->window().get() == this && !button->isHiddenOrHasHiddenAncestor()) {
            button->performClick();
            return true;
        }
    }
    if (const std::shared_ptr<View> responder = m_firstResponder.lock()) {
        responder->keyDown(event);
        return true;
    }
    return false;
}

void Window::sendEvent(const Event& event) {
    if (event.type == Event::Type::KeyDown)
        keyDown(event);
}

void Window::recalculateKeyViewLoop() {
    std::vector<std::shared_ptr<View>> views;
    if (m_contentView)
        collectKeyViews(m_contentView, views);
    // Top edge first (y grows upwards), then the left edge.
    std::stable_sort(views.begin(), views.end(), [](const std::shared_ptr<View>& a, const std::shared_ptr<View>& b) {
        const Rect ra = a->frameInWindow();
        const Rect rb = b->frameInWindow();
        if (ra.maxY() != rb.maxY())
            return ra.maxY() > rb.maxY();
        return ra.minX() < rb.minX();
    });
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->setNextKeyView(views[(i + 1) % views.size()]);
    m_initialFirstResponder = views.empty() ? std::weak_ptr<View>() : std::weak_ptr<View>(views.front());
}

void Window::viewLeftWindow(const View& view) {
    const auto inside = [&view](const std::weak_ptr<View>& weak) {
        const std::shared_ptr<View> held = weak.lock();
        return held && held->isDescendantOf(view);
    };
    if (inside(m_firstResponder))
        m_firstResponder.reset();
    if (inside(m_defaultButton))
        m_defaultButton.reset();
}

} // namespace mac
