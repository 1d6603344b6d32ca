#pragma once
// The drop-down's view: a pop-up button decorated by its ZinqViewHelper (background and border under the
// button's own drawing, the helper's cursor rect first).

#include <memory>

#include "mac/appkit/PopUpButton.h"
#include "zinq/host/ZinqView.h"

class JovPopUpButton : public mac::PopUpButton, public ZinqView {
public:
    explicit JovPopUpButton(mac::Rect frame = mac::kZeroRect);
    ~JovPopUpButton() override;

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
};
