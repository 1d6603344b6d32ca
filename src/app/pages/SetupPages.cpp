#include "app/pages/SetupPages.h"

#include "app/pages/AccountAndNetworkPages.h"
#include "app/pages/CableInstructionPages.h"
#include "app/pages/CancellingPageState.h"
#include "app/pages/ConnectingPages.h"
#include "app/pages/DslRegionPages.h"
#include "app/pages/DslSettingsPages.h"
#include "app/pages/EndPages.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/WirelessSettingsPages.h"

#include <mutex>

void RegisterSetupPageClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterConnectingPages();
        RegisterEndPages();
        RegisterCancellingPage();
        RegisterCableInstructionPages();
        RegisterHotspotPreemptiveUpdatePage();
        RegisterAccountAndNetworkPages();
        RegisterWirelessSettingsPages();
        registerDslRegionPages();
        registerDslSettingsPages();
    });
}
