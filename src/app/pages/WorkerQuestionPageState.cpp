#include "app/pages/WorkerQuestionPageState.h"

#include "app/pages/WorkerAnswerSupport.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

WorkerQuestionPageState::WorkerQuestionPageState(std::string identifier, std::string viewIdentifier,
                                                 std::uint32_t viewsAllowed)
    : SetupWizardState(std::move(identifier), std::move(viewIdentifier)), viewsAllowed_(viewsAllowed) {}

void WorkerQuestionPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void WorkerQuestionPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(BindingSwitch(true), "BackNextButtonsVisible");
    if (!setuppages::routerAlreadySetUp())
        setValueForBinding(BindingSwitch(true), "BackButtonEnabled");
    setValueForBinding(BindingSwitch(true), "NextButtonEnabled");
}

void WorkerQuestionPageState::followWorkerRun(const std::shared_ptr<VazavevAduroroThreadObject>& worker) {
    if (countedRun_.lock() == worker && worker)
        return;
    countPageViews_ = 0;
    countedRun_ = worker;
}

void WorkerQuestionPageState::run() {
    // Before the base attaches the page: notifications it held are delivered then, and a repeated
    // question among them must already see this run's count.
    followWorkerRun(worker());
    SetupWizardState::run();
    if (viewsAllowed_ != kUnlimited)
        ++countPageViews_;
}

bool WorkerQuestionPageState::shouldEnterState() {
    return viewsAllowed_ == kUnlimited || countPageViews_ < viewsAllowed_;
}

bool WorkerQuestionPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    // The worker tries its step again; its next notification moves the wizard on.
    if (knownButtonOf(element) == "Next" && resumeWorkerAfterNext())
        return true;
    return SetupWizardState::handleControlHit(element);
}
