#pragma once
// The set-up engine's state record and the conventions every engine function follows.
//
// The WAN logic is a set of free functions that take this record first. It holds what the engine
// learned about the router, what the user chose, and the owner (the set-up worker) that the engine
// asks for the cancel state, the administrator password, the adapter and the user's answers.
// Only the worker thread runs engine functions, so the record is not locked; the main thread writes
// only `expectedRouterType` and `lcid`, which are atomic.
//
// Conventions:
// - every operation builds its own HNAP device (NewEngineDevice) and passes an explicit time-out;
// - a client status becomes a SetupResultCode through ZekErrorToHResult;
// - a negative code is tested with EngineFailed, which logs the failure line;
// - after each blocking step the owner is asked isCancelling, and true ends the operation with
//   kSetupResultCancelled;
// - log lines go through TeskLogW, begin with the function's name and " : " and end with "\r\n".

#include "engine/DslIspSettings.h"
#include "engine/EngineResults.h"
#include "engine/RouterType.h"
#include "engine/VazavevAduroroOwner.h"
#include "hnap/ZekClassesFwd.gen.h"
#include "platform/shims/SetupShims.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

namespace Zek {
class Device;
}

struct VazavevAduroroShared {
    explicit VazavevAduroroShared(VazavevAduroroOwner* owner) : owner(owner) {}
    VazavevAduroroShared(const VazavevAduroroShared&) = delete;
    VazavevAduroroShared& operator=(const VazavevAduroroShared&) = delete;

    bool hasDSLWanInfo = false; // WAN status from the DSL-router methods
    bool isKestrin = false;     // configures its own WAN (lists GetFirmwareInfo)
    std::int32_t wanCablePromptCount = 0;
    bool supportsGuestNetwork = false;
    bool usesParentBrandSSIDPrefix = false;
    std::atomic<std::int32_t> lcid{0};
    RouterType wanLinkRouterType = RouterType::UnknownRouter;
    std::atomic<RouterType> expectedRouterType{RouterType::UnknownRouter};
    std::vector<DslIspRegion> regions;
    std::wstring pppUser;
    std::wstring pppPassword;
    bool skipCredentials = false;
    DslIspSettings dslSettings;
    std::uint32_t staticIPAddress = 0; // IPv4 values: first octet in the lowest byte, 0 for none
    std::uint32_t staticSubnetMask = 0;
    std::uint32_t staticGateway = 0;
    std::uint32_t staticDNS = 0;
    std::uint32_t routerIP = 0;
    VazavevAduroroOwner* owner; // not owned
};

// ---- conventions

// The source path the engine's failure lines name.
inline constexpr const char* kEngineSourcePath = "Ravozuz/qvxlib/VazavevAduroroShared";

// CheckFailedHResult with the engine's source path and the caller's line: true (and the failure line
// logged at Error) for a negative code.
inline bool EngineFailed(SetupResultCode hr, std::source_location where = std::source_location::current()) {
    return CheckFailedHResult(hr, kEngineSourcePath, static_cast<int>(where.line()));
}

// A device for the record's router on port 80 with the HNAP administrator user and the owner's current
// administrator password.
std::unique_ptr<Zek::Device> NewEngineDevice(VazavevAduroroShared* shared);

// ---- accessors

// Stores the router's address and what its SOAPActions say: the DSL-router WAN methods, a
// self-configuring router, a guest network. The WAN link becomes Router. Answers supportsGuestNetwork.
bool InitHotspotCapabilities(VazavevAduroroShared* shared, std::uint32_t routerAddress,
                             const Zek::Kelmarstrand_HNAP1::GetDeviceSettingsResponse& settings);

std::uint32_t GetHotspotIPAddress(const VazavevAduroroShared* shared);
void SetHotspotIPAddress(VazavevAduroroShared* shared, std::uint32_t address);
RouterType GetWANLinkRouterType(const VazavevAduroroShared* shared);
RouterType GetExpectedRouterType(const VazavevAduroroShared* shared);
int GetCurrentLCID(const VazavevAduroroShared* shared);

bool HasDSLWanInfo(const VazavevAduroroShared* shared);
bool IsKestrinRouter(const VazavevAduroroShared* shared);
bool SupportsGuestNetwork(const VazavevAduroroShared* shared);
void SetHasDSLWanInfo(VazavevAduroroShared* shared, bool value);
void SetSupportsGuestNetwork(VazavevAduroroShared* shared, bool value);
// Also sets the WAN link back to Router.
void SetIsKestrinRouter(VazavevAduroroShared* shared, bool value);
void SetUsesParentBrandSSIDPrefix(VazavevAduroroShared* shared, bool value);
bool UsesParentBrandSSIDPrefix(const VazavevAduroroShared* shared);

// Forwarded to the owner.
bool IsWANConfigured(VazavevAduroroShared* shared);
bool IsCancelling(VazavevAduroroShared* shared);
void SetHasInternet(VazavevAduroroShared* shared, bool value);
void SetWanTypeIsPPPAndWanIPIsValid(VazavevAduroroShared* shared);
const wchar_t* GetCurrentAdminPassword(VazavevAduroroShared* shared);

// The selected adapter has no service identifier (or there is none).
bool IsSelectedAdapterMissing(VazavevAduroroShared* shared);
// The selected adapter's router address is missing or "0.0.0.0" (or there is no adapter).
bool IsSelectedAdapterRouterUnknown(VazavevAduroroShared* shared);

// Wide copies in one process-wide buffer per function: the pointer stays valid until the next call of
// the same function.
const wchar_t* GetSelectedAdapterGUIDW(VazavevAduroroShared* shared);
const wchar_t* GetCurrentWirelessSSIDW(VazavevAduroroShared* shared);
const wchar_t* GetCurrentWirelessPasswordW(VazavevAduroroShared* shared);
