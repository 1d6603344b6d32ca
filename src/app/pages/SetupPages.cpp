#include "app/pages/SetupPages.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/pages/CancellingPageState.h"
#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/ConflictingGatewaysPageState.h"
#include "app/pages/DSLISPListPageState.h"
#include "app/pages/DSLRegionPageState.h"
#include "app/pages/DSLSettingsPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/DSLTypePageState.h"
#include "app/pages/DidezezingPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/FailurePageState.h"
#include "app/pages/HotspotInstructionsPageState.h"
#include "app/pages/HotspotInstructionsPlugIncludedIntoHotspotPageState.h"
#include "app/pages/HotspotInstructionsPlugIncludedIntoModemPageState.h"
#include "app/pages/HotspotInstructionsPowerupPageState.h"
#include "app/pages/HotspotInstructionsWiredUnplugFromModemPageState.h"
#include "app/pages/HotspotInstructionsWiredUnplugFromPCPageState.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/LANCableInstructionsPageState.h"
#include "app/pages/ModemRouterChoicePageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/NoAdaptersFoundPageState.h"
#include "app/pages/NoSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/PowerOnAirportPageState.h"
#include "app/pages/RebootModemPageState.h"
#include "app/pages/SuccessPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WANCableInstructionsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"

#include <mutex>
#include <type_traits>

namespace {

// The page shows the view named after its class (the class name without "State"); a class that knows its
// own view is made from its identifier alone.
template <class Page> void registerPage(const char* className) {
    SetupStateDirectory::registerStateClass(className,
                                            [view = SetupStateDirectory::viewIdentifierForClass(className)](
                                                const std::string& identifier) -> std::shared_ptr<wizard::WizardState> {
                                                if constexpr (std::is_constructible_v<Page, std::string, std::string>)
                                                    return std::make_shared<Page>(identifier, view);
                                                else
                                                    return std::make_shared<Page>(identifier);
                                            });
}

} // namespace

void RegisterSetupPageClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerPage<HotspotPreemptiveUpdatePageState>("HotspotPreemptiveUpdatePageState");
        registerPage<HotspotInstructionsPageState>("HotspotInstructionsPageState");
        registerPage<HotspotInstructionsWiredUnplugFromPCPageState>("HotspotInstructionsWiredUnplugFromPCPageState");
        registerPage<HotspotInstructionsWiredUnplugFromModemPageState>(
            "HotspotInstructionsWiredUnplugFromModemPageState");
        registerPage<HotspotInstructionsPowerupPageState>("HotspotInstructionsPowerupPageState");
        registerPage<HotspotInstructionsPlugIncludedIntoHotspotPageState>(
            "HotspotInstructionsPlugIncludedIntoHotspotPageState");
        registerPage<HotspotInstructionsPlugIncludedIntoModemPageState>(
            "HotspotInstructionsPlugIncludedIntoModemPageState");
        registerPage<DidezezingPageState>("DidezezingPageState");
        registerPage<LANCableInstructionsPageState>("LANCableInstructionsPageState");
        registerPage<NoAdaptersFoundPageState>("NoAdaptersFoundPageState");
        registerPage<NoSSIDsFoundPageState>("NoSSIDsFoundPageState");
        registerPage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPageState");
        registerPage<SuccessPageState>("SuccessPageState");
        registerPage<FailurePageState>("FailurePageState");
        registerPage<WANCableInstructionsPageState>("WANCableInstructionsPageState");
        registerPage<WrongAdminPasswordPageState>("WrongAdminPasswordPageState");
        registerPage<UpdateSettingsPageState>("UpdateSettingsPageState");
        registerPage<PPPOECredentialsPageState>("PPPOECredentialsPageState");
        registerPage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPageState");
        registerPage<PowerOnAirportPageState>("PowerOnAirportPageState");
        registerPage<CancellingPageState>("CancellingPageState");
        registerPage<ConflictingGatewaysPageState>("ConflictingGatewaysPageState");
        registerPage<RebootModemPageState>("RebootModemPageState");
        registerPage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPageState");
        registerPage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPageState");
        registerPage<ModemRouterChoicePageState>("ModemRouterChoicePageState");
        registerPage<DSLRegionPageState>("DSLRegionPageState");
        registerPage<DSLISPListPageState>("DSLISPListPageState");
        registerPage<DSLSettingsPageState>("DSLSettingsPageState");
        registerPage<DSLTypePageState>("DSLTypePageState");
        registerPage<DSLStaticSettingsPageState>("DSLStaticSettingsPageState");
    });
}
