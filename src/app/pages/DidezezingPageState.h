#pragma once
// The pages around the start of a set-up run: the instructions the user reads first (which can also
// find out whether the Mac is wired to the router), the connecting page that starts the worker once per
// session and shows its progress, and the two pages on which the user fixes a missing adapter or
// network and lets the worker look again (each shown at most twice in a row for the same question).

#include "app/pages/SetupPageIdentifiers.h"
#include "app/state/SetupWizardState.h"
#include "engine/ProgressTimer.h"

#include <functional>
#include <memory>

class BackgroundThread;
class SetupSteps;
class VazavevAduroroWiredDetectionThread;

class HotspotInstructionsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void configure() override;
    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void exit() override;
    void commitToSessionData(wizard::WizardSessionData& session) override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    std::optional<std::string> backStateIdentifier() override { return std::string(kModemRouterChoicePageIdentifier); }

    void sendStartMetric();
    void runWiredDetectionThread();
    void finishedWiredDetectionThread(BackgroundThread* thread);
    bool wired() const { return wired_; }
    bool detecting() const { return wiredDetectionThread_ != nullptr; }
    // The start metric is still being sent (the sender owns itself until it is done).
    bool startMetricPending() const { return !startMetric_.expired(); }

private:
    std::weak_ptr<BackgroundThread> startMetric_;
    std::shared_ptr<VazavevAduroroWiredDetectionThread> wiredDetectionThread_;
    bool wired_ = false;
};

class DidezezingPageState : public SetupWizardState {
public:
    using StepsFactory = std::function<std::shared_ptr<SetupSteps>()>;

    using SetupWizardState::SetupWizardState;
    ~DidezezingPageState() override;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    void handleNotification(const mac::Notification& notification) override;
    // Every progress tick: the bar moves unless the wizard is waiting for the user.
    void timerCallback();

    // The steps a new worker runs (the application's own unless a test gives others).
    static void setStepsFactory(StepsFactory factory);

private:
    class PageUpdater;
    std::shared_ptr<PageUpdater> updater_;
};

// The no-adapters and no-networks pages behave alike.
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

class NoAdaptersFoundPageState : public AdapterOrNetworkMissingPageState {
public:
    using AdapterOrNetworkMissingPageState::AdapterOrNetworkMissingPageState;
};

class NoSSIDsFoundPageState : public AdapterOrNetworkMissingPageState {
public:
    using AdapterOrNetworkMissingPageState::AdapterOrNetworkMissingPageState;
};
