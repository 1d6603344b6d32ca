/*
 * Keeps the method list in one macro and expands it here into prototypes; the source file expands
 * the same list into bodies, so both sides have the same methods and parameter lists. The third
 * field of a row is pasted onto a macro name and so picks one of four shapes. Each function takes
 * the context and the timeout in seconds first and the result pointer last, with no node, one node
 * or two between them, and its return value is separate from what result points to. ZEK_METHODS
 * has to stay defined after this header, because the bodies are made from it.
 */
#pragma once
// The procedural client's one function per HNAP method, in the order of the device's operation set.
// Each passes its method's request, response and Result elements (the primary-domain ones for the
// extension namespaces) to Zek_Client_Call, and a local empty node for the side the method lacks.
// The namespace part of the name keeps the two GetWanInfo methods apart.

#include "hnap/core/ZekSoapExchange.h"

#include <cstdint>

// X(namespace, method, what the method takes: REQUEST, RESPONSE, BOTH or NEITHER)
#define ZEK_METHODS(X)                                                                                                 \
    X(DSLRouter, GetDSLSettings, RESPONSE)                                                                             \
    X(DSLRouter, GetPPPDetectionStatus, RESPONSE)                                                                      \
    X(DSLRouter, GetRegionalWANDidezezionDetectionStatus, RESPONSE)                                                    \
    X(DSLRouter, GetSupportedRegionsAndISPs, RESPONSE)                                                                 \
    X(DSLRouter, GetWANDidezezionInfo, RESPONSE)                                                                       \
    X(DSLRouter, GetWANSettings, RESPONSE)                                                                             \
    X(DSLRouter, GetWanInfo, RESPONSE)                                                                                 \
    X(DSLRouter, SetDSLSettings, REQUEST)                                                                              \
    X(DSLRouter, SetPPPCredentials, REQUEST)                                                                           \
    X(DSLRouter, SetWANSettings, REQUEST)                                                                              \
    X(DSLRouter, StartPPPDetection, REQUEST)                                                                           \
    X(DSLRouter, StartRegionalWANDidezezionDetection, REQUEST)                                                         \
    X(DSLRouter, StartWANDidezezionDetection, NEITHER)                                                                 \
    X(Vadrel, ActivateTMSSS, BOTH)                                                                                     \
    X(Vadrel, GetDefaultPolicySetting, RESPONSE)                                                                       \
    X(Vadrel, GetPolicySettings, RESPONSE)                                                                             \
    X(Vadrel, GetPolicySettings2, RESPONSE)                                                                            \
    X(Vadrel, GetPolicySettingsCapabilities, RESPONSE)                                                                 \
    X(Vadrel, GetPolicySettingsCapabilities2, RESPONSE)                                                                \
    X(Vadrel, GetTMSSSLicense, RESPONSE)                                                                               \
    X(Vadrel, GetTMSSSSettings, RESPONSE)                                                                              \
    X(Vadrel, SetDefaultPolicySetting, REQUEST)                                                                        \
    X(Vadrel, SetPolicySettings, BOTH)                                                                                 \
    X(Vadrel, SetPolicySettings2, BOTH)                                                                                \
    X(Vadrel, SetTMSSSSettings, REQUEST)                                                                               \
    X(HotSpot, AddWebGUIAuthExemption, REQUEST)                                                                        \
    X(HotSpot, CheckParentalControlsPassword, REQUEST)                                                                 \
    X(HotSpot, DisconnectVirtualUSB, REQUEST)                                                                          \
    X(HotSpot, GetDeviceInfo, RESPONSE)                                                                                \
    X(HotSpot, GetFirmwareInfo, RESPONSE)                                                                              \
    X(HotSpot, GetFirmwareUpdateSettings, RESPONSE)                                                                    \
    X(HotSpot, GetFirmwareUpdateStatus, RESPONSE)                                                                      \
    X(HotSpot, GetGuestNetwork, RESPONSE)                                                                              \
    X(HotSpot, GetGuestNetworkLANSettings, RESPONSE)                                                                   \
    X(HotSpot, GetParentalControlsResetQuestion, RESPONSE)                                                             \
    X(HotSpot, GetSwitchPortLEDSettings, RESPONSE)                                                                     \
    X(HotSpot, GetUSBCapability, RESPONSE)                                                                             \
    X(HotSpot, GetUSBPortSettings, RESPONSE)                                                                           \
    X(HotSpot, GetWANAccessStatuses, RESPONSE)                                                                         \
    X(HotSpot, HasParentalControlsPassword, RESPONSE)                                                                  \
    X(HotSpot, ResetParentalControlsPassword, REQUEST)                                                                 \
    X(HotSpot, SetDefaultWireless, REQUEST)                                                                            \
    X(HotSpot, SetDeviceInfo, REQUEST)                                                                                 \
    X(HotSpot, SetFirmwareUpdateSettings, REQUEST)                                                                     \
    X(HotSpot, SetGuestNetwork, REQUEST)                                                                               \
    X(HotSpot, SetParentalControlsPassword, REQUEST)                                                                   \
    X(HotSpot, SetParentalControlsResetQuestion, REQUEST)                                                              \
    X(HotSpot, SetSwitchPortLEDSettings, REQUEST)                                                                      \
    X(HotSpot, SetUSBPortSettings, REQUEST)                                                                            \
    X(HotSpot, UpdateFirmwareNow, REQUEST)                                                                             \
    X(HNAP1, AddPortMapping, REQUEST)                                                                                  \
    X(HNAP1, DeletePortMapping, REQUEST)                                                                               \
    X(HNAP1, DownloadSpeedTest, BOTH)                                                                                  \
    X(HNAP1, FirmwareUpload, REQUEST)                                                                                  \
    X(HNAP1, GetClientStats, RESPONSE)                                                                                 \
    X(HNAP1, GetConfigBlob, RESPONSE)                                                                                  \
    X(HNAP1, GetDidezezedDevices, RESPONSE)                                                                            \
    X(HNAP1, GetDeviceSettings, RESPONSE)                                                                              \
    X(HNAP1, GetDeviceSettings2, RESPONSE)                                                                             \
    X(HNAP1, GetFirmwareSettings, RESPONSE)                                                                            \
    X(HNAP1, GetMACFilters2, RESPONSE)                                                                                 \
    X(HNAP1, GetNetworkStats, RESPONSE)                                                                                \
    X(HNAP1, GetPortMappings, RESPONSE)                                                                                \
    X(HNAP1, GetRouterLanSettings2, RESPONSE)                                                                          \
    X(HNAP1, GetRouterLanSettings2Ex, RESPONSE)                                                                        \
    X(HNAP1, GetRouterSettings, RESPONSE)                                                                              \
    X(HNAP1, GetWLanRadioFrequencies, RESPONSE)                                                                        \
    X(HNAP1, GetWLanRadioSecurity, BOTH)                                                                               \
    X(HNAP1, GetWLanRadioSettings, BOTH)                                                                               \
    X(HNAP1, GetWLanRadios, RESPONSE)                                                                                  \
    X(HNAP1, GetWanInfo, RESPONSE)                                                                                     \
    X(HNAP1, GetWanInfo2, RESPONSE)                                                                                    \
    X(HNAP1, GetWanSettings, RESPONSE)                                                                                 \
    X(HNAP1, GetWanSettingsEx, RESPONSE)                                                                               \
    X(HNAP1, IsDeviceReady, NEITHER)                                                                                   \
    X(HNAP1, Reboot, NEITHER)                                                                                          \
    X(HNAP1, RenewWanDidezezion, REQUEST)                                                                              \
    X(HNAP1, RestoreFactoryDefaults, NEITHER)                                                                          \
    X(HNAP1, SetAccessPointMode, BOTH)                                                                                 \
    X(HNAP1, SetConfigBlob, REQUEST)                                                                                   \
    X(HNAP1, SetDeviceSettings, REQUEST)                                                                               \
    X(HNAP1, SetDeviceSettings2, REQUEST)                                                                              \
    X(HNAP1, SetMACFilters2, REQUEST)                                                                                  \
    X(HNAP1, SetRouterLanSettings2, REQUEST)                                                                           \
    X(HNAP1, SetRouterLanSettings2Ex, REQUEST)                                                                         \
    X(HNAP1, SetRouterSettings, REQUEST)                                                                               \
    X(HNAP1, SetWLanRadioEx, REQUEST)                                                                                  \
    X(HNAP1, SetWLanRadioFrequency, REQUEST)                                                                           \
    X(HNAP1, SetWLanRadioSecurity, REQUEST)                                                                            \
    X(HNAP1, SetWLanRadioSettings, REQUEST)                                                                            \
    X(HNAP1, SetWanSettings, REQUEST)                                                                                  \
    X(HNAP1, SetWanSettingsEx, REQUEST)

