#pragma once
// The updater's global bindings: the application's base values (with "Mode" "Update", as the updater's
// build writes it), then the Cancel button's text and state and the writing direction of the language.

#include "appshell/HSBindings.h"

class UpdateBindings : public HSBindings {
public:
    UpdateBindings() = default;
    // The base values, then "CancelButtonText" (string 2), "CancelButtonCollapsed" "false" and
    // "layout_direction".
    void resetWithResourceLoader(HSResourceLoader& loader) override;
    std::shared_ptr<wizard::Bindings> copy() const override {
        return std::shared_ptr<wizard::Bindings>(new UpdateBindings(*this));
    }

protected:
    UpdateBindings(const UpdateBindings&) = default;
};
