#pragma once
// The DSL question's connection type (PPPoE, PPPoA, IPoA, bridged, routed). Next hands it to the worker:
// a type with fixed addresses goes to the addresses page, a first answer or bridged resumes the worker,
// else the PPPoE account page. Back: the line page.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DSLTypePageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;

private:
    // The type of the first selected button (PPPoE, PPPoA, IPoA, bridged), else routed (5).
    std::int32_t selectedType() const;

    std::shared_ptr<ZinqElement> m_pdslTypePPPoERadioButton;
    std::shared_ptr<ZinqElement> m_pdslTypePPPoARadioButton;
    std::shared_ptr<ZinqElement> m_pdslTypeIPoARadioButton;
    std::shared_ptr<ZinqElement> m_pdslType1483BridgedDynamicRadioButton;
    std::shared_ptr<ZinqElement> m_pdslType1483RoutedRadioButton;
};
