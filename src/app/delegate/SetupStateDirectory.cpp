#include "app/delegate/SetupStateDirectory.h"

#include "app/pages/SetupPages.h"
#include "appshell/HSWizardState.h"

#include <mutex>

namespace {

std::mutex gFactoriesLock;

std::map<std::string, SetupStateDirectory::Factory>& factories() {
    static std::map<std::string, SetupStateDirectory::Factory> table;
    return table;
}

} // namespace

const std::vector<SetupStateDirectory::Row>& SetupStateDirectory::rows() {
    static const std::vector<Row> table = {
        {"HotspotPreemptiveUpdatePageState", "HotspotPreemptiveUpdatePageStateIdentifier"},
        {"HotspotInstructionsPageState", "HotspotInstructionsPageStateIdentifier"},
        {"HotspotInstructionsWiredUnplugFromPCPageState", "HotspotInstructionsWiredUnplugFromPCPageStateIdentifier"},
        {"HotspotInstructionsWiredUnplugFromModemPageState",
         "HotspotInstructionsWiredUnplugFromModemPageStateIdentifier"},
        {"HotspotInstructionsPowerupPageState", "HotspotInstructionsPowerupPageStateIdentifier"},
        {"HotspotInstructionsPlugIncludedIntoHotspotPageState",
         "HotspotInstructionsPlugIncludedIntoHotspotPageStateIdentifier"},
        {"HotspotInstructionsPlugIncludedIntoModemPageState",
         "HotspotInstructionsPlugIncludedIntoModemPageStateIdentifier"},
        {"DidezezingPageState", "DidezezingPageStateIdentifier"},
        {"LANCableInstructionsPageState", "LANCableInstructionsPageStateIdentifier"},
        {"NoAdaptersFoundPageState", "NoAdaptersFoundPageStateIdentifier"},
        {"NoSSIDsFoundPageState", "NoSSIDsFoundPageStateIdentifier"},
        {"WrongSSIDOrPasswordPageState", "WrongSSIDOrPasswordPageStateIdentifier"},
        {"SuccessPageState", "SuccessPageStateIdentifier"},
        {"FailurePageState", "FailurePageStateIdentifier"},
        {"WANCableInstructionsPageState", "WANCableInstructionsStateIdentifier"},
        {"WrongAdminPasswordPageState", "WrongAdminPasswordPageStateIdentifier"},
        {"UpdateSettingsPageState", "UpdateSettingsPageStateIdentifier"},
        {"PPPOECredentialsPageState", "PPPOECrendentialsPageStateIdentifier"},
        {"MultipleHotspotSSIDsFoundPageState", "MultipleHotspotSSIDsFoundPageStateIdentifier"},
        {"PowerOnAirportPageState", "PowerOnAirportPageStateIdentifier"},
        {"CancellingPageState", "CancellingPageStateIdentifier"},
        {"ConflictingGatewaysPageState", "ConflictingGatewaysPageStateIdentifier"},
        {"RebootModemPageState", "RebootModemPageStateIdentifier"},
        {"EditGeneratedSettingsPageState", "EditGeneratedSettingsPageStateIdentifier"},
        {"ChangeInstalledToolAssociationPageState", "ChangeInstalledToolAssociationPageStateIdentifier"},
        {"ModemRouterChoicePageState", "ModemRouterChoicePageStateIdentifier"},
        {"DSLRegionPageState", "DSLRegionPageStateIdentifier"},
        {"DSLISPListPageState", "DSLISPListPageStateIdentifier"},
        {"DSLSettingsPageState", "DSLSettingsPageStateIdentifier"},
        {"DSLTypePageState", "DSLTypePageStateIdentifier"},
        {"DSLStaticSettingsPageState", "DSLStaticSettingsPageStateIdentifier"},
    };
    return table;
}

void SetupStateDirectory::registerStateClass(const std::string& className, Factory factory) {
    std::lock_guard<std::mutex> hold(gFactoriesLock);
    factories()[className] = std::move(factory);
}

std::string SetupStateDirectory::viewIdentifierForClass(const std::string& className) {
    constexpr std::string_view kEnding = "State";
    if (className.size() >= kEnding.size() &&
        className.compare(className.size() - kEnding.size(), kEnding.size(), kEnding) == 0)
        return className.substr(0, className.size() - kEnding.size());
    return className;
}

std::shared_ptr<SetupStateDirectory>
SetupStateDirectory::directoryWithResourceLoader(std::shared_ptr<HSResourceLoader> loader) {
    return std::make_shared<SetupStateDirectory>(std::move(loader));
}

SetupStateDirectory::SetupStateDirectory(std::shared_ptr<HSResourceLoader> loader)
    : resourceLoader_(std::move(loader)) {
    RegisterSetupPageClasses();
    for (const Row& row : rows()) {
        Factory factory;
        {
            std::lock_guard<std::mutex> hold(gFactoriesLock);
            if (auto it = factories().find(row.className); it != factories().end())
                factory = it->second;
        }
        registerStateObject(
            factory ? factory(row.identifier)
                    : std::make_shared<HSWizardState>(row.identifier, viewIdentifierForClass(row.className)));
    }
}

void SetupStateDirectory::registerStateObject(const std::shared_ptr<wizard::WizardState>& state) {
    if (state)
        states_[state->stateIdentifier()] = state;
}
