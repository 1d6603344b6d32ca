#include "app/pages/WorkerQuestionPageState.h"

#include "app/bindings/SetupBindings.h"
#include "app/pages/DidezezingPageState.h"
#include "mac/Value.h"
#include "platform/setup/HSSettings.h"
#include "services/ProductIdentity.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "zinq/element/ZinqElement.h"

#include <any>

namespace {

// A switch the pages keep in the session dictionary: a boolean, or a number or property-list value.
bool sessionSwitch(const std::any& value) {
    if (const bool* flag = std::any_cast<bool>(&value))
        return *flag;
    if (const mac::Value* number = std::any_cast<mac::Value>(&value))
        return number->asBool(false);
    if (const int* number = std::any_cast<int>(&value))
        return *number != 0;
    return false;
}

bool siblingSettingsSayAlreadySetUp() {
    auto settings = HSSettings::siblingSettings();
    return settings && settings->isAlreadySetUp();
}

} // namespace

// ---- the cable instruction sequence

HotspotCableInstructionPageState::HotspotCableInstructionPageState(std::string identifier, std::string viewIdentifier,
                                                                   std::string nextIdentifier,
                                                                   std::string backIdentifier)
    : SetupWizardState(std::move(identifier), std::move(viewIdentifier)), nextIdentifier_(std::move(nextIdentifier)),
      backIdentifier_(std::move(backIdentifier)) {}

void HotspotCableInstructionPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    initializeUI();
    enterWithSessionData(session);
}

void HotspotCableInstructionPageState::initializeUI() {
    SetupWizardState::initializeUI();
    for (const char* binding : {"BackNextButtonsVisible", "NextButtonEnabled", "BackButtonEnabled"})
        setValueForBinding(std::string("true"), binding);
}

bool HotspotCableInstructionPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string known = knownButtonOf(element);
    if (known == "Next") {
        autoAdvanceToState(nextIdentifier_);
        return true;
    }
    if (known == "Cancel") {
        // No worker runs yet: the wizard ends and the application quits without a prompt.
        autoAdvanceToState(std::nullopt);
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

HotspotInstructionsWiredUnplugFromPCPageState::HotspotInstructionsWiredUnplugFromPCPageState(std::string identifier)
    : HotspotCableInstructionPageState(std::move(identifier), "HotspotInstructionsWiredUnplugFromPCPage",
                                       HotspotInstructionsWiredUnplugFromModemPageState::kIdentifier,
                                       kHotspotInstructionsPageIdentifier) {}

HotspotInstructionsWiredUnplugFromModemPageState::HotspotInstructionsWiredUnplugFromModemPageState(
    std::string identifier)
    : HotspotCableInstructionPageState(std::move(identifier), "HotspotInstructionsWiredUnplugFromModemPage",
                                       HotspotInstructionsPowerupPageState::kIdentifier,
                                       kHotspotInstructionsPageIdentifier) {}

void HotspotInstructionsWiredUnplugFromModemPageState::enterWithSessionData(wizard::WizardSessionData& session) {
    wiredLAN_ = sessionSwitch(session.valueForSessionDictionaryKey(kSetupVazavevAduroroedWiredKey));
}

std::optional<std::string> HotspotInstructionsWiredUnplugFromModemPageState::backStateIdentifier() {
    return wiredLAN_ ? std::string(HotspotInstructionsWiredUnplugFromPCPageState::kIdentifier)
                     : std::string(kHotspotInstructionsPageIdentifier);
}

HotspotInstructionsPowerupPageState::HotspotInstructionsPowerupPageState(std::string identifier)
    : HotspotCableInstructionPageState(std::move(identifier), "HotspotInstructionsPowerupPage",
                                       HotspotInstructionsPlugIncludedIntoHotspotPageState::kIdentifier,
                                       HotspotInstructionsWiredUnplugFromModemPageState::kIdentifier) {}

void HotspotInstructionsPowerupPageState::enterWithSessionData(wizard::WizardSessionData&) {
    auto settings = HSSettings::siblingSettings();
    const std::string model = settings ? settings->modelName().value_or(std::string()) : std::string();
    SetModelBindings(this, model, SetupRouterModelTables());
}

HotspotInstructionsPlugIncludedIntoHotspotPageState::HotspotInstructionsPlugIncludedIntoHotspotPageState(
    std::string identifier)
    : HotspotCableInstructionPageState(std::move(identifier), "HotspotInstructionsPlugIncludedIntoHotspotPage",
                                       HotspotInstructionsPlugIncludedIntoModemPageState::kIdentifier,
                                       HotspotInstructionsPowerupPageState::kIdentifier) {}

HotspotInstructionsPlugIncludedIntoModemPageState::HotspotInstructionsPlugIncludedIntoModemPageState(
    std::string identifier)
    : HotspotCableInstructionPageState(std::move(identifier), "HotspotInstructionsPlugIncludedIntoModemPage",
                                       kDidezezingPageIdentifier,
                                       HotspotInstructionsPlugIncludedIntoHotspotPageState::kIdentifier) {}

// ---- the worker's questions

WorkerQuestionPageState::WorkerQuestionPageState(std::string identifier, std::string viewIdentifier,
                                                 std::uint32_t viewsAllowed)
    : SetupWizardState(std::move(identifier), std::move(viewIdentifier)), viewsAllowed_(viewsAllowed) {}

void WorkerQuestionPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
}

void WorkerQuestionPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setValueForBinding(std::string("true"), "BackNextButtonsVisible");
    if (!siblingSettingsSayAlreadySetUp())
        setValueForBinding(std::string("true"), "BackButtonEnabled");
    setValueForBinding(std::string("true"), "NextButtonEnabled");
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
    if (knownButtonOf(element) == "Next") {
        auto running = worker();
        if (running && running->threadRunning()) {
            setGlobalBinding(std::string("true"), "Working");
            setValueForBinding(std::string("false"), "NextButtonEnabled");
            // The worker tries its step again; its next notification moves the wizard on.
            running->resumeThreadAfterUserInput();
            scheduleUpdate();
            return true;
        }
    } else if (element && element->elementId() == "ShowCustomerSupport") {
        showCustomerSupportSheet(HSSettings::siblingSettings());
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

LANCableInstructionsPageState::LANCableInstructionsPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "LANCableInstructionsPage", 2) {}

WANCableInstructionsPageState::WANCableInstructionsPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "WANCableInstructionsPage", kUnlimited) {}

PowerOnAirportPageState::PowerOnAirportPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "PowerOnAirportPage", 2) {}

ConflictingGatewaysPageState::ConflictingGatewaysPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "ConflictingGatewaysPage", 3) {}

RebootModemPageState::RebootModemPageState(std::string identifier)
    : WorkerQuestionPageState(std::move(identifier), "RebootModemPage", 2) {}

void RebootModemPageState::initializeUI() {
    WorkerQuestionPageState::initializeUI();
    setValueForBinding(std::string("true"), "ProblemStillNotFixed");
}

void RebootModemPageState::exit() {
    WorkerQuestionPageState::exit();
    setValueForBinding(std::string("true"), "ProblemStillNotFixed");
}
