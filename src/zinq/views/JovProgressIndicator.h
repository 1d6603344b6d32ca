#pragma once
// The platform's progress indicator as a toolkit view: its helper draws background and border first, then the
// indicator draws itself. No element kind uses it; it is there for code that wants a native-looking bar.

#include <memory>

#include "mac/appkit/ProgressIndicator.h"
#include "zinq/host/ZinqView.h"

class JovProgressIndicator : public mac::ProgressIndicator, public ZinqView {
public:
    explicit JovProgressIndicator(mac::Rect frame = mac::kZeroRect);
    ~JovProgressIndicator() override;

    void drawRect(mac::Rect rect) override;
    void resetCursorRects() override;
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
};
