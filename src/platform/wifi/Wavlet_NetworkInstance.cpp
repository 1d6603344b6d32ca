#include "platform/wifi/Wavlet_NetworkInstance.h"

#include "platform/setup/HexConversions.h"

namespace {

int compareTexts(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // A message to nil answers 0.
    if (!a)
        return 0;
    int c = a->compare(b.value_or(""));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::shared_ptr<Wavlet_NetworkInstance> Wavlet_NetworkInstance::networkInstance() {
    return std::make_shared<Wavlet_NetworkInstance>();
}

void Wavlet_NetworkInstance::clear() {
    ssid_.reset();
    type_.reset();
    setBSSID(std::nullopt);
    setRSSI(kUnset);
    setChannel(kUnset);
}

void Wavlet_NetworkInstance::setType(const std::optional<std::string>& type) {
    if (!type || type->empty())
        type_.reset();
    else if (*type == "Open" || *type == "WEP" || *type == "WPA" || *type == "WPA2")
        type_ = *type;
    else
        type_ = "Other";
}

void Wavlet_NetworkInstance::setBSSID(const std::optional<std::string>& bssid) {
    bssid_ = NormalizeMACAddressString(bssid);
}

void Wavlet_NetworkInstance::setRSSI(std::int32_t rssi) {
    std::uint16_t clamped = ClampRSSIToByte(rssi);
    rssi_ = clamped == 0 ? kUnset : clamped;
}

int Wavlet_NetworkInstance::band() const {
    if (channel_ >= 1 && channel_ <= 14)
        return 2;
    if (channel_ == kUnset)
        return 0;
    std::int32_t offset = channel_ > 148 ? channel_ - 149 : channel_ - 36;
    if (offset == 0 || offset == 4 || offset == 8 || offset == 12)
        return 5;
    return 0;
}

int Wavlet_NetworkInstance::compareBySignalStrength(const Wavlet_NetworkInstance& other) const {
    return rssi_ < other.rssi_ ? -1 : (rssi_ > other.rssi_ ? 1 : 0);
}

int Wavlet_NetworkInstance::compareByBSSID(const Wavlet_NetworkInstance& other) const {
    return compareTexts(bssid_, other.bssid_);
}

int Wavlet_NetworkInstance::compareBySSID(const Wavlet_NetworkInstance& other) const {
    return compareTexts(ssid_, other.ssid_);
}

std::string Wavlet_NetworkInstance::description() const {
    return dictionaryValue().description();
}

mac::Value Wavlet_NetworkInstance::dictionaryValue() const {
    mac::Value d = mac::Value::dictionary({{"SSID", ssid_.value_or("")}, {"BSSID", bssid_}});
    if (type_)
        d.set("WiFiType", *type_);
    if (channel_ > 0)
        d.set("Channel", channel_);
    if (rssi_ >= 0)
        d.set("RSSI", rssi_);
    return d;
}

void Wavlet_NetworkInstance::loadFromDictionary(const mac::Value& dictionary) {
    clear();
    if (!dictionary.isDictionary())
        return;
    auto text = [&](const char* key) -> std::optional<std::string> {
        const mac::Value* v = dictionary.find(key);
        if (!v || v->isNull())
            return std::nullopt;
        return v->isString() ? v->string() : v->description();
    };
    auto integer = [&](const char* key) {
        const mac::Value* v = dictionary.find(key);
        return v ? static_cast<std::int32_t>(v->asInteger()) : kUnset;
    };
    setSSID(text("SSID"));
    setBSSID(text("BSSID"));
    setType(text("WiFiType"));
    setRSSI(integer("RSSI"));
    setChannel(integer("Channel"));
}
