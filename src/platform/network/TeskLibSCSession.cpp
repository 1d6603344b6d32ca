/*
 * Keeps one preferences session for the process, counted by depth and reached through
 * TeskLibSCOpen, TeskLibSCClose and TeskLibSCPreferences. The guard takes the recursive global
 * lock first and opens the session second, then undoes both in reverse. The Session mutex covers
 * just single calls, so it is the guard's lock that keeps threads from sharing a nested session.
 */
#include "platform/network/TeskLibSCSession.h"

#include "mac/sysconfig/SCSchema.h"

#include <mutex>

namespace {

using mac::sysconfig::Preferences;

// Re-entrant, so that a guard opened while the same thread already holds one nests instead of
// deadlocking; the session's nesting count keeps the two in step.
std::recursive_mutex& globalLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

struct Session {
    std::mutex mutex;
    std::string clientName = "TeskLib";
    int depth = 0;
    std::shared_ptr<Preferences> prefs;
};

Session& session() {
    static Session* s = new Session;
    return *s;
}

} // namespace

void TeskLibInitialize() {
    (void)globalLock();
}

bool TeskLibSCSetClientName(const std::string& name) {
    Session& s = session();
    std::lock_guard<std::mutex> g(s.mutex);
    s.clientName = name.empty() ? "TeskLib" : name;
    return true;
}

std::int32_t TeskLibSCOpen(bool lockPreferences, bool waitForLock) {
    Session& s = session();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.depth == 0) {
        int status = mac::sysconfig::kSCStatusFailed;
        auto prefs = Preferences::create(s.clientName, &status);
        if (!prefs)
            return status;
        if (lockPreferences && !prefs->lock(waitForLock))
            return prefs->lastError();
        s.prefs = prefs;
    }
    // A nested open comes straight here, so its arguments have no effect: the outermost open
    // decides about the preferences lock.
    ++s.depth;
    return mac::sysconfig::kSCStatusOK;
}

std::int32_t TeskLibSCClose(bool commit) {
    Session& s = session();
    std::lock_guard<std::mutex> g(s.mutex);
    if (s.depth == 0 || !s.prefs)
        return mac::sysconfig::kSCStatusNoPrefsSession;
    std::int32_t status = mac::sysconfig::kSCStatusOK;
    // The commit flag counts on the last close alone; at depth 2, a close with commit just lowers
    // the count to 1 and reports success.
    if (--s.depth == 0) {
        if (commit && !(s.prefs->commit() && s.prefs->apply()))
            status = s.prefs->lastError() ? s.prefs->lastError() : mac::sysconfig::kSCStatusFailed;
        s.prefs->unlock();
        s.prefs.reset();
    }
    return status;
}

std::shared_ptr<Preferences> TeskLibSCPreferences() {
    Session& s = session();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.prefs;
}

TeskLibSCSessionGuard::TeskLibSCSessionGuard(bool lockPreferences, bool waitForLock) {
    globalLock().lock();
    error_ = TeskLibSCOpen(lockPreferences, waitForLock);
    sessionOpened_ = error_ == 0;
    // Set even when the open failed, because the global lock is held and close() has to release
    // it.
    open_ = true;
}

TeskLibSCSessionGuard::~TeskLibSCSessionGuard() {
    if (open_)
        close(false);
}

std::shared_ptr<Preferences> TeskLibSCSessionGuard::preferences() const {
    return open_ && sessionOpened_ ? TeskLibSCPreferences() : nullptr;
}

std::int32_t TeskLibSCSessionGuard::close(bool commit) {
    if (!open_)
        return error_;
    if (sessionOpened_) {
        std::int32_t status = TeskLibSCClose(commit);
        if (error_ == 0)
            error_ = status;
        sessionOpened_ = false;
    }
    open_ = false;
    // A recursive mutex must be released by the thread that locked it, so a guard has to be closed
    // on the thread that made it.
    globalLock().unlock();
    return error_;
}
