#pragma once
// The plain toolkit view: a view with a helper and nothing else. It is the border view around every element's
// content view and the default content view of elements and panels; the helper paints its background and
// border. Other toolkit views follow the same pattern: the helper is made with the view, drawn first, asked for
// its cursor rect first.

#include <memory>

#include "mac/appkit/View.h"
#include "zinq/host/ZinqView.h"

class JovView : public mac::View, public ZinqView {
public:
    explicit JovView(mac::Rect frame = mac::kZeroRect);
    ~JovView() override;

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }
    bool isOpaque() const override;

private:
    std::shared_ptr<ZinqViewHelper> helper_;
};

// A plain toolkit view whose clicks all belong to one of its subviews, its click target: a hit anywhere inside
// it (on the target's siblings too) is answered with the target, so a check box's label takes clicks as part of
// its mark, as a button's title does. Without a shown target among its subviews it hit-tests as a JovView.
class JovClickTargetView : public JovView {
public:
    using JovView::JovView;

    // Held weakly: the view's subviews are its own.
    void setClickTarget(const std::shared_ptr<mac::View>& target) { clickTarget_ = target; }
    std::shared_ptr<mac::View> hitTest(mac::Point point) override;

private:
    std::weak_ptr<mac::View> clickTarget_;
};
