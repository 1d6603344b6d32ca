#include "qel/Library.h"

#include "qel/CallbackManager.h"
#include "qel/Log.h"
#include "qel/OsPopups.h"
#include "qel/Trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Qel {

namespace {

std::atomic<Internal::QelGlobalState*> globalState{nullptr};

// Misuse by calling code ends the process, naming what was called.
Internal::QelGlobalState& RequireStarted(const char* message) {
    Internal::QelGlobalState* state = globalState.load();
    if (!state) {
        std::fprintf(stderr, "Assertion failed: %s\n", message);
        std::abort();
    }
    return *state;
}

} // namespace

bool Initialize() {
    if (globalState.load()) {
        Trace(TraceLevelError, "Qel::Initialize() has already been called!");
        return false;
    }
    globalState.store(new Internal::QelGlobalState());
    if (!CallbackManager::Initialize(true))
        Trace(TraceLevelError, "Qel::Initialize - CallbackManager::Initialize(bool) failed!");
    if (OsPopups::OriginalSettings().empty())
        Trace(TraceLevelError, "Qel::Initialize - OsPopups::OriginalSettings() returned NULL!");
    return true;
}

void Uninitialize() {
    Internal::QelGlobalState& state = RequireStarted(
        "Qel::Uninitialize() should not be called unless Qel::Initialize() has been called successfully!");
    if (!CallbackManager::Uninitialize())
        Trace(TraceLevelError, "Qel::Uninitialize - CallbackManager::Uninitialize() failed!\n");
    globalState.store(nullptr);
    state.Uninitialize();
    delete &state;
}

namespace Internal {

void QelGlobalState::Uninitialize() {
    MutexLocker lock(singletonLock);
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) {
        if (it->instanceSlot && *it->instanceSlot) {
            it->destroy(*it->instanceSlot);
            *it->instanceSlot = nullptr;
        }
    }
    SetTraceLog(Io::Log());
    RemoveAllTraceCallbacks();
}

bool AcquireSingletonInitializerThreadLock() {
    RequireStarted("Qel::Internal::AcquireSingletonInitializerThreadLock() should not be called unless "
                   "Qel::Initialize() has been called successfully!")
        .singletonLock.Lock();
    return true;
}

bool ReleaseSingletonInitializerThreadLock() {
    RequireStarted("Qel::Internal::ReleaseSingletonInitializerThreadLock() should not be called unless "
                   "Qel::Initialize() has been called successfully!")
        .singletonLock.Unlock();
    return true;
}

void RegisterSingletonDestructCallback(void** instanceSlot, void (*destroy)(void*)) {
    QelGlobalState& state = RequireStarted("Qel::Internal::RegisterSingletonDestructCallback() should not be "
                                           "called unless Qel::Initialize() has been called successfully!");
    MutexLocker lock(state.singletonLock);
    state.callbacks.push_back({instanceSlot, destroy});
}

} // namespace Internal

} // namespace Qel
