/*
 * Shows wrapped attributed text inside a small inset and turns key presses into scrolling. A click
 * makes the view first responder; a key press then looks up the nearest enclosing scroll view and
 * moves that, not the text view itself. Measuring and drawing take the same inset off the width,
 * so the computed height fits the lines drawn.
 */
#include "mac/appkit/AttributedTextView.h"

#include <algorithm>

#include "mac/appkit/GraphicsContext.h"
#include "mac/appkit/ScrollView.h"
#include "mac/appkit/Window.h"

namespace mac {

// Only a redraw is requested: the frame keeps its height until sizeToFit is called.
void AttributedTextView::setAttributedString(AttributedString text) {
    text_ = std::move(text);
    setNeedsDisplay(true);
}

float AttributedTextView::heightForText() const {
    // The floor of 1 keeps a very narrow view from asking for width 0, which the backend takes as
    // no limit: a frame 4 wide leaves 0 after the insets and is measured at 1.
    const float width = std::max(1.0f, frame().size.width - 2 * kInset);
    const float textHeight = text_.isEmpty() ? 0.0f : text_.sizeWithMaxWidth(width).height;
    return textHeight + 2 * kInset;
}

std::shared_ptr<ScrollView> AttributedTextView::enclosingScrollView() const {
    for (std::shared_ptr<View> view = superview(); view; view = view->superview()) {
        if (auto scrollView = std::dynamic_pointer_cast<ScrollView>(view))
            return scrollView;
    }
    return nullptr;
}

void AttributedTextView::mouseDown(const Event&) {
    if (const std::shared_ptr<Window> window = this->window())
        window->makeFirstResponder(shared_from_this());
}

void AttributedTextView::keyDown(const Event& event) {
    const std::shared_ptr<ScrollView> scrollView = enclosingScrollView();
    if (!scrollView)
        return;
    const std::string& key = event.characters;
    const bool shift = (event.modifierFlags & kShiftKeyMask) != 0;
    if (key == kDownArrowFunctionKey) {
        scrollView->scrollLines(1, scrollView->lineScroll());
    } else if (key == kUpArrowFunctionKey) {
        scrollView->scrollLines(-1, scrollView->lineScroll());
    } else if (key == kPageDownFunctionKey || (key == " " && !shift)) {
        scrollView->scrollLines(1, scrollView->pageScroll());
    } else if (key == kPageUpFunctionKey || (key == " " && shift)) {
        scrollView->scrollLines(-1, scrollView->pageScroll());
    } else if (key == kHomeFunctionKey) {
        scrollView->scrollToTop();
    } else if (key == kEndFunctionKey) {
        // End keeps the horizontal position and changes only y.
        if (const std::shared_ptr<ClipView> clip = scrollView->contentView())
            clip->scrollToPoint(Point{clip->scrollPoint().x, 0});
    } else {
        // A key that scrolls nothing leaves before the redraw request.
        return;
    }
    scrollView->setNeedsDisplay(true);
}

void AttributedTextView::drawRect(Rect) {
    GraphicsContext* context = GraphicsContext::currentContext();
    if (!context)
        return;
    if (drawsBackground_) {
        context->setFillColor(background_);
        context->fillRect(bounds());
    }
    if (!text_.isEmpty())
        context->drawAttributedString(text_, bounds().insetBy(kInset, kInset));
}

} // namespace mac
