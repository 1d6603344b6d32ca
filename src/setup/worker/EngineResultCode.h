#pragma once
// An engine result handed on as a set-up error code. The engine counts every non-negative result as
// success (1 means "nothing to do" or "no"), so all of them give 0; a failure gives its code
// (MacErrorCodeFromHResult).

#include "platform/shims/SetupShims.h"
#include "services/VazavevAduroroError.h"

VazavevAduroroErrorCode WorkerCodeFromEngineResult(SetupResultCode result);
