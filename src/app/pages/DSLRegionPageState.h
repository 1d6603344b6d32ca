#pragma once
// The DSL question's first page: the country or region, a row per region of the worker's "DslSettings", or
// "not in the list" (the line page next). A region with its line settings alone answers the worker at
// once (or asks for fixed addresses); others go on to the provider list.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class DSLRegionPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;

private:
    void next();

    std::shared_ptr<ZinqElement> m_pregionsListBox;
    std::shared_ptr<ZinqElement> m_pregionsCheckbox;
};
