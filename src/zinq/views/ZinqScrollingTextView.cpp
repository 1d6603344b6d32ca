/*
 * Wraps a text view in a scroll view and refits it whenever the frame or the text changes.
 * create() must be used rather than the constructor alone, because it installs the text view as
 * the document. fitTextView then does the sizing for creation, frame changes and new text, and
 * holds the reading position.
 */
#include "zinq/views/ZinqScrollingTextView.h"

#include <algorithm>

#include "zinq/views/ZinqViewHelper.h"

std::shared_ptr<ZinqScrollingTextView> ZinqScrollingTextView::create(mac::Rect frame) {
    auto view = std::make_shared<ZinqScrollingTextView>(frame);
    view->setHasVerticalScroller(true);
    view->setBorderType(mac::BorderType::BezelBorder);
    view->textView_->setFrame(mac::Rect{{}, view->contentSize()});
    // Done here and not in the constructor: the helper takes a shared pointer to this view, which
    // exists only once make_shared has returned.
    view->setDocumentView(view->textView_);
    // The text inside takes the keyboard focus; the scroll view shows it, with a ring round the whole box.
    view->helper_->setInterceptFocusOfView(view->textView_.get());
    view->fitTextView();
    return view;
}

ZinqScrollingTextView::ZinqScrollingTextView(mac::Rect frame)
    : mac::ScrollView(frame), helper_(ZinqViewHelper::helperForView(*this)),
      textView_(std::make_shared<mac::AttributedTextView>(frame)) {
    // The helper has the view post its frame changes.
    frameObserver_ = mac::NotificationCenter::defaultCenter().addObserverOfSender(
        mac::kViewFrameDidChangeNotification, static_cast<const mac::View*>(this),
        [this](const mac::Notification& notification) {
            const auto* const* changed = std::any_cast<const mac::View*>(&notification.object);
            if (changed && *changed == this)
                fitTextView();
        });
}

ZinqScrollingTextView::~ZinqScrollingTextView() {
    mac::NotificationCenter::defaultCenter().removeObserver(frameObserver_);
    helper_->viewWillBeDestroyed();
}

void ZinqScrollingTextView::fitTextView() {
    // Frame changes can arrive before create() has installed the document.
    if (textView_->superview() == nullptr)
        return; // not yet the document view
    const std::shared_ptr<mac::ClipView> clip = contentView();
    // How far below the document's top the visible part begins (scroll points count from the bottom).
    const float fromTop = textView_->frame().size.height - clip->frame().size.height - clip->scrollPoint().y;
    tile();
    const mac::Size visible = contentSize();
    // The width is set first because the text wraps to it, and heightForText must measure at the
    // new width. The second call sets the height: text of 120 in a visible height of 200 gives
    // 200, text of 700 gives 700.
    textView_->setFrameSize(mac::Size{visible.width, textView_->frame().size.height});
    textView_->setFrameSize(mac::Size{visible.width, std::max(visible.height, textView_->heightForText())});
    const float height = textView_->frame().size.height;
    clip->scrollToPoint(mac::Point{0, height - clip->frame().size.height - std::max(0.0f, fromTop)});
    setNeedsDisplay(true);
}

void ZinqScrollingTextView::setAttributedString(const mac::AttributedString& text) {
    textView_->setAttributedString(text);
    // Fitting keeps the old distance from the top, so the scroll to the top has to follow it.
    fitTextView();
    scrollToTop();
}

mac::Size ZinqScrollingTextView::desiredContentSizeWithMax(mac::Size maxSize) {
    // Borrows the live text view for measuring. The frame observer listens to the scroll view
    // alone, so these passing sizes do not set off a refit.
    const mac::Size kept = textView_->frame().size;
    textView_->setFrameSize(maxSize);
    textView_->sizeToFit();
    const mac::Size taken = textView_->frame().size;
    textView_->setFrameSize(kept);
    return taken;
}

void ZinqScrollingTextView::drawRect(mac::Rect rect) {
    helper_->drawRect(rect);
    mac::ScrollView::drawRect(rect);
}

void ZinqScrollingTextView::resetCursorRects() {
    helper_->resetCursorRects();
}
