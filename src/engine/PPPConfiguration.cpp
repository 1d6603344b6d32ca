#include "engine/PPPConfiguration.h"

#include "platform/log/TeskLog.h"

// The credentials questions and the PPP and DSL writes are not built yet: a line that needs them is
// reported as a WAN without a working Internet connection.
SetupResultCode ConfigurePPPDevice(VazavevAduroroShared*) {
    TeskLogW(kTeskLogError, L"ConfigurePPPDevice : PPP configuration is not available.\r\n");
    return kSetupResultNoInternet;
}
