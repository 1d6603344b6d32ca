#pragma once
// The set-up application's binding table: the shared values (HSBindings), then the set-up's own (the
// buttons' first states, the router model's values, whether the router is already set up, the support
// site of the set-up key's model).

#include "appshell/HSBindings.h"
#include "services/ProductIdentity.h"

class SetupBindings : public HSBindings {
public:
    SetupBindings() = default;
    // The common values, then the set-up application's (which replace NextButtonEnabled,
    // BackButtonEnabled and IsMainstream).
    void resetWithResourceLoader(HSResourceLoader& loader) override;
    std::shared_ptr<wizard::Bindings> copy() const override {
        return std::shared_ptr<wizard::Bindings>(new SetupBindings(*this));
    }

protected:
    SetupBindings(const SetupBindings&) = default;
};

// The router utilities' model tables, as the model bindings read them.
RouterModelTables SetupRouterModelTables();
