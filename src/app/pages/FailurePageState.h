#pragma once
// The failure page, the last of a run that did not set the router up: the recorded error's own text (its
// string, "FailureReason") where the error has one, the general advice only where nothing more is known,
// and what the run left of the router as far as it is known ("RouterAfterRun": nothing changed, put back,
// or not put back with what to do); the error details, where a report of the problem goes, and Close. The
// worker's error may come after the page (a restore that failed): the page then says it as it comes. It
// quits without asking. No next page: leaving it ends the application.

#include "app/state/SetupWizardState.h"

#include <memory>
#include <optional>
#include <string>

namespace wizard {
class TeskSheet;
}

// "Report this problem": the sheet that says where the problem's details went (its text is string 10100, its
// button string 1).
inline constexpr const char* kReportProblemSheetFile = "ReportProblem.zinq";

class FailurePageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool applicationShouldTerminate() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    void handleNotification(const mac::Notification& notification) override;
    bool exitEnabled() const { return enableExit_; }

private:
    // The reason and the router's state as the recorded error and the worker tell them.
    void showWhatIsKnown();

    std::optional<std::string> errorCode_;
    std::shared_ptr<wizard::TeskSheet> sheet_;
    bool enableExit_ = false;
};
