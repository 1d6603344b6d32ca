// Raising and lowering the effective user and group ids around privileged work. The ids to return to
// from root are remembered once per process.

#include "qel/Keychain.h"
#include "qel/Trace.h"

#include "mac/UserIds.h"

#include <atomic>

namespace Qel::MacOsX::Authorization {

namespace {

// Zero in both ids means nothing is remembered yet, so a failed attempt is repeated on the next
// call.
std::atomic<int> rememberedUser{0};
std::atomic<int> rememberedGroup{0};

void RememberUserIds() {
    if (rememberedUser != 0 || rememberedGroup != 0)
        return;
    int user = mac::UserIds::effectiveUserID();
    int group = mac::UserIds::effectiveGroupID();
    if (user == 0 && group == 0) {
        // A process already running as root has no user ids of its own to remember, so those of
        // the login name are taken.
        if (const auto login = mac::UserIds::byName(mac::UserIds::loginName())) {
            user = login->userID;
            group = login->groupID;
        }
        if (user == 0 && group == 0)
            Trace(TraceLevelError, "Failed to acquire user mode uid and guid values!");
    }
    rememberedUser = user;
    rememberedGroup = group;
}

} // namespace

bool IsRunningAsRoot() {
    // Both ids must be 0; user 0 with another group does not count as root.
    return mac::UserIds::effectiveUserID() == 0 && mac::UserIds::effectiveGroupID() == 0;
}

bool ElevateToRoot() {
    if (IsRunningAsRoot())
        return true;
    // Must come before the change, since afterwards the effective ids no longer tell who the user
    // was.
    RememberUserIds();
    // The user id goes first because setting the group needs root. If the group then fails, the
    // user id is put back.
    if (mac::UserIds::setEffectiveUserID(0) && !mac::UserIds::setEffectiveGroupID(0))
        mac::UserIds::setEffectiveUserID(rememberedUser);
    if (!IsRunningAsRoot())
        Trace(TraceLevelError, "Unable to evelate to root!");
    return IsRunningAsRoot();
}

bool UnelevateToUser() {
    if (!IsRunningAsRoot())
        return true;
    // Covers a process that started as root and has not called ElevateToRoot.
    RememberUserIds();
    if (rememberedUser != 0 || rememberedGroup != 0) {
        if (mac::UserIds::setEffectiveUserID(rememberedUser) && !mac::UserIds::setEffectiveGroupID(rememberedGroup))
            mac::UserIds::setEffectiveUserID(0);
    }
    if (IsRunningAsRoot())
        Trace(TraceLevelError, "Unable to unelevate from root to user mode!");
    return !IsRunningAsRoot();
}

} // namespace Qel::MacOsX::Authorization
