#include "mac/appkit/Application.h"

#include <atomic>

#include "mac/Journal.h"

namespace mac {

namespace {
std::atomic<bool> applicationIsActive{false};
} // namespace

void Application::activateIgnoringOtherApps(bool flag) {
    applicationIsActive = true;
    Journal::record(kApplicationActivateJournalKind, Value::dictionary({{"IgnoringOtherApps", flag}}));
}

bool Application::isActive() {
    return applicationIsActive;
}

void Application::resetForTests() {
    applicationIsActive = false;
}

} // namespace mac