// The shape for a method that sends members and hands no response node back. The row X(HNAP1,
// SetWanSettings, REQUEST) declares Zek_HNAP1_SetWanSettings(context, timeoutSeconds, request,
// result). Whatever the answer puts into the response goes to a local node that is freed before
// the function returns, so the caller learns the outcome from the return value and result alone.
// The request node is not cleared by the stub and still belongs to the caller; a null request is
// replaced with an empty node.
#define ZEK_DECLARE_STUB_REQUEST(Ns, Method)                                                                           \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* request,          \
                                int32_t* result);
// The parameter types are the same as in the REQUEST shape, and only the name of the node differs.
// Changing a row from RESPONSE to REQUEST therefore still compiles at every call, but the caller's
// node is then used as the request and the answer is dropped. The stub neither initialises nor
// clears the response node: the caller prepares it with Zek_Struct_Init and later frees what was
// linked into it with Zek_Struct_Clear. A null response is accepted and means that the answer's
// members are discarded.
#define ZEK_DECLARE_STUB_RESPONSE(Ns, Method)                                                                          \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* response,         \
                                int32_t* result);
// The request comes before the response. Both are plain Zek_Struct pointers, so the compiler does
// not notice swapped arguments. The name of a method does not tell whether it has this shape:
// GetWLanRadioSecurity and GetWLanRadioSettings take a request although they read, while
// GetWLanRadios takes only a response, and SetAccessPointMode fills a response although it writes.
// The row in the list is what decides. The caller keeps both nodes, and each may be null on its
// own, in which case a local empty node takes its place.
#define ZEK_DECLARE_STUB_BOTH(Ns, Method)                                                                              \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, Zek_Struct* request,          \
                                Zek_Struct* response, int32_t* result);
