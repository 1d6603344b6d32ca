#pragma once
// The WAN that needs credentials: PPPoE behind the Ethernet port, or a DSL telephone line. The user
// gives the PPP credentials or the whole DSL line settings, the engine writes them into the router
// and waits for a WAN address; on a DSL line the router may first find the line settings itself
// (PPP detection) with the user's credentials.

#include "engine/VazavevAduroroShared.h"
#include "hnap/ZekClasses.gen.h"

#include <cstdint>

// Asks, writes and waits, in attempts (two on a DSL line, three otherwise): 0 when the WAN has an
// address, kSetupResultNoInternet when it never gets one, or a failure: the user's refusal of a
// question, a cancel, or a failed read of the WAN address.
SetupResultCode ConfigurePPPDevice(VazavevAduroroShared* shared);

// Asks the user for the PPP credentials ("FirstTime" tells the page whether it asks again); they
// become pppUser and pppPassword, and the page's "SkipCredentials" becomes skipCredentials.
SetupResultCode ConfigurePPPOE(VazavevAduroroShared* shared, bool firstTime);

// Writes the PPP or DSL settings the record's WAN link needs. On a DSL line the first time tries
// PPP detection before asking the user for the DSL settings. After a push the router's WAN link
// detection runs again.
SetupResultCode ConfigurePPPSettings(VazavevAduroroShared* shared, bool firstTime);

// Lets a DSL router look for the line settings with the record's credentials and the router locale
// given, for up to 6 minutes, then rejoins the router.
SetupResultCode RunPPPDetection(VazavevAduroroShared* shared, const wchar_t* locale);

// Asks the user for the DSL settings: credentials, internet type, VPI, VCI, multiplexing and the
// static address, mask, gateway and DNS server. The first time loads the ISP database for the pages.
SetupResultCode AskUserForDSLSettings(VazavevAduroroShared* shared, bool firstTime);

// Writes the record's DSL settings over the router's current ones; the method Result goes to
// *result. kSetupResultDslSettingsRefused when the router refuses them.
SetupResultCode PPPPush(VazavevAduroroShared* shared, std::int32_t* result);

// The DSL settings update that keeps every member the router answered.
void CopyDSLSettingsForUpdate(const Zek::Zorva_DSLRouter::GetDSLSettingsResponse& from,
                              Zek::Zorva_DSLRouter::SetDSLSettings* to);
