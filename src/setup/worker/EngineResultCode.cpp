/*
 * Tests the sign of an engine result so that only failures are converted.
 */
#include "setup/worker/EngineResultCode.h"

VazavevAduroroErrorCode WorkerCodeFromEngineResult(SetupResultCode result) {
    if (static_cast<std::int32_t>(result) >= 0)
        return kVAErrorNone;
    return MacErrorCodeFromHResult(static_cast<unsigned>(result));
}
