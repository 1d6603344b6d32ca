#pragma once
// The last pages of the DSL question: the line (VPI, VCI, multiplexing), the connection type and the
// fixed addresses for the types that need them. Each hands its values to the waiting worker through the
// same setters the terminal mode uses, and the boxes take digits only.

#include "app/state/SetupWizardState.h"
#include "setup/worker/answers/DslAnswers.h"

#include <array>

class DSLSettingsPageState : public SetupWizardState {
public:
    explicit DSLSettingsPageState(std::string identifier,
                                  std::optional<std::string> view = std::string("DSLSettingsPage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool canElementChangeTextTo(const std::shared_ptr<ZinqElement>& element, const std::string& text) override;

private:
    std::shared_ptr<ZinqElement> m_vpiEditBox;
    std::shared_ptr<ZinqElement> m_vciEditBox;
    std::shared_ptr<ZinqElement> m_muxDropDown;
};

class DSLTypePageState : public SetupWizardState {
public:
    explicit DSLTypePageState(std::string identifier, std::optional<std::string> view = std::string("DSLTypePage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;

private:
    // The type of the first selected button (PPPoE, PPPoA, IPoA, bridged), else routed (5).
    std::int32_t selectedType() const;

    std::shared_ptr<ZinqElement> m_pdslTypePPPoERadioButton;
    std::shared_ptr<ZinqElement> m_pdslTypePPPoARadioButton;
    std::shared_ptr<ZinqElement> m_pdslTypeIPoARadioButton;
    std::shared_ptr<ZinqElement> m_pdslType1483BridgedDynamicRadioButton;
    std::shared_ptr<ZinqElement> m_pdslType1483RoutedRadioButton;
};

class DSLStaticSettingsPageState : public SetupWizardState {
public:
    explicit DSLStaticSettingsPageState(std::string identifier,
                                        std::optional<std::string> view = std::string("DSLStaticSettingsPage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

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
