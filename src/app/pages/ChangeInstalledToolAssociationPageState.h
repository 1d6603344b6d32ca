#pragma once
// The worker's question when the management tool on this Mac already knows another router: whether it
// should go with this one. Next answers the waiting worker with the choice. Shown twice at most in a run.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ChangeInstalledToolAssociationPageState : public SetupWizardState {
public:
    // The question is shown at most this often in a run; asked again, the set-up fails.
    static constexpr std::uint32_t kMaximumPageViews = 2;

    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool shouldEnterState() override { return countPageViews < kMaximumPageViews; }
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    // The model's name as the page shows it; none for none.
    std::optional<std::string> getFriendlyModelName(const std::optional<std::string>& modelName);

    std::uint32_t countPageViews = 0;
};
