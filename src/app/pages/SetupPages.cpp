#include "app/pages/SetupPages.h"

#include "app/pages/CancellingPageState.h"
#include "app/pages/DSLISPListPageState.h"
#include "app/pages/DSLStaticSettingsPageState.h"
#include "app/pages/DidezezingPageState.h"
#include "app/pages/HotspotPreemptiveUpdatePageState.h"
#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/SuccessPageState.h"
#include "app/pages/WirelessPairPageState.h"
#include "app/pages/WorkerQuestionPageState.h"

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
