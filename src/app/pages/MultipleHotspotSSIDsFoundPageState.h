#pragma once
// The pages on which the waiting worker asks for the router's administrator password, for the Internet
// provider's PPPoE account, and for the one of several new routers' networks that belongs to this router.
// Each answers the worker, resumes it and stays until the worker's next notification moves the wizard on.

#include "app/state/SetupWizardState.h"

#include "mac/Value.h"

#include <cstddef>
#include <memory>
#include <string>

class ZinqElement;

class WrongAdminPasswordPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Next is enabled only for a password the router's rule accepts; text is the edit's as typed (trimmed here).
    bool validateAdminPassword(const std::string& text);
};

class PPPOECredentialsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;
    // Next: the skip box checked, or both edits filled.
    void UpdatePPPOECredentialsPage();

private:
    bool skipChecked() const;

    std::weak_ptr<ZinqElement> m_pPPPOECredentialsRowGridPanel;
    std::weak_ptr<ZinqElement> m_pSkipPPPOECredentialsCheckbox;
};

class MultipleHotspotSSIDsFoundPageState : public SetupWizardState {
public:
    // Seven black circles stand for the part of a network name the list does not show.
    static constexpr std::size_t kShownSSIDCharacters = 5;

    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;

    // A row's title: the circles, then the name's last five characters (a shorter name whole).
    static std::string rowTitleForSSID(const std::string& ssid);
    // The first initializeUI of the process (the wizard configuring its pages) builds no list; tests
    // start that count again.
    static void resetFirstInitializeForTesting();

private:
    // The network record of the selected row; none when no row is selected.
    std::shared_ptr<const mac::Value> selectedNetwork();
    void updateNextForSelection();

    std::weak_ptr<ZinqElement> m_hotspotListBox;
};
