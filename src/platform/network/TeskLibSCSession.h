#pragma once
// The process's system-configuration preferences session and the guard every reader goes through.
//
// The session is nested: each open adds one to a count and each close takes one away; the first open
// creates the preferences session under the client name, the last close lets it go (committing and
// applying when asked). Sessions of the process never overlap because the guard holds one global
// lock for as long as it is open.

#include "mac/sysconfig/SCPreferences.h"

#include <cstdint>
#include <memory>
#include <string>

// Creates the global session lock; later calls do nothing. A guard made before it still works.
void TeskLibInitialize();

// The client name given to preferences sessions opened from now on.
bool TeskLibSCSetClientName(const std::string& name);
// Opens (or nests) the session; 0 or the platform's status. A failed open does not count.
std::int32_t TeskLibSCOpen(bool lockPreferences, bool waitForLock);
// Closes one level; with commit the changes are committed and applied on the last close.
std::int32_t TeskLibSCClose(bool commit);
// The open session's preferences; null when no session is open.
std::shared_ptr<mac::sysconfig::Preferences> TeskLibSCPreferences();

class TeskLibSCSessionGuard {
public:
    TeskLibSCSessionGuard(bool lockPreferences, bool waitForLock);
    ~TeskLibSCSessionGuard();
    TeskLibSCSessionGuard(const TeskLibSCSessionGuard&) = delete;
    TeskLibSCSessionGuard& operator=(const TeskLibSCSessionGuard&) = delete;

    std::int32_t error() const { return error_; }
    bool isOpen() const { return open_; }
    // The session's preferences while the guard is open and the session opened; else null.
    std::shared_ptr<mac::sysconfig::Preferences> preferences() const;
    // Closes early; a commit failure is merged into error(). Answers error().
    std::int32_t close(bool commit);

private:
    std::int32_t error_ = 0;
    bool open_ = false;
    bool sessionOpened_ = false;
};
