#pragma once

// Installs an observer of the Mac layer's closed copies' steps for a scope (mac/ClosedCopy.h): a test sees each name
// as it is made, while it is still closed.

#include "mac/ClosedCopy.h"

#include <utility>

namespace testsupport {

class CopySteps {
public:
    explicit CopySteps(mac::CopyStepObserver observer) { mac::setCopyStepObserverForTesting(std::move(observer)); }
    ~CopySteps() { mac::setCopyStepObserverForTesting({}); }
    CopySteps(const CopySteps&) = delete;
    CopySteps& operator=(const CopySteps&) = delete;
};

} // namespace testsupport
