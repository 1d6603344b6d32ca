/*
 * Runs a two-phase change of the Mac's network services through the privileged helper: resolve
 * first, then either keep or undo. One dictionary carries the state between the phases; it is null
 * while nothing is pending, and otherwise maps service identifiers to their earlier configurations
 * under a single key. The constructor may fill it from the plist and resolveConflicts from the
 * live system, while clearResolvedConflicts and revertConflictResolution set it back to null.
 * Services that are merely switched off and on leave no trace in it, since there is nothing to
 * write back for them.
 */
#include "platform/network/SystemConfigConflictResolver.h"

#include "mac/Host.h"
#include "mac/PlatformRoot.h"
#include "mac/sysconfig/SCSchema.h"
#include "platform/helper/SMJobBlessAppController.h"
#include "platform/log/TeskLog.h"

#include <filesystem>

using namespace mac::sysconfig;
using mac::Value;

namespace {

// Sole key of the store, in memory and in the plist alike. Changing the text would make the
// constructor pass over files already on disk.
constexpr const char* kForcedDHCPEthernetServices = "ForcedDHCPEthernetServices";

// Only services on an Ethernet-type interface (wired or AirPort) are switched to DHCP: turning a PPP,
// VPN or other service's interface into Ethernet would wreck it, and those are dropped by switching
// them off and on instead.
bool isEthernetTypeService(const Value& configuration) {
    const Value& iface = configuration[kSCEntNetInterface];
    return iface.isDictionary() && iface[kSCPropNetInterfaceType].asString() == kSCValNetInterfaceTypeEthernet;
}

// Works on a copy, so entities not named here, such as DNS, carry over unchanged. The IPv4 entity
// is replaced whole instead of edited, which drops the fixed addresses, masks and router together
// with the old method.
Value dhcpConfiguration(const Value& previous) {
    Value next = previous;
    next.set(kSCEntNetIPv4, Value::dictionary({{kSCPropNetIPv4ConfigMethod, kSCValNetIPv4ConfigMethodDHCP}}));
    Value iface = previous[kSCEntNetInterface].isDictionary() ? previous[kSCEntNetInterface] : Value(mac::Dictionary{});
    iface.set(kSCPropNetInterfaceType, kSCValNetInterfaceTypeEthernet);
    // AirPort hardware keeps its value, so a Wi-Fi service stays on its radio; any other value, or
    // none, becomes Ethernet.
    if (iface[kSCPropNetInterfaceHardware].asString() != kSCEntNetAirPort)
        iface.set(kSCPropNetInterfaceHardware, kSCValNetInterfaceTypeEthernet);
    next.set(kSCEntNetInterface, iface);
    Value ppp = previous[kSCEntNetPPP].isDictionary() ? previous[kSCEntNetPPP] : Value(mac::Dictionary{});
    // Marking PPP inactive leaves its other settings in place.
    ppp.set(kSCResvInactive, 1);
    next.set(kSCEntNetPPP, ppp);
    return next;
}

bool isAtLeast10_5() {
    int major = 0, minor = 0, patch = 0;
    mac::Host::systemVersionParts(major, minor, patch);
    // The minor number counts only within major 10: 10.4 fails, 10.5 passes, and 11.0 passes on
    // the major number alone.
    return major > 10 || (major == 10 && minor >= 5);
}

} // namespace

SystemConfigConflictResolver& SystemConfigConflictResolver::globalResolver() {
    // Created on the first call, which is also when the plist is read, and never destroyed, so it
    // stays usable during process exit.
    static SystemConfigConflictResolver* resolver = new SystemConfigConflictResolver;
    return *resolver;
}

std::string SystemConfigConflictResolver::storeFileMacPath() {
    return mac::Host::libraryFolder() + "/Application Support/Tarvolk/Tarvolk Rurarud/ResolvedNetworkConflicts.plist";
}

SystemConfigConflictResolver::SystemConfigConflictResolver() {
    auto file = mac::PlatformRoot::tryMap(storeFileMacPath());
    if (!file)
        return;
    auto saved = mac::readPlistFile(*file);
    // An empty or malformed store is ignored; taking it up would make conflictsWereResolved true
    // with nothing to write back and so block resolveConflicts.
    if (saved && (*saved)[kForcedDHCPEthernetServices].isDictionary() &&
        (*saved)[kForcedDHCPEthernetServices].size() > 0) {
        resolvedConflictsDictionary_ = *saved;
        TeskLog(kTeskLogInfo, "Taking up the conflict resolution an earlier run left behind:\n%@", &*saved);
    }
}

bool SystemConfigConflictResolver::saveStore(const Value& store) const {
    auto file = mac::PlatformRoot::tryMap(storeFileMacPath());
    if (!file)
        return false;
    std::error_code ec;
    // A directory error is not examined here; the result of the write decides.
    std::filesystem::create_directories(file->parent_path(), ec);
    return mac::writePlistFile(*file, store);
}

