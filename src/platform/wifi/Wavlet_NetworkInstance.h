#pragma once
// One Wi-Fi network as the Wi-Fi tool reports it (scan results, the current network), with what the
// tool sends normalised: security type, signal strength, channel and BSSID.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "mac/Value.h"

class Wavlet_NetworkInstance {
public:
    // RSSI and channel hold this while they are not set.
    static constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();

    static std::shared_ptr<Wavlet_NetworkInstance> networkInstance();
    Wavlet_NetworkInstance() { clear(); }

    void clear();

    void setSSID(const std::optional<std::string>& ssid) { ssid_ = ssid; }
    const std::optional<std::string>& ssid() const { return ssid_; }
    // "Open", "WEP", "WPA" and "WPA2" are kept as they are; other non-empty texts become "Other".
    void setType(const std::optional<std::string>& type);
    const std::optional<std::string>& type() const { return type_; }
    // Stored through NormalizeMACAddressString; never empty once set.
    void setBSSID(const std::optional<std::string>& bssid);
    std::string bssid() const { return bssid_; }
    // Folded into 1..255 by ClampRSSIToByte (stronger negative readings give larger numbers); a
    // result of 0 leaves it unset.
    void setRSSI(std::int32_t rssi);
    std::int32_t rssi() const { return rssi_; }
    void setChannel(std::int32_t channel) { channel_ = channel > 0 ? channel : kUnset; }
    std::int32_t channel() const { return channel_; }
    // 2 for channels 1-14, 5 for 36/40/44/48 and 149/153/157/161, 0 otherwise.
    int band() const;

    // -1, 0 or 1, ascending by stored value.
    int compareBySignalStrength(const Wavlet_NetworkInstance& other) const;
    int compareByBSSID(const Wavlet_NetworkInstance& other) const;
    int compareBySSID(const Wavlet_NetworkInstance& other) const;
    int compare(const Wavlet_NetworkInstance& other) const { return compareBySSID(other); }

    std::string description() const;
    // The tool's network dictionary: "SSID", "BSSID", "WiFiType" (when set), "Channel" and "RSSI"
    // (when set).
    mac::Value dictionaryValue() const;
    // Clears, then takes the dictionary's members through the setters; null leaves it cleared.
    void loadFromDictionary(const mac::Value& dictionary);

    bool operator==(const Wavlet_NetworkInstance& other) const = default;

private:
    std::optional<std::string> ssid_;
    std::optional<std::string> type_;
    std::string bssid_;
    std::int32_t rssi_ = kUnset;
    std::int32_t channel_ = kUnset;
};
