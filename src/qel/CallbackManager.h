#pragma once
// Operating-system events delivered to the caller's objects: the system is about to sleep, has
// woken, the power sources changed, a drive appeared, a drive went away. The manager belongs to the
// thread that initialises it: its run loop polls the simulated Mac for the events (the world's
// "Power" document and the mounted volumes, each by its generation) and every callback runs there,
// with the manager's recursive mutex held. In on-demand mode a kind's OS source exists only while a
// callback of its kinds is registered.
//
// The "Power" document: { Sources = ( descriptions ); Events = ( { Kind = "Sleep" | "Wake" } ) },
// where each event appended since the last poll is delivered once.

#include "qel/String.h"

#include <cstdint>
#include <thread>

namespace Qel {

class BatterySettings;

enum CallbackKind : std::int32_t {
    kSystemSleepCallback = 0,
    kSystemWakeCallback = 1,
    kPowerStateChangedCallback = 2,
    kDriveInsertedCallback = 3,
    kDriveRemovedCallback = 4,
};

class ICallback {
public:
    virtual ~ICallback() = default;
    // The manager dropped the registration.
    virtual void OnUnregistered() = 0;
};

class ISystemSleepCallback : public virtual ICallback {
public:
    virtual void OnSystemSleep() = 0;
};

class ISystemWakeCallback : public virtual ICallback {
public:
    virtual void OnSystemWake() = 0;
};

class IPowerStateChangedCallback : public virtual ICallback {
public:
    virtual void OnPowerStateChanged(const BatterySettings& settings) = 0;
};

class IDriveInsertedCallback : public virtual ICallback {
public:
    virtual void OnDriveInserted(const String& mountPath) = 0;
};

class IDriveRemovedCallback : public virtual ICallback {
public:
    virtual void OnDriveRemoved(const String& mountPath) = 0;
};

namespace Internal {
struct CallbackContainer {
    ICallback* callback;
    std::thread::id thread;
};
} // namespace Internal

class CallbackManager {
public:
    static bool Initialize(bool onDemand);
    static bool Uninitialize();
    static bool Register(ICallback* callback, std::int32_t kind);
    static bool Unregister(ICallback* callback, std::int32_t kind);
    static bool UnregisterAll(std::int32_t kind);
    static bool UnregisterAll();
    static int GetCallbackCount(std::int32_t kind);
    static int GetCallbackCount();
    static bool IsInitialized();
    static void Lock();
    static void Unlock();

    // Whether the OS source of a kind exists (the sleep and wake kinds share one).
    static bool HasSource(std::int32_t kind);
    // One poll of the simulated Mac, as the owner's run loop does it every second.
    static void Poll();
};

} // namespace Qel
