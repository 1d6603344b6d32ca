/*
 * Answers user and group id queries for the simulated Mac and keeps the effective ids in
 * process-wide state. Real ids are asked of Host on each call, while the effective ones are stored
 * in ids, which current() resets when the host generation changes. Code that calls current() must
 * hold idsLock for as long as it uses the returned reference.
 */
#include "mac/UserIds.h"

#include "mac/Host.h"

#include <cstdint>
#include <mutex>

namespace mac {

namespace {

constexpr int kStaffGroup = 20;

struct Ids {
    // Chosen to differ from the host's generation, so that the first call of current() loads the
    // ids.
    std::uint64_t hostGeneration = UINT64_MAX;
    int effectiveUser = 0;
    int effectiveGroup = 0;
};

std::mutex idsLock;
Ids ids;

int loginUserID() {
    return static_cast<int>(Host::description()["UserID"].asInteger(501));
}

// The ids for the current world, started again from the real ids when the world changed.
Ids& current() {
    if (ids.hostGeneration != Host::generation()) {
        ids.hostGeneration = Host::generation();
        // realUserID and realGroupID take no lock, so they can be called here under idsLock; the
        // effective getters would deadlock.
        ids.effectiveUser = UserIds::realUserID();
        ids.effectiveGroup = UserIds::realGroupID();
    }
    return ids;
}

bool setUidRoot() {
    return Host::description()["SetUidRoot"].asBool(false);
}

} // namespace

int UserIds::realUserID() {
    return Host::userID();
}

int UserIds::realGroupID() {
    return Host::runsAsRoot() ? 0 : kStaffGroup;
}

int UserIds::effectiveUserID() {
    std::lock_guard lock(idsLock);
    return current().effectiveUser;
}

int UserIds::effectiveGroupID() {
    std::lock_guard lock(idsLock);
    return current().effectiveGroup;
}

bool UserIds::setEffectiveUserID(int userID) {
    std::lock_guard lock(idsLock);
    Ids& now = current();
    // With real id 501 and SetUidRoot set, 0 is accepted, and as root so is 502. From 502 only 501
    // and 0 are accepted, and 503 is refused.
    if (userID < 0 || !(now.effectiveUser == 0 || userID == realUserID() || (userID == 0 && setUidRoot())))
        return false;
    now.effectiveUser = userID;
    return true;
}

bool UserIds::setEffectiveGroupID(int groupID) {
    std::lock_guard lock(idsLock);
    Ids& now = current();
    // The right to change groups depends on the effective user, so a caller giving up root must
    // set the group first; afterwards only the real group is accepted.
    if (groupID < 0 || !(now.effectiveUser == 0 || groupID == realGroupID()))
        return false;
    now.effectiveGroup = groupID;
    return true;
}

std::string UserIds::loginName() {
    return Host::userName();
}

std::optional<PasswordEntry> UserIds::byName(const std::string& name) {
    if (name == "root")
        return PasswordEntry{"root", 0, 0, "/var/root"};
    const std::string login = Host::userName();
    // The empty check keeps an empty name from matching when the world has no login user.
    if (!login.empty() && name == login)
        return PasswordEntry{login, loginUserID(), kStaffGroup, "/Users/" + login};
    return std::nullopt;
}

std::optional<PasswordEntry> UserIds::byID(int userID) {
    // Tested first, so id 0 gives root even if the login user's id is 0 too.
    if (userID == 0)
        return byName("root");
    if (userID == loginUserID())
        return byName(Host::userName());
    return std::nullopt;
}

} // namespace mac
