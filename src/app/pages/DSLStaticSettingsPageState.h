#pragma once
// The DSL question's fixed addresses, for the connection types that need them: address, subnet mask,
// gateway and DNS server, four boxes each (digits only, the focus moving on after three). Next, while every
// box is in range, checks them (a wrong one marked) and hands them to the waiting worker, resuming it. Back:
// the page the addresses were asked from (type, region or provider list).

#include "app/state/SetupWizardState.h"
#include "setup/worker/answers/DslAnswers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DSLStaticSettingsPageState : public SetupWizardState {
public:
    using SetupWizardState::SetupWizardState;

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;

    void clearInvalidBindings();
    // The focus moves to the next box once a box holds three digits.
    void autoTabFrom(const std::shared_ptr<ZinqElement>& box, const std::string& text);
    // The four boxes as an address (first octet in the lowest byte); 0 when a box is out of range.
    std::uint32_t getAddressFromBytes(std::size_t firstBox) const;
    bool isValueWithinRange(const std::shared_ptr<ZinqElement>& box) const;
    bool areValuesValid() const;
    // The last addresses built by Next.
    const DslStaticAddresses& addresses() const { return addresses_; }

private:
    // IP 1-4, subnet 1-4, gateway 1-4, DNS 1-4.
    std::array<std::shared_ptr<ZinqElement>, 16> boxes_;
    DslStaticAddresses addresses_;
};
