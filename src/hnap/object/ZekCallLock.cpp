#include "hnap/object/ZekCallLock.h"

#include "hnap/exchange/ZekHttpTransport.h"
#include "mac/Clock.h"
#include "mac/MainLoop.h"

#include <atomic>
#include <mutex>

namespace Zek {

namespace {

std::mutex& callLock() {
    static std::mutex lock;
    return lock;
}

// Written only by the holder of the lock and read only after taking it; atomic all the same, so a
// reader on another core never sees a torn value.
std::atomic<uint64_t> lastCallEndMs{0};

} // namespace

bool Initialize() {
    lastCallEndMs = mac::Clock::monotonicMs();
    return Zek_HttpInit();
}

void Terminate() {
    Zek_HttpCleanup();
}

void WaitMilliseconds(uint32_t milliseconds, bool serveEvents) {
    const uint64_t deadline = mac::Clock::monotonicMs() + milliseconds;
    if (serveEvents) {
        mac::MainLoop& loop = mac::MainLoop::current();
        if (std::optional<std::string> mode = loop.currentMode()) {
            loop.runUntil(deadline, *mode);
            return;
        }
    }
    mac::Clock::sleepUntilMs(deadline);
}

bool AcquireCallLock() {
    while (!callLock().try_lock())
        WaitMilliseconds(CallLockPollMilliseconds, true);
    const uint64_t now = mac::Clock::monotonicMs();
    const uint64_t last = lastCallEndMs.load();
    const uint64_t since = now > last ? now - last : 0;
    if (since < CallSpacingMilliseconds)
        WaitMilliseconds(static_cast<uint32_t>(CallSpacingMilliseconds - since), false);
    return true;
}

void ReleaseCallLock() {
    lastCallEndMs = mac::Clock::monotonicMs();
    callLock().unlock();
}

} // namespace Zek