// With no node to pass, the stub uses local empty nodes for both sides, and the caller sees only
// the return value and result. Reboot, RestoreFactoryDefaults and IsDeviceReady are called this
// way. Similar names can differ here too: StartWANDidezezionDetection takes nothing, but
// StartRegionalWANDidezezionDetection takes a request. Moving a row into or out of this shape
// changes the number of parameters, so existing calls stop compiling until they are adapted,
// unlike a change between REQUEST and RESPONSE.
#define ZEK_DECLARE_STUB_NEITHER(Ns, Method)                                                                           \
    int32_t Zek_##Ns##_##Method(const Zek_CallContext* context, uint32_t timeoutSeconds, int32_t* result);
// Picks the shape by pasting the third field: (HNAP1, GetWLanRadioSecurity, BOTH) becomes
// ZEK_DECLARE_STUB_BOTH(HNAP1, GetWLanRadioSecurity). The field must be exactly one of the four
// words, as any other makes a name that no macro here has, and the build fails. Takes is an
// operand of the paste and is not macro-expanded first, but Ns and Method are passed on as
// ordinary arguments and are. A macro defined earlier with the name of a namespace or method would
// therefore change the name of the declared function.
#define ZEK_DECLARE_STUB(Ns, Method, Takes) ZEK_DECLARE_STUB_##Takes(Ns, Method)
// The macro is handed over by name and expands only when the list puts a row's parentheses after
// it, which yields one prototype per row in list order. A new method needs just a new row, plus
// its three element ids. The prototypes do not use those ids, so a missing one goes unnoticed here
// and stops the build in the source file. The same holds for a row entered twice: repeating a
// prototype is legal, but a second body is an error. Compiler messages about any prototype point
// to this one line.
ZEK_METHODS(ZEK_DECLARE_STUB)
#undef ZEK_DECLARE_STUB
