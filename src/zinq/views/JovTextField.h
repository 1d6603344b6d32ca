#pragma once
// The edit elements' two fields, a plain and a masked one, each with its view helper (background, border, focus
// ring and cursor rect of the element's own look) before the field's own drawing.

#include <memory>

#include "mac/appkit/TextField.h"
#include "zinq/host/ZinqView.h"
#include "zinq/views/ZinqViewHelper.h"

template <typename Field> class JovFieldWithHelper : public Field, public ZinqView {
public:
    explicit JovFieldWithHelper(mac::Rect frame = mac::kZeroRect)
        : Field(frame), helper_(ZinqViewHelper::helperForView(*this)) {}
    ~JovFieldWithHelper() override { helper_->viewWillBeDestroyed(); }

    void drawRect(mac::Rect rect) override {
        helper_->drawRect(rect);
        Field::drawRect(rect);
    }
    void resetCursorRects() override {
        helper_->resetCursorRects();
        Field::resetCursorRects();
    }
    std::shared_ptr<ZinqViewHelper> viewHelper() override { return helper_; }

private:
    std::shared_ptr<ZinqViewHelper> helper_;
};

using JovTextField = JovFieldWithHelper<mac::TextField>;
using JovSecureTextField = JovFieldWithHelper<mac::SecureTextField>;
