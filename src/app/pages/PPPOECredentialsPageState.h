#pragma once
// The worker's question for the Internet provider's PPPoE account: user name and password, or the box that
// skips them. Next (both edits filled, or the box checked) answers the waiting worker and resumes it; the
// page stays until the worker's next notification moves the wizard on. Back of a telephone-line
// modem-router asked again goes to its DSL type page.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <string>

class ZinqElement;

class PPPOECredentialsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Next: the skip box checked, or both edits filled.
    void UpdatePPPOECredentialsPage();

private:
    bool skipChecked() const;

    std::weak_ptr<ZinqElement> m_pPPPOECredentialsRowGridPanel;
    std::weak_ptr<ZinqElement> m_pSkipPPPOECredentialsCheckbox;
};
