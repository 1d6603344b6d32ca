#pragma once
// The library's start and stop, and the process-wide state through which its singletons are made
// under one lock and destroyed, newest first, at the stop. The global tables need no start: each
// is built on first use.

#include "qel/Mutex.h"

#include <vector>

namespace Qel {

// Starts the OS callback manager (on-demand, on the calling thread) and captures the OS pop-up
// settings; false only when the library is started already.
bool Initialize();
// Stops the library; only after a successful Initialize.
void Uninitialize();

namespace Internal {

class QelGlobalState {
public:
    struct SingletonDestructCallbackInfo {
        void** instanceSlot;
        void (*destroy)(void*);
    };

    QelGlobalState() = default;
    QelGlobalState(const QelGlobalState&) = delete;
    QelGlobalState& operator=(const QelGlobalState&) = delete;

    // Destroys the registered singletons, newest first, then detaches the trace log and removes
    // every trace listener.
    void Uninitialize();

    std::vector<SingletonDestructCallbackInfo> callbacks;
    Mutex singletonLock;
};

bool AcquireSingletonInitializerThreadLock();
bool ReleaseSingletonInitializerThreadLock();
void RegisterSingletonDestructCallback(void** instanceSlot, void (*destroy)(void*));

} // namespace Internal

} // namespace Qel
