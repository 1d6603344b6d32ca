#pragma once
// The pages of a router with a built-in DSL modem before and at the DSL question: how the device is to
// be used (modem-router on the telephone line or router behind a modem), the country or region, and
// the Internet provider of that region from the bundle's ISP database. The chosen provider's line goes
// to the worker and into the DSL settings page's boxes; a provider that needs no fixed addresses
// resumes the worker at once.

#include "app/state/SetupWizardState.h"

class ModemRouterChoicePageState : public SetupWizardState {
public:
    explicit ModemRouterChoicePageState(std::string identifier,
                                        std::optional<std::string> view = std::string("ModemRouterChoicePage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
};

class DSLRegionPageState : public SetupWizardState {
public:
    explicit DSLRegionPageState(std::string identifier, std::optional<std::string> view = std::string("DSLRegionPage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;

private:
    void next();

    std::shared_ptr<ZinqElement> m_pregionsListBox;
    std::shared_ptr<ZinqElement> m_pregionsCheckbox;
};

class DSLISPListPageState : public SetupWizardState {
public:
    explicit DSLISPListPageState(std::string identifier,
                                 std::optional<std::string> view = std::string("DSLISPListPage"))
        : SetupWizardState(std::move(identifier), std::move(view)) {}

    void prepareWithSessionData(wizard::WizardSessionData& session) override;
    void initializeUI() override;
    void run() override;
    bool handleControlHit(const std::shared_ptr<ZinqElement>& element) override;
    bool handleControlDoubleClicked(const std::shared_ptr<ZinqElement>& element) override;

private:
    bool next();

    std::shared_ptr<ZinqElement> m_pispsListBox;
    std::shared_ptr<ZinqElement> m_pispsCheckbox;
};
