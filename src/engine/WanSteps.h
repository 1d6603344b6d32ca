#pragma once
// Small steps the WAN functions share: a sleep followed by the cancel test, a time window on the
// millisecond counter, and the client status of a call as a SetupResultCode.

#include "engine/VazavevAduroroShared.h"
#include "platform/shims/SetupShims.h"

#include <cstdint>

namespace wansteps {

// Sleeps, then asks the owner: true when the operation must end with kSetupResultCancelled.
inline bool SleepThenCancelled(VazavevAduroroShared* shared, std::uint32_t ms) {
    SleepMilliseconds(ms);
    return IsCancelling(shared);
}

// A window of windowMs milliseconds from start lasts while at most windowMs - 1 have passed.
inline bool WithinWindow(std::uint32_t start, std::uint32_t windowMs) {
    return windowMs > 0 && GetMillisecondCounter() - start <= windowMs - 1;
}

inline SetupResultCode FromClient(std::int32_t status) {
    return ZekErrorToHResult(static_cast<unsigned>(status));
}

// Runs the look every 5 s while it answers 1 (no): its first other answer, kSetupResultCancelled, or 1
// when the time is up.
template <class Look> SetupResultCode RepeatWhileNo(VazavevAduroroShared* shared, std::uint32_t windowMs, Look look) {
    const std::uint32_t start = GetMillisecondCounter();
    while (WithinWindow(start, windowMs)) {
        const SetupResultCode hr = look();
        if (hr != 1)
            return hr;
        if (SleepThenCancelled(shared, 5000))
            return kSetupResultCancelled;
    }
    return 1;
}

// A code for a "%x" conversion.
inline unsigned Hex(SetupResultCode hr) {
    return static_cast<unsigned>(hr);
}

} // namespace wansteps
