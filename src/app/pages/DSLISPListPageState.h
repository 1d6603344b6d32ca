#pragma once
// The DSL question's provider list: the Internet providers of the chosen region from the bundle's ISP
// database. The chosen provider's line goes to the worker and into the line page's boxes; one that needs no
// fixed addresses resumes the worker at once, one that does goes to the addresses page. "Not in the list"
// goes to the line page with the region's usual line. Back: the region page.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class DSLISPListPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;

private:
    bool next();

    std::shared_ptr<ZinqElement> m_pispsListBox;
    std::shared_ptr<ZinqElement> m_pispsCheckbox;
};
