#include "markupview/MarkupWindow.h"

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqParser.h"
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

// A wizard page file's root (TeskWizard, TeskDialog) holds the page and its buttons side by side in one overlap
// panel; the wizard's frame puts the buttons in its button row under the page. Laid out so here: the page's other
// children in a column with the frame's margins, the buttons in a row under them at the far side (the right, or the
// left where the page reads from the right), as far apart as the frame's.
void arrangeAsTheWizard(const std::shared_ptr<ZinqElement>& root, const std::shared_ptr<MarkupFileHost>& host) {
    const std::string kind = root->elementName();
    if (kind != "TeskWizard" && kind != "TeskDialog")
        return;
    const std::shared_ptr<ZinqParser> parser = ZinqParser::parserWithHost(host);
    const std::shared_ptr<ZinqElement> column = parser->createElement("VerticalPanel");
    const std::shared_ptr<ZinqElement> body = parser->createElement("VerticalPanel");
    const std::shared_ptr<ZinqElement> buttons = parser->createElement("HorizontalPanel");
    if (!column || !body || !buttons)
        return;
    const auto set = [](const std::shared_ptr<ZinqElement>& element,
                        std::initializer_list<std::pair<const char*, const char*>> properties) {
        for (const auto& [name, value] : properties)
            element->setProperty(value, name);
    };
    set(column, {{"Id", "ViewerPageColumn"},
                 {"FillHorizontal", "true"},
                 {"HorizontalAlignment", "Right"},
                 {"InnerPaddingLeft", "22"},
                 {"InnerPaddingRight", "22"},
                 {"InnerPaddingTop", "20"},
                 {"InnerPaddingBottom", "16"},
                 {"PaddingBetweenChildren", "14"}});
    set(body, {{"Id", "ViewerPageBody"}, {"FillHorizontal", "true"}});
    set(buttons, {{"Id", "ViewerPageButtons"}, {"PaddingBetweenChildren", "10"}});
    for (const std::shared_ptr<ZinqElement>& child : root->children()) {
        root->removeChild(child);
        (child->elementName() == "Button" ? buttons : body)->addChild(child);
    }
    column->addChild(body);
    if (buttons->childCount() > 0)
        column->addChild(buttons);
    root->addChild(column);
}

} // namespace

std::unique_ptr<MarkupWindow> MarkupWindow::open(const std::string& location,
                                                 const std::shared_ptr<MarkupFileHost>& host, std::string& error) {
    std::shared_ptr<TeskView> view = TeskView::teskViewFromZinqFile(
        location, host, [&host](const std::shared_ptr<ZinqElement>& root) { arrangeAsTheWizard(root, host); });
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
    // Placed as every window of the wizard is: centred on the screen windows go on, never off it.
    window->center();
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
