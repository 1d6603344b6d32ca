#include "markupview/MarkupWindow.h"

#include "zinq/element/ZinqElement.h"

std::unique_ptr<MarkupWindow> MarkupWindow::open(const std::string& location,
                                                 const std::shared_ptr<MarkupFileHost>& host, std::string& error) {
    std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(location, host);
    if (!view->rootElement() || view->frame().size.width <= 0 || view->frame().size.height <= 0) {
        error = "The markup file " + location +
                " gives nothing to show (it does not load, its root is a window, "
                "or it has no size).";
        return nullptr;
    }
    host->setRoot(view->rootElement());
    const mac::Rect frame = view->frame();
    auto window = mac::Window::create(mac::Rect::make(0, 0, frame.size.width, frame.size.height),
                                      mac::kTitledWindowMask | mac::kClosableWindowMask);
    window->setTitle(location.substr(location.find_last_of('/') + 1));
    window->setContentView(view);
    // Laid out again in its window: the key-view loop is the window's, so Tab walks the page's controls.
    view->rootElement()->updateLayoutAll();
    return std::unique_ptr<MarkupWindow>(new MarkupWindow(std::move(view), std::move(window), host));
}

MarkupWindow::MarkupWindow(std::shared_ptr<TeskView> view, std::shared_ptr<mac::Window> window,
                           const std::shared_ptr<MarkupFileHost>& host)
    : view_(std::move(view)), window_(std::move(window)), peer_(std::make_unique<macgtk::GtkWindowPeer>(window_)),
      host_(host) {
    // A layout the page asked for (a hovered link's colour) shows at once.
    host->setDidUpdate([peer = peer_.get()] { peer->setNeedsDisplay(); });
}

MarkupWindow::~MarkupWindow() {
    if (const std::shared_ptr<MarkupFileHost> host = host_.lock())
        host->setDidUpdate(nullptr);
    peer_.reset();
    window_->setContentView(nullptr);
}
