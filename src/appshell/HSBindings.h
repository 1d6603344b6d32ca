#pragma once
// The application's base binding table, the parent of the wizard's global bindings: the values common
// to the set-up application and the updater (each program's table adds its own: SetupBindings,
// UpdateBindings). A reset writes every value again, so a change of language refreshes each text;
// between resets the pages overwrite single values. Values are strings, switches "true"/"false".

#include "services/ProductIdentity.h"
#include "wizard/bindings/Bindings.h"

#include <string>

class HSResourceLoader;

// A switch as a binding or a markup property holds it: "true" or "false".
inline std::string BindingSwitch(bool value) {
    return value ? "true" : "false";
}

class HSBindings : public wizard::Bindings {
public:
    HSBindings() = default;
    // The common values, in their fixed order.
    virtual void resetWithResourceLoader(HSResourceLoader& loader);
    // "layout_direction": "RightToLeft" when the loader's language is written right to left.
    void setLayoutDirectionWithResourceLoader(HSResourceLoader& loader);
    std::shared_ptr<wizard::Bindings> copy() const override {
        return std::shared_ptr<wizard::Bindings>(new HSBindings(*this));
    }

    // The maker's support line shown on the pages.
    static constexpr const char* kCustomerSupportPhone = "+1 555 0134 2270";

protected:
    HSBindings(const HSBindings&) = default;
};
