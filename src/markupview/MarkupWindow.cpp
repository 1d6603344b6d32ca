#include "markupview/MarkupWindow.h"

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParserImp.h"
#include "zinq/resources/ZinqDefaults.h"

namespace {

// The kind the root element was written as ("ShowAll" for <ShowAll>, "Text" for <Text.Heading>), or "".
std::string writtenKind(ZinqElement& root) {
    const ZinqBaseElement* base = root.baseElement();
    const auto defaults = base ? base->propertyDefaults() : nullptr;
    const std::string name = defaults && defaults->name() ? *defaults->name() : std::string();
    return name.substr(0, name.find('.'));
}

} // namespace

std::unique_ptr<MarkupWindow> MarkupWindow::open(const std::string& location,
                                                 const std::shared_ptr<MarkupFileHost>& host, std::string& error) {
    std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(location, host);
    // A file of another kind (a review file, a settings file) loads as a placeholder block: it is no page.
    if (const auto root = view->rootElement()) {
        if (const std::string kind = writtenKind(*root); !kind.empty() && !ZinqParserImp::elementIsRegistered(kind)) {
            error = "The markup file " + location + " is no markup page: its root element <" + kind +
                    "> is none of the toolkit's.";
            return nullptr;
        }
    }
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
