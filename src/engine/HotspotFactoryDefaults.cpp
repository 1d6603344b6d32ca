/*
 * Tells whether a router still has its factory set-up by logging in with the factory credentials
 * and then comparing each usable radio's network name and password with the factory pattern. The
 * text checks behind this work on their own, without a router, and treat null as empty text. Two
 * further helpers build a factory-style name from a serial number and compare a set-up key's
 * router with the installed one.
 */
#include "engine/HotspotFactoryDefaults.h"

#include "engine/EngineSettings.h"
#include "engine/HotspotWireless.h"
#include "engine/RouterCapabilities.h"
#include "hnap/ZekClasses.gen.h"
#include "hnap/object/ZekDevice.h"

#include <cwchar>

namespace Core = Zek::Kelmarstrand_HNAP1;

namespace {

constexpr std::int32_t kClientAuthenticationFailed = 3;

// Lets the checks below take null pointers, which a std::wstring must not be built from.
std::wstring textOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

// Compares plain ASCII ranges, so accented capitals fail and the C locale has no influence.
bool IsDigitOrUpperLetter(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z');
}

// With prefix "Tarvolk" and serial number "ABC12345", "Tarvolk12345" matches: the rest "12345"
// equals the serial number from position 3 on. Without a serial number only the pattern counts, so
// "Tarvolk9876Z" matches and "Tarvolk9876z" does not. Upper and lower case differ in the prefix
// too.
bool MatchesFactorySSID(const wchar_t* ssid, const wchar_t* prefix, const wchar_t* serialNumber) {
    const std::wstring name = textOf(ssid);
    const std::wstring start = textOf(prefix);
    const std::wstring serial = textOf(serialNumber);
    if (name.size() < start.size() || name.compare(0, start.size(), start) != 0)
        return false;
    const std::wstring rest = name.substr(start.size());
    if (rest.size() != kFactorySSIDSuffixLength)
        return false;
    if (!serial.empty()) {
        // Keeps the unsigned subtraction below from wrapping round on a short serial number.
        if (serial.size() < kFactorySSIDSuffixLength)
            return false;
        if (serial.compare(serial.size() - kFactorySSIDSuffixLength, kFactorySSIDSuffixLength, rest) != 0)
            return false;
    }
    for (wchar_t c : rest)
        if (!IsDigitOrUpperLetter(c))
            return false;
    return true;
}

bool IsFactorySSID(const wchar_t* ssid, const wchar_t* serialNumber) {
    return MatchesFactorySSID(ssid, kParentBrandSSIDPrefix, serialNumber) ||
           MatchesFactorySSID(ssid, kBrandSSIDPrefix, serialNumber);
}

bool IsFactoryWirelessPassword(const wchar_t* password) {
    const std::wstring text = textOf(password);
    return text.empty() || text == kFactoryWifiPasswordSettingW;
}

// With n = 5 and prefix "Zorva", "ABC12345" gives "Zorva12345" and "123" gives "Zorva123".
void MakeSSIDFromSerialSuffix(const wchar_t* serialNumber, const wchar_t* prefix, std::size_t n, std::wstring* ssid) {
    if (!ssid)
        return;
    const std::wstring serial = textOf(serialNumber);
    *ssid = textOf(prefix) + (serial.size() > n ? serial.substr(serial.size() - n) : serial);
}

std::int32_t IsHotspotInFactoryDefaultState(Zek::Device& device, const wchar_t* serialNumber, bool* factory) {
    // The factory login lives in its own device for the length of this check; the caller's device, and
    // the password it holds, are not touched.
    Zek::Device factoryDevice(device.GetURL(), kHnapAdminUserSetting, kFactoryAdminPasswordSetting);

    Core::GetWLanRadiosResponse radios;
    std::int32_t status = factoryDevice.GetWLanRadios(&radios, nullptr, kRouterCallTimeoutSeconds);
    // A refused factory login is an answer, not an error: the administrator password has been
    // changed.
    if (status == kClientAuthenticationFailed) {
        if (factory)
            *factory = false;
        return 0;
    }
    if (status != 0)
        return status;

    const Core::RadioInfoArray list = radios.GetRadioInfos();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        const std::wstring radioID = it.Value().GetRadioIDW();
        std::wstring key;
        bool valid = false;
        // Radios reported as not valid are skipped before their name is asked for. A failed call
        // ends the whole check, even if a later radio might have matched.
        status = GetValidWLANRadioPassword(factoryDevice, radioID.c_str(), &key, &valid, true);
        if (status != 0)
            return status;
        if (!valid)
            continue;
        std::wstring ssid;
        status = GetWLANRadioSSID(factoryDevice, radioID.c_str(), &ssid, false, false);
        if (status != 0)
            return status;
        // Name and password must both fit on the same radio; the first such radio settles the
        // answer and the rest are not asked.
        if (IsFactorySSID(ssid.c_str(), serialNumber) && IsFactoryWirelessPassword(key.c_str())) {
            if (factory)
                *factory = true;
            return 0;
        }
    }
    if (factory)
        *factory = false;
    return 0;
}

bool IsKnownHotspotNetwork(const wchar_t* settingsSerial, const wchar_t* settingsModel, const wchar_t* workingSSID,
                           const wchar_t* workingPassword, const wchar_t* installedSerial,
                           const wchar_t* installedModel, const wchar_t* installedSSID,
                           const wchar_t* installedPassword) {
    // Identical wireless settings leave nothing different to report, so this comes before any
    // identity check. If one of the four texts is null, the test is skipped.
    if (workingSSID && workingPassword && installedSSID && installedPassword &&
        std::wcscmp(workingSSID, installedSSID) == 0 && std::wcscmp(workingPassword, installedPassword) == 0)
        return false;
    // A settings serial number decides alone: when it differs from the installed one, equal model
    // names do not turn the answer into true.
    if (settingsSerial && *settingsSerial)
        return installedSerial && std::wcscmp(settingsSerial, installedSerial) == 0;
    return settingsModel && *settingsModel && installedModel && std::wcscmp(settingsModel, installedModel) == 0;
}
