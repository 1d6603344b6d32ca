/*
 * Checks whether a USB device is plugged in, removes a virtual-USB kernel driver through the
 * privileged helper, and composes two file paths. The device check has two stages:
 * IsUSBDevicePresent lets IOKit select services by vendor and product, then
 * FindUSBDeviceInIterator opens them in turn and compares the ids that the device reports. The
 * removal walks a fixed table of commands in order and stops at the first failure. The path
 * functions do not check that the file they name exists.
 */
#include "engine/UsbDevices.h"

#include "engine/SafeFileName.h"
#include "mac/FileManager.h"
#include "mac/Format.h"
#include "mac/Host.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/InstallLocations.h"
#include "text/Utf8.h"

#include <optional>
#include <vector>

namespace {

constexpr std::uint32_t kGestaltSystemVersionMinor = 0x73797332; // 'sys2'

// The pointers are not owned, so an entry must point to text that outlives the table, as string
// literals do.
struct ElevatedStep {
    const char* tool;
    std::vector<const char*> arguments;
};

// The order matters: the driver is unloaded by its bundle identifier while its files still exist,
// then the bundles, caches and receipts go. Touching the Extensions folder comes last because its
// new modification time makes macOS rebuild the kernel extension caches, so a step that changes
// that folder belongs before it.
const std::vector<ElevatedStep>& uninstallSteps() {
    static const std::vector<ElevatedStep> steps = {
        {"/sbin/kextunload", {"-b", "com.silex.driver.sxuptp"}},
        {"/bin/rm", {"-rf", "/System/Library/Extensions/SXUPTP.kext"}},
        {"/bin/rm", {"-rf", "/System/Library/Extensions/SXUPTPLegacy.kext"}},
        {"/bin/rm", {"-rf", "/System/Library/Extensions.kextcache"}},
        {"/bin/rm", {"-rf", "/System/Library/Extensions.mkext"}},
        {"/bin/rm", {"-rf", "/Library/Receipts/Silex_kext_legacy.pkg"}},
        {"/bin/rm", {"-rf", "/Library/Receipts/Silex_kext.pkg"}},
        {"/usr/sbin/pkgutil", {"--forget", "com.silex.silex_kext"}},
        {"/usr/bin/touch", {"/System/Library/Extensions"}},
    };
    return steps;
}

} // namespace

// The device's ids are 16-bit, so an argument outside 0 to 65535, such as 70000 or -1, never
// matches. The iterator is consumed: after a match it stands behind the found service, otherwise
// at its end.
bool FindUSBDeviceInIterator(mac::IOServiceIterator& iterator, std::int32_t vendorId, std::int32_t productId) {
    bool found = false;
    while (!found) {
        std::optional<mac::IOUSBService> service = iterator.next();
        if (!service)
            break;
        std::optional<mac::IOCFPlugInInterface> plugIn;
        const mac::IOReturn plugInError = mac::IOKitUsb::createPlugInInterface(*service, &plugIn);
        if (plugInError != mac::kIOReturnSuccess || !plugIn) {
            TeskLogW(kTeskLogError, L"Unable to create a plug-in (%08x)\n", static_cast<unsigned>(plugInError));
            // A device that cannot be opened does not end the search: found is still false, so the
            // loop takes the next service.
            continue;
        }
        std::optional<mac::IOUSBDeviceInterface> device;
        const mac::IOReturn interfaceError = plugIn->QueryDeviceInterface(&device);
        // The plug-in is needed only to obtain the device interface. Releasing it before the check
        // covers success and failure alike.
        plugIn.reset();
        if (interfaceError != mac::kIOReturnSuccess || !device) {
            TeskLogW(kTeskLogError, L"Couldn\u2019t create a device interface (%08x)\n",
                     static_cast<unsigned>(interfaceError));
            continue;
        }
        std::uint16_t vendor = 0, product = 0;
        device->GetDeviceVendor(&vendor);
        device->GetDeviceProduct(&product);
        if (vendor == vendorId && product == productId) {
            TeskLogW(kTeskLogInfo, L"Found our device (vendor = %d, product = %d)\n", static_cast<int>(vendor),
                     static_cast<int>(product));
            found = true;
        } else {
            TeskLogW(kTeskLogInfo, L"Not our device (vendor = %d, product = %d)\n", static_cast<int>(vendor),
                     static_cast<int>(product));
        }
    }
    return found;
}

// False means either that no such device is attached or that a step of the IOKit lookup failed;
// the caller cannot tell the two apart.
bool IsUSBDevicePresent(std::int32_t vendorId, std::int32_t productId) {
    if (mac::IOKitUsb::masterPort() != mac::kIOReturnSuccess)
        return false;
    mac::Value matching = mac::IOKitUsb::serviceMatching(mac::kIOUSBDeviceClassName);
    if (!matching.isDictionary())
        return false;
    // Both ids join the class name in the dictionary, which narrows the match before a device is
    // opened.
    matching.set(mac::kUSBVendorID, static_cast<long long>(vendorId));
    matching.set(mac::kUSBProductID, static_cast<long long>(productId));
    mac::IOServiceIterator iterator;
    if (mac::IOKitUsb::getMatchingServices(matching, &iterator) != mac::kIOReturnSuccess)
        return false;
    return FindUSBDeviceInIterator(iterator, vendorId, productId);
}

// Nothing is rolled back. If the third command fails, the driver is already unloaded and
// SXUPTP.kext is gone, but the caches and receipts remain.
int UninstallVUSB() {
    const std::shared_ptr<SMJobBlessAppController> helper = SMJobBlessAppController::helperAppController();
    for (const ElevatedStep& step : uninstallSteps()) {
        mac::Value arguments(mac::Array{});
        for (const char* argument : step.arguments)
            arguments.append(argument);
        if (!helper->launchElevatedTask(std::string(step.tool), std::nullopt, arguments, nullptr, nullptr)) {
            TeskLog(kTeskLogError, "UninstallVUSB task failed: %@", step.tool);
            return 1;
        }
    }
    return 0;
}

bool GetVirtualUSBDriverPackagePath(std::wstring* path) {
    if (!path)
        return false;
    const std::string bundle = mac::format(kApplicationBundleFormat, kApplicationBundleName);
    const std::string drivers = bundle + "/Contents/Resources/drivers";
    // The prefix is fixed and only the minor number comes from the running system: minor 8 selects
    // the folder 10_8.
    const std::string version = mac::format("10_%d", static_cast<int>(mac::Host::gestalt(kGestaltSystemVersionMinor)));
    *path = text::utf8ToWide(mac::format("%@/%@/Silex_kext.pkg", drivers, version));
    return true;
}

bool GetUSBWeblocPath(const std::wstring& modelName, std::wstring* path) {
    if (!path)
        return false;
    // Cleared first so that a refused name leaves no earlier path behind.
    path->clear();
    // The suffix is added before the name is made safe, so the check covers the full file name:
    // model "A/B" ends as "A_B USB.webloc".
    std::wstring fileName = modelName + L" USB.webloc";
    if (!MakeSafeFileName(fileName))
        return false;
    const std::optional<std::string> desktop =
        mac::FileManager::findFolder(mac::FolderDomain::User, mac::kDesktopFolderType, false);
    *path = text::utf8ToWide(desktop.value_or("")) + L"/" + fileName;
    return true;
}
