/*
 * Reads and writes the router's wireless and administrator settings through HNAP calls on a device
 * the caller supplies. Each operation fills a request, sends it with the shared timeout and
 * returns the client status, with 0 meaning that the answer may be used.
 * CheckHotspotWirelessSettingsInSync is the central piece: it lists the radios, reads each
 * candidate's settings, SSID and key through the smaller readers, and ranks the pairs by
 * MatchLevel. No state is kept between calls, so every answer reflects the router at that moment
 * and a loop over radios costs several exchanges.
 */
#include "engine/HotspotWireless.h"

#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"
#include "platform/log/TeskLog.h"

namespace Core = Zek::Kelmarstrand_HNAP1;
namespace HotSpot = Zek::Zorva_HotSpot;

namespace {

constexpr std::int32_t kFrequency24GHz = 2;

// Gives back the argument itself or a static literal, so nothing is allocated and the result lives
// as long as the argument. It keeps null away from string constructors and request setters.
const wchar_t* orEmpty(const wchar_t* text) {
    return text ? text : L"";
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

// How well the radios seen so far fit the desired pair: each level keeps the pair it found against
// radios of the same or a lower level.
enum MatchLevel {
    // The levels are compared with <= and must stay in ascending order of preference. This lowest
    // one is also restored after a disabled or hidden radio supplied the desired pair, so that a
    // usable radio can still replace it.
    kNoRadioYet = 0,
    kFirstRadio = 1,
    kFirst24GHzRadio = 2,
    kOneValueMatches = 3,
};

std::int32_t readRadioSettings(Zek::Device& device, const wchar_t* radioID, Core::GetWLanRadioSettingsResponse* answer,
                               std::int32_t* result) {
    Core::GetWLanRadioSettings request;
    request.SetRadioIDW(orEmpty(radioID));
    return device.GetWLanRadioSettings(request, answer, result, kRouterCallTimeoutSeconds);
}

} // namespace

bool IsKeyCarryingSecurityType(int type) {
    switch (type) {
    case Zek_HNAP1_SecurityType_WPA_PSK:
    case Zek_HNAP1_SecurityType_WPA_RADIUS:
    case Zek_HNAP1_SecurityType_WPA2_PSK:
    case Zek_HNAP1_SecurityType_WPA2_RADIUS:
    case Zek_HNAP1_SecurityType_WPA_AUTO_PSK:
        return true;
    default:
        return false;
    }
}

std::int32_t GetWLANRadioSSID(Zek::Device& device, const wchar_t* radioID, std::wstring* ssid, bool includeDisabled,
                              bool includeHidden, std::int32_t* result) {
    // Stays empty when the call fails or the radio is filtered out, and *ssid is overwritten with
    // it in both cases. Only the status tells a failed read from a disabled or hidden radio.
    std::wstring found;
    Core::GetWLanRadioSettingsResponse answer;
    const std::int32_t status = readRadioSettings(device, radioID, &answer, result);
    if (status == 0 && (includeDisabled || answer.GetEnabled()) && (includeHidden || answer.GetSSIDBroadcast()))
        found = answer.GetSSIDW();
    TeskLog(kTeskLogInfo, "GetWLANRadioSSID : Wireless radio \"%@\" has SSID \"%@\".", orEmpty(radioID), found);
    if (ssid)
        *ssid = found;
    return status;
}

std::int32_t GetValidWLANRadioPassword(Zek::Device& device, const wchar_t* radioID, std::wstring* key, bool* valid,
                                       bool acceptUnsecured, std::int32_t* result) {
    // Both outputs are set before the call. After a failure key is empty but valid is still true,
    // so the status must be checked before valid is believed.
    if (key)
        key->clear();
    if (valid)
        *valid = true;
    Core::GetWLanRadioSecurity request;
    request.SetRadioIDW(orEmpty(radioID));
    Core::GetWLanRadioSecurityResponse answer;
    const std::int32_t status = device.GetWLanRadioSecurity(request, &answer, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    if (answer.GetEnabled()) {
        // With any other type key stays empty, even if the router's answer contains one.
        if (IsKeyCarryingSecurityType(answer.GetType())) {
            if (key)
                *key = answer.GetKeyW();
        } else if (valid) {
            *valid = false;
        }
    } else if (!acceptUnsecured && valid) {
        *valid = false;
    }
    return 0;
}

std::int32_t CheckHotspotWirelessSettingsInSync(Zek::Device& device, const wchar_t* adminPassword,
                                                const wchar_t* desiredSSID, const wchar_t* desiredPassword,
                                                std::wstring* ssid, std::wstring* password,
                                                bool* passwordIsAdminPassword, bool* radioEnabled, bool* ssidBroadcast,
                                                std::int32_t* result) {
    const std::wstring wantedSSID = orEmpty(desiredSSID);
    const std::wstring wantedPassword = orEmpty(desiredPassword);
    std::wstring outSSID;
    std::wstring outPassword;
    // The outs follow every change, so a failure leaves what earlier radios gave.
    const auto publish = [&] {
        if (ssid)
            *ssid = outSSID;
        if (password)
            *password = outPassword;
    };
    // Starts true and is turned false only at the very end, so an early return leaves it true.
    if (passwordIsAdminPassword)
        *passwordIsAdminPassword = true;
    // Empties both texts before the first call, so a failed radio list does not leave the caller's
    // old values standing.
    publish();

    Core::GetWLanRadiosResponse radios;
    std::int32_t status = device.GetWLanRadios(&radios, result, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;

    int level = kNoRadioYet;
    const Core::RadioInfoArray list = radios.GetRadioInfos();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        const Core::RadioInfo radio = it.Value();
        const std::wstring radioID = radio.GetRadioIDW();

        Core::GetWLanRadioSettingsResponse settings;
        status = readRadioSettings(device, radioID.c_str(), &settings, result);
        if (status != 0) {
            TeskLog(kTeskLogError,
                    "CheckHotspotWirelessSettingsInSync : HNAP GetWLanRadioSettings() failed with clienterror %d",
                    status);
            return status;
        }
        const bool enabled = settings.GetEnabled();
        const bool broadcast = settings.GetSSIDBroadcast();
        // A disabled or hidden radio is considered only while no SSID has been chosen. The skip
        // comes before the two flags are written, so a skipped radio does not change them. A
        // chosen radio whose SSID was empty does not count as a choice here.
        if (!(enabled && broadcast) && !outSSID.empty())
            continue;
        if (radioEnabled)
            *radioEnabled = enabled;
        if (ssidBroadcast)
            *ssidBroadcast = broadcast;

        std::wstring radioSSID;
        // Both include flags are on because this loop has already decided to examine the radio;
        // with them off, a disabled or hidden radio would give an empty name to the comparison
        // below.
        status = GetWLANRadioSSID(device, radioID.c_str(), &radioSSID, true, true);
        if (status != 0) {
            TeskLog(kTeskLogError, "CheckHotspotWirelessSettingsInSync : GetWLANRadioSSID() failed with clienterror %d",
                    status);
            return status;
        }
        std::wstring radioKey;
        // Without a valid out-place, an unsecured radio or one with another security type simply
        // gives an empty key, which equals an empty desired password.
        status = GetValidWLANRadioPassword(device, radioID.c_str(), &radioKey, nullptr, false);
        if (status != 0) {
            TeskLog(kTeskLogError,
                    "CheckHotspotWirelessSettingsInSync : GetValidWLANRadioPassword() failed with clienterror %d",
                    status);
            return status;
        }

        // Needs both desired values; if one is empty, the radio is ranked below like a visible
        // one. Example: radio 1 is disabled, so the desired pair is taken at level 0. If radio 2
        // is visible at 5 GHz and matches nothing, its pair replaces that at level 1; if it is
        // disabled too, it is skipped.
        if (!(enabled && broadcast) && !wantedSSID.empty() && !wantedPassword.empty()) {
            TeskLog(kTeskLogInfo,
                    "CheckHotspotWirelessSettingsInSync : The hotspot SSID is either disabled or not broadcasting.");
            outSSID = wantedSSID;
            outPassword = wantedPassword;
            publish();
            level = kNoRadioYet;
            continue;
        }
        const bool ssidMatches = radioSSID == wantedSSID;
        const bool passwordMatches = radioKey == wantedPassword;
        if (ssidMatches && passwordMatches) {
            TeskLog(kTeskLogInfo, "CheckHotspotWirelessSettingsInSync : The hotspot has at least one enabled radio "
                                  "whose SSID and password already match the desired settings.");
            outSSID = wantedSSID;
            outPassword = wantedPassword;
            publish();
            // No later radio can do better, so the rest are not read and the flags keep describing
            // this one.
            break;
        }
        // Exactly one value matches. Example: a 5 GHz radio without a match sets level 1, a 2.4
        // GHz one without a match replaces it at level 2, and a 5 GHz one with only the right
        // password replaces that at level 3. A later 2.4 GHz radio with only the right SSID
        // changes nothing, because level 3 yields only to a full match.
        if (ssidMatches != passwordMatches && level <= kFirst24GHzRadio) {
            TeskLog(kTeskLogInfo, "CheckHotspotWirelessSettingsInSync : Either the SSID or wireless password matches.");
            outSSID = radioSSID;
            outPassword = radioKey;
            level = kOneValueMatches;
        } else if (radio.GetFrequency() == kFrequency24GHz && level <= kFirstRadio) {
            TeskLog(kTeskLogInfo, "CheckHotspotWirelessSettingsInSync : 2.4GHz radio found.");
            outSSID = radioSSID;
            outPassword = radioKey;
            level = kFirst24GHzRadio;
        } else if (level == kNoRadioYet) {
            outSSID = radioSSID;
            outPassword = radioKey;
            level = kFirstRadio;
        }
        publish();
    }

    // An empty password, from an open radio or an empty radio list, proves nothing and leaves the
    // flag true. A null administrator password counts as empty, so any password found then differs
    // from it.
    if (passwordIsAdminPassword && !outPassword.empty() && outPassword != orEmpty(adminPassword))
        *passwordIsAdminPassword = false;
    return 0;
}

std::int32_t GetHotspotSSID(Zek::Device& device, std::wstring* ssid, std::int32_t* result) {
    // The Result steers the flow below, so it needs a place to land even when the caller passes
    // null.
    std::int32_t ignored = 0;
    std::int32_t* resultOut = result ? result : &ignored;
    Core::GetWLanRadiosResponse radios;
    std::int32_t status = device.GetWLanRadios(&radios, resultOut, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    // Tested apart from the status, because status 0 also covers a REBOOT result.
    if (*resultOut != Zek_Result_OK)
        return 0;

    bool wroteOtherRadio = false;
    const Core::RadioInfoArray list = radios.GetRadioInfos();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        const Core::RadioInfo radio = it.Value();
        Core::GetWLanRadioSettingsResponse settings;
        status = readRadioSettings(device, radio.GetRadioIDW().c_str(), &settings, resultOut);
        // A Result other than OK ends the search with status 0, and *ssid keeps whatever an
        // earlier radio gave.
        if (status != 0 || *resultOut != Zek_Result_OK)
            return status;
        if (settings.GetEnabled() && settings.GetSSIDBroadcast()) {
            if (ssid)
                *ssid = settings.GetSSIDW();
            // A visible 2.4 GHz radio settles the answer. A visible radio on another band has its
            // name written too, but the search goes on.
            if (radio.GetFrequency() == kFrequency24GHz)
                return 0;
        } else if (!wroteOtherRadio) {
            wroteOtherRadio = true;
            if (ssid)
                *ssid = settings.GetSSIDW();
        }
    }
    return 0;
}

std::int32_t SetHotspotAdminPassword(Zek::Device& device, const wchar_t* newPassword, std::int32_t* result) {
    Core::GetDeviceSettingsResponse current;
    // The request below carries the device name along with the password, so the name has to be
    // read first. If that read fails, nothing is sent, because the router would otherwise be given
    // an empty name.
    const std::int32_t status = device.GetDeviceSettings(&current, nullptr, kRouterCallTimeoutSeconds);
    if (status != 0)
        return status;
    Core::SetDeviceSettings request;
    // The name goes back in the same narrow form it was read in, while the password arrives as
    // wide text and uses the wide setter.
    request.SetDeviceName(orEmpty(current.GetDeviceName()));
    request.SetAdminPasswordW(orEmpty(newPassword));
    return device.SetDeviceSettings(request, result, kRouterCallTimeoutSeconds);
}

std::int32_t SetHotspotGuestNetwork(Zek::Device& device, bool enabled, const char* guestSSID, const char* guestPassword,
                                    std::int32_t maxGuests, std::int32_t* result) {
    // Values go out as given: null texts become empty ones, and neither lengths, characters nor
    // maxGuests are checked against the text rules here.
    HotSpot::SetGuestNetwork request;
    request.SetEnabled(enabled);
    request.SetSSID(orEmpty(guestSSID));
    request.SetPassword(orEmpty(guestPassword));
    request.SetMaxGuestsAllowed(maxGuests);
    return device.SetGuestNetwork(request, result, kRouterCallTimeoutSeconds);
}

std::int32_t SetHotspotDefaultWireless(Zek::Device& device, const char* ssid, const char* key, bool guestEnabled,
                                       const char* guestSSID, const char* guestPassword, std::int32_t maxGuests,
                                       std::int32_t* result) {
    // The guest fields are filled in even when guestEnabled is false, so the request carries
    // whatever the caller passed for them.
    HotSpot::SetDefaultWireless request;
    request.SetSSID(orEmpty(ssid));
    request.SetKey(orEmpty(key));
    request.SetGuestEnabled(guestEnabled);
    request.SetGuestSSID(orEmpty(guestSSID));
    request.SetGuestPassword(orEmpty(guestPassword));
    request.SetMaxGuestsAllowed(maxGuests);
    return device.SetDefaultWireless(request, result, kRouterCallTimeoutSeconds);
}

std::int32_t QueryWLANRadioSettings(Zek::Device& device, const char* radioID,
                                    Core::GetWLanRadioSettingsResponse* response, std::int32_t* result) {
    // The narrow-text counterpart of readRadioSettings. It hands over the whole answer without
    // filtering by enabled or broadcast state, so the caller has to check those itself.
    Core::GetWLanRadioSettings request;
    request.SetRadioID(orEmpty(radioID));
    return device.GetWLanRadioSettings(request, response, result, kRouterCallTimeoutSeconds);
}

std::int32_t QueryWLANRadioSecurity(Zek::Device& device, const char* radioID,
                                    Core::GetWLanRadioSecurityResponse* response, std::int32_t* result) {
    // Unlike GetValidWLANRadioPassword, this does not judge the answer. The caller has to look at
    // the enabled flag and pass the type to IsKeyCarryingSecurityType before using the key.
    Core::GetWLanRadioSecurity request;
    request.SetRadioID(orEmpty(radioID));
    return device.GetWLanRadioSecurity(request, response, result, kRouterCallTimeoutSeconds);
}