void SystemConfigConflictResolver::removeStoreFile() const {
    if (auto file = mac::PlatformRoot::tryMap(storeFileMacPath())) {
        std::error_code ec;
        std::filesystem::remove(*file, ec);
    }
}

bool SystemConfigConflictResolver::resolveConflicts() {
    // A pending store, including one loaded by the constructor, must not be replaced: the services
    // may already be on DHCP, and a fresh reading would lose the fixed addresses it holds. False
    // here means that this call changed nothing.
    if (conflictsWereResolved())
        return false;
    auto helper = SMJobBlessAppController::helperAppController();
    Value working(mac::Dictionary{});

    Value configurations;
    if (helper->getNonDHCPAdapterConfigurations(&configurations) && configurations.size() > 0) {
        Value previous(mac::Dictionary{});
        for (const auto& [serviceID, configuration] : configurations.dictionaryValue())
            if (isEthernetTypeService(configuration))
                previous.set(serviceID, configuration);
        // Built before the switch so that the same value goes to disk first and becomes the
        // in-memory store afterwards.
        Value pending = Value::dictionary({{kForcedDHCPEthernetServices, previous}});
        if (previous.size() == 0) {
            // Nothing of the kind this step switches.
        } else if (!saveStore(pending)) {
            // Without a copy on disk a crash would lose the user's addresses; leave them alone.
            TeskLog(kTeskLogError, "Failed to save the network configurations before switching them to DHCP");
        } else {
            bool switched = false;
            for (const auto& [serviceID, configuration] : previous.dictionaryValue()) {
                if (helper->setAdapterConfiguration(dhcpConfiguration(configuration), serviceID)) {
                    switched = true;
                } else {
                    Value id(serviceID);
                    TeskLog(kTeskLogError, "Failed to set ethernet to DHCP: %@", &id);
                }
            }
            // One success is enough to keep the full set. With three services and one failure, all
            // three stay in the store, and a revert simply writes the third its own configuration
            // again. With no success the file has to go, or a later start would take it up.
            if (switched)
                working = pending;
            else
                removeStoreFile();
        }
    }

    if (isAtLeast10_5()) {
        Value services;
        if (helper->getConflictingPPPServices(&services) && services.size() > 0) {
            for (const auto& serviceValue : services.arrayValue()) {
                const std::string serviceID = serviceValue.asString();
                Value id(serviceID);
                // Switching back on is tried only after switching off worked. Neither outcome
                // touches the working store, so a run that only cycled PPP services still ends
                // with this method returning false.
                if (!helper->setService(serviceID, false))
                    TeskLog(kTeskLogError, "Failed to disable conflicting service %@", &id);
                else if (!helper->setService(serviceID, true))
                    TeskLog(kTeskLogError, "Failed to re-enable conflicting service %@", &id);
                else
                    TeskLog(kTeskLogInfo, "Disabled then re-enabled service (%@) to prevent conflicting connection",
                            &id);
            }
        }
    }

    if (working.size() > 0) {
        resolvedConflictsDictionary_ = working;
        TeskLog(kTeskLogVerbose, "Resolved potential setup conflicts and maintaining a store of them:\n%@",
                &resolvedConflictsDictionary_);
    }
    return conflictsWereResolved();
}

void SystemConfigConflictResolver::clearResolvedConflicts() {
    // Both copies must go: a file left behind would be loaded at the next start, and its revert
    // would undo settings the user has kept.
    resolvedConflictsDictionary_ = Value();
    removeStoreFile();
}

bool SystemConfigConflictResolver::revertConflictResolution() {
    TeskLog(kTeskLogVerbose, "revertConflictResolution");
    if (!conflictsWereResolved()) {
        TeskLog(kTeskLogVerbose, "nothing to revert");
        return true;
    }
    TeskLog(kTeskLogVerbose, "Reverting System Config settings");
    auto helper = SMJobBlessAppController::helperAppController();
    Value failed(mac::Dictionary{});
    // Each service is written back on its own, so one failure does not keep the others from being
    // restored.
    for (const auto& [serviceID, configuration] :
         resolvedConflictsDictionary_[kForcedDHCPEthernetServices].dictionaryValue()) {
        if (!helper->setAdapterConfiguration(configuration, serviceID)) {
            Value id(serviceID);
            TeskLog(kTeskLogError, "Failed to set ethernet to DHCP: %@", &id);
            failed.set(serviceID, configuration);
        }
    }
    // Cleared only after the loop, which reads from it, and cleared even when some services
    // failed, so resolveConflicts can run again in this process.
    resolvedConflictsDictionary_ = Value();
    // What could not be written back stays on disk for the next start.
    // (When even that cannot be saved, the older file still holds them.)
    if (failed.size() == 0)
        removeStoreFile();
    else
        saveStore(Value::dictionary({{kForcedDHCPEthernetServices, failed}}));
    return failed.size() == 0;
}
