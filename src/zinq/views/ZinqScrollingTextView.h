#pragma once
// The view of an RTF viewer: a bezelled scroll view with a vertical scroller whose document is a read-only text view
// (not editable, still selectable). The text view keeps the scroll view's content width and grows to its text's
// height (at least the visible height); when the scroll view's frame changes it follows, keeping the same part
// of the text at the top. While the text view has the keyboard focus the scroll view shows the ring.

#include <memory>

#include "mac/NotificationCenter.h"
#include "mac/appkit/AttributedString.h"
#include "mac/appkit/AttributedTextView.h"
#include "mac/appkit/ScrollView.h"
#include "zinq/host/ZinqView.h"

class ZinqScrollingTextView : public mac::ScrollView, public ZinqView {
public:
    // Views that hold subviews are made whole by this.
    static std::shared_ptr<ZinqScrollingTextView> create(mac::Rect frame = mac::kZeroRect);
    explicit ZinqScrollingTextView(mac::Rect frame = mac::kZeroRect);
    ~ZinqScrollingTextView() override;

    const std::shared_ptr<mac::AttributedTextView>& textView() const { return textView_; }
    // Replaces the text view's text; the top of the new text shows.
    void setAttributedString(const mac::AttributedString& text);

    // The text's size when laid out within the maximum width (the text view is put back as it was).
    mac::Size desiredContentSizeWithMax(mac::Size maxSize);

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    // The text view takes the content width and the height its text needs, and the scroll view lays out again;
    // the text shown at the top stays there.
    void fitTextView();

    std::shared_ptr<ZinqViewHelper> helper_;
    std::shared_ptr<mac::AttributedTextView> textView_;
    mac::ObserverToken frameObserver_ = 0;
};
