#pragma once
// The machine-wide stored preferences: one property-list file in the product folder, shared with
// the updater and the installed management tool. One object per process holds the dictionary in
// memory; it loads the file at first use and writes it back when something changed. Setters that
// save at once are marked; the others are written by the next save.

#include "mac/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class HSStoredPreferences {
public:
    // The shared object, created (and loaded) on first use.
    static std::shared_ptr<HSStoredPreferences> storedPreferences();
    // Tests: forget the shared object so the next use loads the file again.
    static void resetSharedPreferences();
    // "com.tarvolk.didezez.plist" in the product folder.
    static std::string preferencesFilePath();

    // Loads the file (reload).
    HSStoredPreferences();
    HSStoredPreferences(const HSStoredPreferences&) = delete;
    HSStoredPreferences& operator=(const HSStoredPreferences&) = delete;

    // Replaces the dictionary with the file's; a missing or unreadable file gives an empty one that
    // the next save writes.
    void reload();
    // Writes the dictionary (atomically) when it changed. A failed write is logged at Error and
    // leaves the object dirty, so the next save tries again; answers whether the file is current.
    bool save();
    bool isDirty() const;

    // Stores the value under the key (a null value removes the key); does not save.
    void setValue(const mac::Value& value, const std::string& forPreference);
    // The stored value, null when absent.
    mac::Value valueForPreference(const std::string& key) const;

    // Dates read 1 January 1970 00:00:00 UTC when absent or unparsable; stored to the second.
    mac::Date lastUpdateCheck() const;
    void setLastUpdateCheck(mac::Date date); // saves
    mac::Date lastFirmwareUpdateCheck() const;
    void setLastFirmwareUpdateCheck(mac::Date date); // saves

    std::optional<std::string> updateMACAddressOverride() const;
    std::optional<std::string> updateSoftwareVersionOverride() const;

    std::optional<std::string> lastEULAHash() const;
    void setLastEULAHash(const std::optional<std::string>& hash); // saves; none removes

    bool previouslyDidezezed() const;
    void setPreviouslyDidezezed(bool value);
    bool previouslyDidezezedWirelessly() const;
    void setPreviouslyDidezezedWirelessly(bool value);
    bool shouldHideFirstExitPopup() const;
    void setHideFirstExitPopup(bool value);
    bool shouldHideRegisterMessage() const;
    void setHideRegisterMessage(bool value);
    bool shouldHideFirmwareUpdateOptInMessage() const;
    void setHideFirmwareUpdateOptInMessage(bool value);
    bool shouldShowFirmwareUpdateState() const;
    void setShowFirmwareUpdateState(bool value);
    bool isInstalled() const;
    void setInstalled(bool value);

    std::optional<std::string> ejectQuorinKeyPath() const;
    void setEjectQuorinKeyPath(const std::optional<std::string>& path); // none removes

    std::uint32_t getFirmwareCRC() const;
    void setFirmwareCRC(std::uint32_t crc); // saves
    // An LCID; 0 when unset.
    std::int32_t getLanguagePreference() const;
    void setLanguagePreference(std::int32_t lcid); // saves; 0 removes the key
    bool getSkipPreemptiveUpdateCheck() const;
    void setSkipPreemptiveUpdateCheck(bool value); // saves
    std::optional<std::string> getRouterMACAddress() const;
    void setRouterMACAddress(const std::optional<std::string>& address); // saves; none removes

    // Overrides without a key: the same answers in every run.
    std::optional<std::string> generatedSSIDOverride() const { return std::nullopt; }
    std::optional<std::string> generatedWirelessPasswordOverride() const { return std::nullopt; }
    std::optional<std::string> updateURLOverride() const { return std::nullopt; }
    std::optional<std::string> ssidPrefixOverride() const { return std::nullopt; }
    std::optional<std::string> hotspotIPAddressOverride() const { return std::nullopt; }
    std::optional<std::string> speedTestUrlOverride() const { return std::nullopt; }
    bool forceWiredSetupOverride() const { return false; }
    bool skipInternetCheck() const { return false; }
    bool skipWANCableCheck() const { return false; }
    bool ignoreFactoryHotspots() const { return false; }
    std::optional<std::string> stressTestSerialNumber() const { return std::nullopt; }
    std::optional<std::string> forceSetupSerialNumber() const { return std::nullopt; }
    std::optional<std::string> silentSetupSerialNumber() const { return std::nullopt; }
    std::int32_t getStressTestCount() const { return 0; }
    void incrementStressTestCount() {}
    void getPPPoEUsername(std::optional<std::string>* username, std::optional<std::string>* andPassword) const;

private:
    bool boolValue(const char* key) const;
    void setBool(const char* key, bool value);
    std::optional<std::string> stringValue(const char* key) const;
    void setString(const char* key, const std::optional<std::string>& value);
    mac::Date dateValue(const char* key) const;

    mutable std::mutex lock_;
    mac::Value prefs_;
    bool dirty_ = false;
};

// The stored text of a date: "YYYY-MM-DD HH:MM:SS +HHMM" in the host's time zone.
std::string StoredPreferenceDateText(mac::Date date);
// The date of such a text; none when it does not parse.
std::optional<mac::Date> ParseStoredPreferenceDateText(const std::string& text);
