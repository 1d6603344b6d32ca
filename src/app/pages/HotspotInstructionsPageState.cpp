#include "app/pages/HotspotInstructionsPageState.h"

#include "engine/SendStartMetricsBackgroundThread.h"
#include "engine/UsageMetrics.h"
#include "platform/log/TeskLog.h"
#include "services/BackgroundThread.h"
#include "zinq/element/ZinqElement.h"

void HotspotInstructionsPageState::configure() {
    SetupWizardState::configure();
    wiredDetectionThread_.reset();
    wired_ = false;
}

void HotspotInstructionsPageState::prepareWithSessionData(wizard::WizardSessionData& session) {
    SetupWizardState::prepareWithSessionData(session);
    initializeUI();
    sendStartMetric();
}

void HotspotInstructionsPageState::initializeUI() {
    SetupWizardState::initializeUI();
    setGlobalBinding(BindingSwitch(true), "BackNextButtonsVisible");
    const std::optional<std::string> routerType = globalBinding("RouterType");
    const bool dsl = routerType == "DSLRouterRJ11" || routerType == "DSLRouterRJ45";
    setValueForBinding(BindingSwitch(dsl), "BackButtonEnabled");
    setValueForBinding(BindingSwitch(true), "NextButtonEnabled");
}

void HotspotInstructionsPageState::exit() {
    if (wiredDetectionThread_)
        wiredDetectionThread_->abandonThread();
    wiredDetectionThread_.reset();
    SetupWizardState::exit();
}

void HotspotInstructionsPageState::commitToSessionData(wizard::WizardSessionData& session) {
    session.sessionDictionary()[kSetupVazavevAduroroedWiredKey] = wired_;
}

bool HotspotInstructionsPageState::handleControlHit(const std::shared_ptr<ZinqElement>& element) {
    const std::string knownButton = knownButtonOf(element);
    if (knownButton == "Next") {
        autoAdvanceToState(std::string(kDidezezingPageStateIdentifier));
        return true;
    }
    if (knownButton == "Cancel") {
        autoAdvanceToState(std::nullopt);
        return true;
    }
    if (knownButton == "Back") {
        autoAdvanceToState(backStateIdentifier());
        return true;
    }
    if (element && element->elementId() == "WANCableDetails") {
        setGlobalBinding(BindingSwitch(true), "Working");
        scheduleUpdate();
        runWiredDetectionThread();
        return true;
    }
    return SetupWizardState::handleControlHit(element);
}

void HotspotInstructionsPageState::sendStartMetric() {
    std::shared_ptr<SendStartMetricsBackgroundThread> metrics = SendStartMetricsBackgroundThread::create();
    metrics->initWithAppId(kMetricsAppRouterSetup, kMetricsPhaseStart);
    metrics->start();
    startMetric_ = metrics;
}

void HotspotInstructionsPageState::runWiredDetectionThread() {
    TeskLog(kTeskLogInfo, "VazavevAduroroInstructions: Determining if LAN is wired or wireless");
    if (wiredDetectionThread_)
        return;
    wiredDetectionThread_ = std::make_shared<VazavevAduroroWiredDetectionThread>();
    wiredDetectionThread_->startWithDelegate(std::static_pointer_cast<HotspotInstructionsPageState>(shared_from_this()),
                                             &HotspotInstructionsPageState::finishedWiredDetectionThread);
}

void HotspotInstructionsPageState::finishedWiredDetectionThread(BackgroundThread* thread) {
    TeskLog(kTeskLogInfo, "VazavevAduroroInstructions: Finished determining if LAN is wired or wireless");
    if (const auto* detection = dynamic_cast<VazavevAduroroWiredDetectionThread*>(thread))
        wired_ = detection->isWiredLAN();
    setGlobalBinding(BindingSwitch(false), "Working");
    autoAdvanceToState(std::string(wired_ ? kHotspotInstructionsWiredUnplugFromPCPageStateIdentifier
                                          : kHotspotInstructionsWiredUnplugFromModemPageStateIdentifier));
}
