#pragma once
// What the no-adapters and no-networks pages share: the worker waits while the user fixes a missing network
// adapter or network, and Next lets it look again. Each is shown at most twice in a session (its own count).

#include "app/state/SetupWizardState.h"

#include <memory>

class AdapterOrNetworkMissingPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool shouldEnterState() override { return countPageViews_ < 2; }
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    int countPageViews() const { return countPageViews_; }

private:
    int countPageViews_ = 0; // over the whole session
};
