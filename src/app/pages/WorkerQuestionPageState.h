#pragma once
// The set-up pages that ask the user to do something with cables, power or the network and wait for
// Next. Two families:
//
// - the cable instruction sequence, before the worker starts (unplug the Mac, unplug the modem, power
//   up the router, plug the supplied cable into the router, then into the modem; the last leads to the
//   connecting page). Next and Back follow fixed targets; Cancel ends the wizard without a prompt (no
//   worker runs yet), and Back never prompts either.
// - the worker's questions (LAN cable, WAN cable, Wi-Fi power, conflicting gateways, modem restart),
//   shown while the worker waits: Next tells it to try again, and the page stays until the worker's
//   next notification moves the wizard. A question that keeps coming back ends on the failure page
//   once its page has been shown as often as it allows (the WAN cable page has no limit). The views are
//   counted per worker run: a new run (after Back) starts every count again.
//
// Main thread only.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;

// ---- the cable instruction sequence

class HotspotCableInstructionPageState : public SetupWizardState {
public:
    HotspotCableInstructionPageState(std::string identifier, std::string viewIdentifier, std::string nextIdentifier,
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

class HotspotInstructionsWiredUnplugFromPCPageState : public HotspotCableInstructionPageState {
public:
    static constexpr const char* kIdentifier = "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier";
    explicit HotspotInstructionsWiredUnplugFromPCPageState(std::string identifier = kIdentifier);
};

class HotspotInstructionsWiredUnplugFromModemPageState : public HotspotCableInstructionPageState {
public:
    static constexpr const char* kIdentifier = "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier";
    explicit HotspotInstructionsWiredUnplugFromModemPageState(std::string identifier = kIdentifier);
    // Back to the unplug-the-Mac page when the instructions page found the Mac wired, else to the
    // instructions page.
    std::optional<std::string> backStateIdentifier() override;
    bool wiredLAN() const { return wiredLAN_; }

protected:
    void enterWithSessionData(wizard::WizardSessionData& session) override;

private:
    bool wiredLAN_ = false;
};

class HotspotInstructionsPowerupPageState : public HotspotCableInstructionPageState {
public:
    static constexpr const char* kIdentifier = "HotspotInstructionsPowerupPageStateIdentifier";
    explicit HotspotInstructionsPowerupPageState(std::string identifier = kIdentifier);

protected:
    // The model bindings of the set-up key's router model.
    void enterWithSessionData(wizard::WizardSessionData& session) override;
};

class HotspotInstructionsPlugIncludedIntoHotspotPageState : public HotspotCableInstructionPageState {
public:
    static constexpr const char* kIdentifier = "HotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier";
    explicit HotspotInstructionsPlugIncludedIntoHotspotPageState(std::string identifier = kIdentifier);
};

class HotspotInstructionsPlugIncludedIntoModemPageState : public HotspotCableInstructionPageState {
public:
    static constexpr const char* kIdentifier = "HotspotInstructionsPlugIncludedIntoModemPageStateIdentifier";
    explicit HotspotInstructionsPlugIncludedIntoModemPageState(std::string identifier = kIdentifier);
};

// ---- the worker's cable, power and network questions

class WorkerQuestionPageState : public SetupWizardState {
public:
    // No limit on the views.
    static constexpr std::uint32_t kUnlimited = 0;

    WorkerQuestionPageState(std::string identifier, std::string viewIdentifier, std::uint32_t viewsAllowed);

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    // True while the page has been shown fewer times than it allows in this worker run.
    bool shouldEnterState() override;

    std::uint32_t countPageViews() const { return countPageViews_; }
    std::uint32_t viewsAllowed() const { return viewsAllowed_; }

private:
    // Starts the count again when the worker is another run than the one counted.
    void followWorkerRun(const std::shared_ptr<VazavevAduroroThreadObject>& worker);

    const std::uint32_t viewsAllowed_;
    std::uint32_t countPageViews_ = 0;
    std::weak_ptr<VazavevAduroroThreadObject> countedRun_;
};

class LANCableInstructionsPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "LANCableInstructionsPageStateIdentifier";
    explicit LANCableInstructionsPageState(std::string identifier = kIdentifier);
};

class WANCableInstructionsPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "WANCableInstructionsStateIdentifier";
    explicit WANCableInstructionsPageState(std::string identifier = kIdentifier);
};

class PowerOnAirportPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "PowerOnAirportPageStateIdentifier";
    explicit PowerOnAirportPageState(std::string identifier = kIdentifier);
};

class ConflictingGatewaysPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "ConflictingGatewaysPageStateIdentifier";
    explicit ConflictingGatewaysPageState(std::string identifier = kIdentifier);
};

class RebootModemPageState : public WorkerQuestionPageState {
public:
    static constexpr const char* kIdentifier = "RebootModemPageStateIdentifier";
    explicit RebootModemPageState(std::string identifier = kIdentifier);
    void initializeUI() override;
    // The modem page keeps its "problem still not fixed" text after it is left.
    void exit() override;
};
