#pragma once
// What the pages of the cable instruction sequence share. They come before the worker starts (unplug the
// Mac, unplug the modem, power up the router, plug the supplied cable into the router, then into the
// modem; the last leads to the connecting page) and ask the user to do something and click Next. Next and
// Back follow fixed targets; Cancel ends the wizard without a prompt (no worker runs yet), and Back never
// prompts either. Main thread only.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

class CableInstructionPageBase : public SetupWizardState {
public:
    CableInstructionPageBase(std::string identifier, std::string viewIdentifier, std::string nextIdentifier,
                             std::string backIdentifier);

    // Does not prepare the set-up page base: Back goes straight to its target without a prompt.
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    std::optional<std::string> backStateIdentifier() override { return backIdentifier_; }

protected:
    // The page's own work on entry, after initializeUI.
    virtual void enterWithSessionData(wizard::WizardSessionData&) {}

    std::string nextIdentifier_;
    std::string backIdentifier_;
};
