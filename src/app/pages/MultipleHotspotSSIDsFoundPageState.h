#pragma once
// The worker's question when it finds several new routers' networks: which one belongs to this router. A
// row per network, seven circles and the name's last five characters; Next (a row selected) or a double
// click answers the waiting worker with the network's name and resumes it; the page stays until the
// worker's next notification moves the wizard on.

#include "app/state/SetupWizardState.h"

#include "mac/Value.h"

#include <cstddef>
#include <memory>
#include <string>

class ZinqElement;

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
