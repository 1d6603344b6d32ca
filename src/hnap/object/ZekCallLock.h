#pragma once
// The kit's global set-up and the process-wide call lock. Every router call holds the lock for its
// whole exchange (and the wait before its one retry), so the router never sees two requests at once,
// and a call starts no sooner than 100 ms after the previous one ended.
//
// Waits go through the clock seam. While waiting to take the lock, a thread whose run loop is
// running keeps serving events; once the lock is held, waits only sleep, because an event served
// then could start a nested call that would wait for ever on the lock its own thread holds.

#include <cstdint>

namespace Zek {

// Once before the first call (false when the HTTP library cannot start) and once after the last.
bool Initialize();
void Terminate();

inline constexpr uint32_t CallLockPollMilliseconds = 100;
inline constexpr uint32_t CallSpacingMilliseconds = 100;

// Waits ms of clock time; runs the calling thread's run loop meanwhile when it is running in a mode
// and serveEvents is set, else sleeps.
void WaitMilliseconds(uint32_t milliseconds, bool serveEvents = true);
// Takes the lock, polling every 100 ms without a time limit, then keeps the spacing to the end of
// the previous call. Always true.
bool AcquireCallLock();
// Stamps the end of the call and lets the lock go.
void ReleaseCallLock();

} // namespace Zek
