#include "app/pages/FailurePageState.h"

#include "app/pages/EndPageSupport.h"
#include "services/ResourceLoader.h"
#include "setup/worker/RouterRestore.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "wizard/hosts/TeskSheet.h"
#include "zinq/element/ZinqElement.h"

void FailurePageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    showWhatIsKnown();
    setNextStateIdentifier(std::nullopt);
    errorCode_.reset();
    sheet_.reset();
    enableExit_ = false;
}

void FailurePageState::showWhatIsKnown() {
    // The error's own text where the worker named one; the general advice only where nothing more is known.
    std::string reason;
    const std::shared_ptr<const VazavevAduroroError> error = recordedVazavevAduroroError();
    if (error)
        if (auto strings = std::dynamic_pointer_cast<::ResourceLoader>(resourceLoader()))
            reason = error->localizedDescription(*strings).value_or(std::string());
    setValueForBinding(reason, "FailureReason");
    setValueForBinding(BindingSwitch(!reason.empty()), "FailureReasonKnown");
    // The run's worker may be gone by now (a new one knows nothing): the error then tells.
    setValueForBinding(routerRestoreName(routerRestoreOf(error.get(), worker().get())), "RouterAfterRun");
}

void FailurePageState::handleNotification(const mac::Notification& notification) {
    SetupWizardState::handleNotification(notification);
    // A restore that failed is said after this page was entered.
    if (notification.name == kHSCErrorFound) {
        showWhatIsKnown();
        scheduleUpdate();
    }
}

void FailurePageState::initializeUI() {
    SetupWizardState::initializeUI();
    endpages::showOnlyCloseButton(*this, true);
}

bool FailurePageState::applicationShouldTerminate() {
    enableExit_ = true;
    return true;
}

bool FailurePageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string id = element ? element->elementId() : std::string();
    if (id == "CancelButton") {
        autoAdvanceToState(std::nullopt);
        return true;
    }
    if (id == "Ok" || id == "Cancel") {
        if (sheet_)
            sheet_->forceKnownButtonHit(id);
        return true;
    }
    if (id == "ReportDetails") {
        // Over the wizard, in its style, where the user looks: the page stays.
        runEasyTeskSheet(kReportProblemSheetFile, nullptr);
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}
