#pragma once
// The router's wireless settings over HNAP: which network name (SSID) and wireless password the router
// really uses, the per-radio readers, the administrator-password writer and thin wrappers of single
// calls.
//
// Every operation takes a device the caller built for the router (and keeps). Every call waits at most
// 120 s. The answer is the kit's client status: 0 when the exchange succeeded with Result OK or REBOOT,
// 1-5 the client result, Zek::CallResultNotOK for another Result. The optional Result out-place gets
// the Result of the calls the operation makes itself, not of the radio readers it uses. Outputs filled
// before a failure keep their values. Nothing retries here (the kit retries a connection error once).
// Log lines carry radio names, SSIDs and statuses, never a password or key.
//
// Radios are the RadioInfo items of GetWLanRadios in the router's order, addressed by their RadioID;
// Frequency 2 is the 2.4 GHz band.

#include "hnap/ZekClassesFwd.gen.h"

#include <cstdint>
#include <string>

namespace Zek {
class Device;
}

// Whether a GetWLanRadioSecurity Type carries a usable key: the WPA and WPA2 pre-shared and RADIUS
// types and WPA-AUTO-PSK (not WEP, WPA-AUTO-RADIUS or the empty type).
bool IsKeyCarryingSecurityType(int type);

// The radio's SSID when the call succeeded and the radio is enabled (or includeDisabled) and broadcasts
// its SSID (or includeHidden); empty otherwise. Logs the radio and the SSID it gives at Info.
std::int32_t GetWLANRadioSSID(Zek::Device& device, const wchar_t* radioID, std::wstring* ssid, bool includeDisabled,
                              bool includeHidden, std::int32_t* result = nullptr);

// The radio's key when its security is on with a key-carrying type. valid (when given) becomes false
// for security on with another type, and for security off unless acceptUnsecured (the key stays empty).
std::int32_t GetValidWLANRadioPassword(Zek::Device& device, const wchar_t* radioID, std::wstring* key, bool* valid,
                                       bool acceptUnsecured, std::int32_t* result = nullptr);

// Decides the SSID and password the router really uses, given the pair the set-up expects: a radio
// whose pair equals the desired pair wins at once; otherwise the first radio matching one of the two
// values, otherwise the first 2.4 GHz radio, otherwise the first radio examined. A disabled or hidden
// radio met first gives the desired pair (when both desired values are non-empty) and later disabled
// or hidden radios are skipped. passwordIsAdminPassword ends false when the password found is
// non-empty and differs from the administrator password. radioEnabled and ssidBroadcast describe the
// last radio examined. Null strings count as empty.
std::int32_t CheckHotspotWirelessSettingsInSync(Zek::Device& device, const wchar_t* adminPassword,
                                                const wchar_t* desiredSSID, const wchar_t* desiredPassword,
                                                std::wstring* ssid, std::wstring* password,
                                                bool* passwordIsAdminPassword, bool* radioEnabled = nullptr,
                                                bool* ssidBroadcast = nullptr, std::int32_t* result = nullptr);

// The SSID of the first enabled, broadcasting 2.4 GHz radio; else of the last enabled, broadcasting
// radio, or (when none is) of the first radio that is not. A GetWLanRadios Result other than OK leaves
// the SSID untouched and gives 0.
std::int32_t GetHotspotSSID(Zek::Device& device, std::wstring* ssid, std::int32_t* result);

// SetDeviceSettings with the router's own DeviceName (as GetDeviceSettings answers it) and the new
// administrator password.
std::int32_t SetHotspotAdminPassword(Zek::Device& device, const wchar_t* newPassword, std::int32_t* result = nullptr);

// One SetGuestNetwork call (UTF-8 texts).
std::int32_t SetHotspotGuestNetwork(Zek::Device& device, bool enabled, const char* guestSSID, const char* guestPassword,
                                    std::int32_t maxGuests, std::int32_t* result = nullptr);

// One SetDefaultWireless call (UTF-8 texts).
std::int32_t SetHotspotDefaultWireless(Zek::Device& device, const char* ssid, const char* key, bool guestEnabled,
                                       const char* guestSSID, const char* guestPassword, std::int32_t maxGuests,
                                       std::int32_t* result = nullptr);

// One GetWLanRadioSettings or GetWLanRadioSecurity call for the radio into the caller's response.
std::int32_t QueryWLANRadioSettings(Zek::Device& device, const char* radioID,
                                    Zek::Kelmarstrand_HNAP1::GetWLanRadioSettingsResponse* response,
                                    std::int32_t* result = nullptr);
std::int32_t QueryWLANRadioSecurity(Zek::Device& device, const char* radioID,
                                    Zek::Kelmarstrand_HNAP1::GetWLanRadioSecurityResponse* response,
                                    std::int32_t* result = nullptr);
