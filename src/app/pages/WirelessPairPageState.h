#pragma once
// The pages on which the waiting worker shows the wireless settings it is about to use: the generated
// network name and password (which the user may change), the name or password that did not work, the
// changes it will make to the router, and whether the management tool already on this Mac should go with
// this router. Each answers the worker, resumes it and stays until the worker's next notification.

#include "app/state/SetupWizardState.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VazavevAduroroThreadObject;
class ZinqElement;

// The name and password edits of a page, checked as a pair: Next only while both pass their rules.
class WirelessPairPageState : public SetupWizardState {
public:
    WirelessPairPageState(std::string identifier, std::optional<std::string> view, std::string ssidEdit,
                          std::string passwordEdit)
        : SetupWizardState(std::move(identifier), std::move(view)), ssidEdit_(std::move(ssidEdit)),
          passwordEdit_(std::move(passwordEdit)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Set "NextButtonEnabled" by the rule and answer it.
    bool validateSSID(const std::string& text);
    bool validateWirelessPassword(const std::string& text);

protected:
    // "NextButtonEnabled" from the two edits' current texts.
    void validatePair();
    // Both edits' texts, trimmed, become the worker's working values; then it resumes.
    void answerWithEdits(VazavevAduroroThreadObject& worker, const char* question);

    const std::string ssidEdit_;
    const std::string passwordEdit_;
};

class EditGeneratedSettingsPageState : public WirelessPairPageState {
public:
    explicit EditGeneratedSettingsPageState(std::string identifier,
                                            std::optional<std::string> view = std::string("EditGeneratedSettingsPage"))
        : WirelessPairPageState(std::move(identifier), std::move(view), "WirelessSSIDEdit", "WirelessPasswordEdit") {}

    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};

class WrongSSIDOrPasswordPageState : public WirelessPairPageState {
public:
    explicit WrongSSIDOrPasswordPageState(std::string identifier,
                                          std::optional<std::string> view = std::string("WrongSSIDOrPasswordPage"))
        : WirelessPairPageState(std::move(identifier), std::move(view), "WrongWirelessSSIDEdit",
                                "WrongWirelessPasswordEdit") {}

    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool validateWirelessSSID(const std::string& text) { return validateSSID(text); }
};

class UpdateSettingsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};

class ChangeInstalledToolAssociationPageState : public SetupWizardState {
public:
    // The question is shown at most this often in a run; asked again, the set-up fails.
    static constexpr std::uint32_t kMaximumPageViews = 2;

    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool shouldEnterState() override { return countPageViews < kMaximumPageViews; }
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    // The model's name as the page shows it; none for none.
    std::optional<std::string> getFriendlyModelName(const std::optional<std::string>& modelName);

    std::uint32_t countPageViews = 0;
};
