#pragma once
// The DSL question's line page: VPI, VCI (digits only, Next while both are in range) and multiplexing,
// filled from the chosen provider. Next hands the line to the worker and goes to the connection type;
// Back: the provider list when a provider was chosen, else the region page.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class DSLSettingsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;

private:
    std::shared_ptr<ZinqElement> m_vpiEditBox;
    std::shared_ptr<ZinqElement> m_vciEditBox;
    std::shared_ptr<ZinqElement> m_muxDropDown;
};
