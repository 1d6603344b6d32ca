// Engine results handed on by the worker: every non-negative result is a success.

#include "setup/worker/EngineResultCode.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineResultCode, NonNegativeResultsAreSuccessAndFailuresKeepTheirCode) {
    struct Case {
        SetupResultCode result;
        VazavevAduroroErrorCode code;
    };
    const Case cases[] = {
        {0, kVAErrorNone},
        {1, kVAErrorNone}, // "nothing to do"
        {0x7FFFFFFF, kVAErrorNone},
        {static_cast<SetupResultCode>(0x82BD0103u), kVAErrorNoInternet},
        {static_cast<SetupResultCode>(0x82BD0111u), kVAErrorCancelled},
        {static_cast<SetupResultCode>(0x82BD0104u), kVAErrorRouterNotReady},
        {static_cast<SetupResultCode>(0x80004005u), kVAErrorUndefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(WorkerCodeFromEngineResult(c.result), c.code);
    }
}

} // namespace
