#pragma once
// IOKit's USB device lookup on the simulated Mac: the master port, a matching dictionary for a
// registry class, the iterator of matching services, and for each service its plug-in interface and
// device interface with the vendor and product identifiers.
//
// The attached devices come from the "USB" world-state document:
//   { Devices = ( { idVendor = 1234; idProduct = 5678;
//                   PlugInError = (optional IOReturn: creating the plug-in interface fails);
//                   InterfaceError = (optional IOReturn: querying the device interface fails) } );
//     MasterPortError = (optional IOReturn); MatchingError = (optional IOReturn) }
// A service matches when its class is "IOUSBDevice" and every identifier the dictionary names equals
// the device's.

#include "mac/Value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mac {

using IOReturn = std::int32_t;
inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = static_cast<IOReturn>(0xE00002BCu);
inline constexpr IOReturn kIOReturnNoResources = static_cast<IOReturn>(0xE00002BEu);

inline constexpr const char* kIOUSBDeviceClassName = "IOUSBDevice";
inline constexpr const char* kUSBVendorID = "idVendor";
inline constexpr const char* kUSBProductID = "idProduct";

// One registry entry of a USB device.
struct IOUSBService {
    std::int32_t vendor = 0;
    std::int32_t product = 0;
    IOReturn plugInError = kIOReturnSuccess;
    IOReturn interfaceError = kIOReturnSuccess;
};

// The device interface a plug-in answers for kIOUSBDeviceInterfaceID.
class IOUSBDeviceInterface {
public:
    explicit IOUSBDeviceInterface(const IOUSBService& service) : service_(service) {}
    IOReturn GetDeviceVendor(std::uint16_t* vendor) const;
    IOReturn GetDeviceProduct(std::uint16_t* product) const;

private:
    IOUSBService service_;
};

// The plug-in interface of a service (kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID).
class IOCFPlugInInterface {
public:
    explicit IOCFPlugInInterface(const IOUSBService& service) : service_(service) {}
    // QueryInterface for kIOUSBDeviceInterfaceID.
    IOReturn QueryDeviceInterface(std::optional<IOUSBDeviceInterface>* device) const;

private:
    IOUSBService service_;
};

// The services IOServiceGetMatchingServices found, handed out one by one.
class IOServiceIterator {
public:
    IOServiceIterator() = default;
    explicit IOServiceIterator(std::vector<IOUSBService> services) : services_(std::move(services)) {}
    // IOIteratorNext: the next service, none at the end.
    std::optional<IOUSBService> next();

private:
    std::vector<IOUSBService> services_;
    std::size_t position_ = 0;
};

class IOKitUsb {
public:
    // IOMasterPort.
    static IOReturn masterPort();
    // IOServiceMatching: { IOProviderClass = className }.
    static Value serviceMatching(const char* className);
    // IOServiceGetMatchingServices over the attached devices.
    static IOReturn getMatchingServices(const Value& matching, IOServiceIterator* iterator);
    // IOCreatePlugInInterfaceForService.
    static IOReturn createPlugInInterface(const IOUSBService& service, std::optional<IOCFPlugInInterface>* plugIn);
};

} // namespace mac
