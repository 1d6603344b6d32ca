#pragma once
// The success page, the last of a run that set the router up: the administrator password and the new
// network's name, and Close. It hands over to the installed management tool when the set-up key's router
// is the one the installed product knows (same serial number): with the Internet reached the page is passed
// over for it, else it is started when the page ends, at most once however it ends. No next page: leaving
// it ends the application.

#include "app/state/SetupWizardState.h"

#include <memory>

class SuccessPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool shouldAdvanceImmediately() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool applicationShouldTerminate() override;

    // Hands over to the management tool: the flags left for it (first launch), then the launch.
    bool launchTool(bool firstLaunch);
    // The e-mail sign-up (nothing in the application calls it).
    void sendOmbRequests();

    // Both settings files name the same router.
    static bool serialNumbersMatch();
    bool willLaunchTool() const { return launchTool_; }
    // Whether this page has launched the tool already (it is launched once, whichever way the page ends).
    bool toolLaunched() const { return toolLaunched_; }

private:
    void launchToolOnce();

    bool launchTool_ = false;
    bool toolLaunched_ = false;
};
