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
