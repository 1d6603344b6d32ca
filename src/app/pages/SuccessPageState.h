#pragma once
// The two last pages of a set-up run. The success page hands over to the installed management tool
// when the set-up key's router is the one the installed product knows (same serial number); the
// failure page offers the error details and quits without asking. Both have no next page: leaving
// them ends the application. The failure page says the recorded error's own text (its string) where the
// error has one ("FailureReason"), and the general advice only where nothing more is known.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

namespace wizard {
class TeskSheet;
}

// Control titles and texts of the two pages.
inline constexpr unsigned kEndPagesCloseButtonString = 10011;
inline constexpr unsigned kReportDetailsMessageString = 10100;
inline constexpr unsigned kAlertOkButtonString = 1;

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

class FailurePageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool applicationShouldTerminate() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool exitEnabled() const { return enableExit_; }

private:
    std::optional<std::string> errorCode_;
    std::shared_ptr<wizard::TeskSheet> sheet_;
    bool enableExit_ = false;
};
