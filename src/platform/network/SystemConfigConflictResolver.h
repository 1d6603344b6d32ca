#pragma once
// Before the set-up wizard starts, network services that would keep the Mac from reaching a freshly
// reset router are changed through the privileged helper: Ethernet and Wi-Fi services with fixed
// IPv4 addresses go to DHCP, and PPP and VPN connections are dropped by switching their services off
// and on. The previous configurations are kept so that quitting can write them back, unless the
// set-up succeeded.
//
// What will be changed is saved to a file in the user's Library before anything changes, and the
// file follows the store: a process that ends without reverting, or a revert that fails, leaves
// the user's fixed addresses in the file, and the next resolver of a later start takes them up and
// writes them back at its revert.

#include "mac/Value.h"

#include <memory>
#include <string>

class SystemConfigConflictResolver {
public:
    static SystemConfigConflictResolver& globalResolver();

    // Takes up a store an earlier process left behind.
    SystemConfigConflictResolver();

    bool conflictsWereResolved() const { return !resolvedConflictsDictionary_.isNull(); }
    bool resolveConflicts();
    // The set-up succeeded: the changes stay and nothing is written back.
    void clearResolvedConflicts();
    bool revertConflictResolution();

    const mac::Value& store() const { return resolvedConflictsDictionary_; }
    // Mac path of the saved store.
    static std::string storeFileMacPath();

private:
    bool saveStore(const mac::Value& store) const;
    void removeStoreFile() const;

    mac::Value resolvedConflictsDictionary_;
};
