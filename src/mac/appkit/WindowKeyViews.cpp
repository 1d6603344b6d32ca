#include "mac/appkit/Window.h"

namespace mac {

namespace {

// The views of the loop in order, starting after `from` (or at the initial first responder).
std::vector<std::shared_ptr<View>> loopFrom(const std::shared_ptr<View>& start) {
    std::vector<std::shared_ptr<View>> loop;
    for (std::shared_ptr<View> view = start; view; view = view->nextKeyView()) {
        if (!loop.empty() && view == loop.front())
            break;
        if (loop.size() > 10000)
            break; // a malformed loop that does not come back to its start
        loop.push_back(view);
    }
    return loop;
}

bool takesFocus(const std::shared_ptr<View>& view) {
    return !view->isHiddenOrHasHiddenAncestor() && view->acceptsFirstResponder();
}

} // namespace

bool Window::selectNextKeyView() {
    const std::shared_ptr<View> current = firstResponder();
    const std::vector<std::shared_ptr<View>> loop = loopFrom(current ? current : initialFirstResponder());
    if (loop.empty())
        return false;
    // From the window itself the first candidate is the loop's start; from a view, the one after it.
    for (std::size_t i = current ? 1 : 0; i < loop.size(); ++i) {
        if (takesFocus(loop[i]) && makeFirstResponder(loop[i]))
            return true;
    }
    return false;
}

bool Window::selectPreviousKeyView() {
    const std::shared_ptr<View> current = firstResponder();
    const std::vector<std::shared_ptr<View>> loop = loopFrom(current ? current : initialFirstResponder());
    if (loop.empty())
        return false;
    for (std::size_t i = loop.size(); i-- > (current ? 1 : 0);) {
        if (takesFocus(loop[i]) && makeFirstResponder(loop[i]))
            return true;
    }
    return false;
}

} // namespace mac
