/*
 * Loads a markup file and places its root's view inside this one. The root passes through fixed
 * steps: it is loaded, checked not to be a window, kept, handed to the caller for changes, told of
 * the installation, and only then asked for its view. The destructor ends what the installation
 * began.
 */
#include "zinq/views/TeskView.h"

#include "zinq/element/ZinqBaseElement.h"
#include "zinq/parser/ZinqParser.h"
#include "zinq/util/ZinqAssertion.h"

std::shared_ptr<TeskView> TeskView::teskViewFromZinqFile(const std::string& location,
                                                         const std::shared_ptr<ZinqHost>& host,
                                                         const TreeChange& beforeShown) {
    auto view = std::make_shared<TeskView>();
    view->showZinqFile(location, host, beforeShown);
    return view;
}

void TeskView::showZinqFile(const std::string& location, const std::shared_ptr<ZinqHost>& host,
                            const TreeChange& beforeShown) {
    const std::shared_ptr<ZinqElement> root = ZinqParser::parserWithHost(host)->loadFile(location);
    if (!root)
        return;
    if (const auto element = std::dynamic_pointer_cast<ZinqBaseElement>(root); element && element->isWindow()) {
        // Its view would be the window's own content view.
        ZINQ_ASSERTION_FAILURE("TeskView", "initFromZinqFile:host:", "Trying to embed a window in another element!");
        return;
    }
    // Kept only after both checks, so the destructor notifies no root that was refused. A root
    // without a view is still kept and notified.
    rootElement_ = root;
    if (beforeShown)
        beforeShown(root);
    root->viewWillBeInstalled();
    const std::shared_ptr<mac::View> rootView = root->view();
    if (!rootView)
        return;
    // The frame is taken over before the root view is added as a subview.
    setFrame(rootView->frame());
    addSubview(rootView);
}

TeskView::~TeskView() {
    if (rootElement_)
        rootElement_->viewHasBeenRemoved();
}
