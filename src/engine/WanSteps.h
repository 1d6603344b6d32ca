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

// A code for a "%x" conversion.
inline unsigned Hex(SetupResultCode hr) {
    return static_cast<unsigned>(hr);
}

} // namespace wansteps
