#pragma once
// Preferences domains (the CFPreferences stand-in) for the two user and host pairs the system uses:
// the current user on any host, kept in "~/Library/Preferences/<application>.plist", and any user on
// the current host, kept in the machine's "/Library/Preferences/<application>.plist", which only a
// program running as root may change.
//
// A value set is a pending change of this process until the domain is synchronised: synchronize
// reads the file again, lays the pending changes over it and saves it atomically (binary property
// list), all under one lock. Reads see the file with the pending changes over it. A synchronisation
// that cannot save (the machine's file without root, an unusable path) answers false and drops the
// pending changes, so what reads show again matches the file.

#include "mac/Value.h"

#include <string>

namespace mac {

enum class PreferencesUser {
    Current, // kCFPreferencesCurrentUser with kCFPreferencesAnyHost
    Any,     // kCFPreferencesAnyUser with kCFPreferencesCurrentHost
};

class Preferences {
public:
    // The value of key in the domain, null when it is not set (or the domain cannot be read).
    static Value copyValue(const std::string& key, const std::string& application, PreferencesUser user);
    // Sets (or, with a null value, removes) key as a pending change of the domain.
    static void setValue(const std::string& key, const Value& value, const std::string& application,
                         PreferencesUser user);
    // Saves the domain's pending changes; true when the file was written (or nothing was pending).
    static bool synchronize(const std::string& application, PreferencesUser user);

    // The Mac path of the domain's file; empty for an application name that is not a plain file name.
    static std::string domainPath(const std::string& application, PreferencesUser user);

    // Tests: forget every pending change.
    static void discardPendingChanges();
};

} // namespace mac
