#include "mac/IOKitUsb.h"

#include "mac/WorldState.h"

namespace mac {

namespace {

constexpr const char* kDocument = "USB";
constexpr const char* kProviderClass = "IOProviderClass";

IOReturn errorIn(const Value& entry, const char* key) {
    return static_cast<IOReturn>(entry[key].asInteger(kIOReturnSuccess));
}

// Whether the dictionary's identifier (when it names one) equals the device's.
bool identifierMatches(const Value& matching, const char* key, std::int32_t value) {
    const Value* wanted = matching.find(key);
    return !wanted || static_cast<std::int32_t>(wanted->asInteger()) == value;
}

} // namespace

IOReturn IOUSBDeviceInterface::GetDeviceVendor(std::uint16_t* vendor) const {
    if (!vendor)
        return kIOReturnError;
    *vendor = static_cast<std::uint16_t>(service_.vendor);
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::GetDeviceProduct(std::uint16_t* product) const {
    if (!product)
        return kIOReturnError;
    *product = static_cast<std::uint16_t>(service_.product);
    return kIOReturnSuccess;
}

IOReturn IOCFPlugInInterface::QueryDeviceInterface(std::optional<IOUSBDeviceInterface>* device) const {
    if (!device)
        return kIOReturnError;
    device->reset();
    if (service_.interfaceError != kIOReturnSuccess)
        return service_.interfaceError;
    device->emplace(service_);
    return kIOReturnSuccess;
}

std::optional<IOUSBService> IOServiceIterator::next() {
    if (position_ >= services_.size())
        return std::nullopt;
    return services_[position_++];
}

IOReturn IOKitUsb::masterPort() {
    return errorIn(WorldState::read(kDocument), "MasterPortError");
}

Value IOKitUsb::serviceMatching(const char* className) {
    if (!className)
        return Value();
    return Value::dictionary({{kProviderClass, className}});
}

IOReturn IOKitUsb::getMatchingServices(const Value& matching, IOServiceIterator* iterator) {
    if (!iterator || !matching.isDictionary())
        return kIOReturnError;
    const Value document = WorldState::read(kDocument);
    if (const IOReturn failure = errorIn(document, "MatchingError"); failure != kIOReturnSuccess)
        return failure;
    std::vector<IOUSBService> found;
    if (matching[kProviderClass].asString() == kIOUSBDeviceClassName)
        for (const Value& entry : document["Devices"].arrayValue()) {
            IOUSBService service;
            service.vendor = static_cast<std::int32_t>(entry[kUSBVendorID].asInteger());
            service.product = static_cast<std::int32_t>(entry[kUSBProductID].asInteger());
            service.plugInError = errorIn(entry, "PlugInError");
            service.interfaceError = errorIn(entry, "InterfaceError");
            if (identifierMatches(matching, kUSBVendorID, service.vendor) &&
                identifierMatches(matching, kUSBProductID, service.product))
                found.push_back(service);
        }
    *iterator = IOServiceIterator(std::move(found));
    return kIOReturnSuccess;
}

IOReturn IOKitUsb::createPlugInInterface(const IOUSBService& service, std::optional<IOCFPlugInInterface>* plugIn) {
    if (!plugIn)
        return kIOReturnError;
    plugIn->reset();
    if (service.plugInError != kIOReturnSuccess)
        return service.plugInError;
    plugIn->emplace(service);
    return kIOReturnSuccess;
}

} // namespace mac
