#pragma once
// Self-configuring (Kestrin) routers fetch and install their own firmware when told to. These router
// utilities drive that: whether automatic updates are on, making the router look for new firmware and
// report its version, ordering the download and installation, waiting until the router has finished
// updating, confirming the new version, switching automatic updating on or off, and waiting until the
// router's WAN is connected again. (Whether a router is one: IsKestrinAtAddress, RouterCapabilities.h.)
//
// Every HNAP call waits at most 10 s (GetWanInfo 5 s); waits go through the clock seam. The operations
// block the calling thread (the firmware-check thread) and take no lock besides the kit's call lock.

#include "hnap/ZekClasses.gen.h"
#include "platform/shims/SetupShims.h"

#include <cstdint>
#include <string>

namespace Zek {
class Device;
}

#ifndef RS_KESTRIN_DOWNLOAD_LIMIT_MINUTES
#define RS_KESTRIN_DOWNLOAD_LIMIT_MINUTES 30
#endif

inline constexpr std::uint32_t kKestrinFirmwareCallTimeoutSeconds = 10;
inline constexpr std::uint32_t kKestrinWanCallTimeoutSeconds = 5;
// How long DownloadKestrinFirmwareUpdate waits at most for the router to finish downloading.
inline constexpr std::uint32_t kKestrinDownloadLimitMs = RS_KESTRIN_DOWNLOAD_LIMIT_MINUTES * 60u * 1000u;
// DownloadKestrinFirmwareUpdate's answer when the router did not finish downloading within that time: a
// client status of its own beyond the kit's (it becomes 0x82BD0305 as a SetupResultCode).
inline constexpr std::int32_t kKestrinDownloadTimedOut = 6;
// HasKestrinFirmwareFinishUpdating: the router reported a status other than updating or rebooting.
inline constexpr SetupResultCode kSetupResultUnexpectedUpdateStatus = static_cast<std::int32_t>(0x8000FFFFu);

// 0 when the Internet is reachable, 1 otherwise: the Internet check without an engine record.
SetupResultCode CheckInternetReachable();
// Repeats the check every 2 s for up to the time given: 0 (or a failure) as soon as it is not 1.
SetupResultCode WaitForInternetReachable(std::uint32_t milliseconds);

std::int32_t IsKestrinFirmwareAutoUpdateEnabled(Zek::Device& device, bool* enabled, std::int32_t* result = nullptr);
// Makes the router look for new firmware; the version stays empty when it found none.
std::int32_t CheckForKestrinFirmware(Zek::Device& device, std::wstring* newVersion, std::int32_t* result = nullptr);
std::int32_t GetNewKestrinFirmwareVersion(Zek::Device& device, std::wstring* version, std::int32_t* result = nullptr);
// Whether the update status moves away from an earlier answer within 5 s.
std::int32_t HasKestrinFirmwareUpdateStatusChanged(Zek::Device& device,
                                                   const Zek::Zorva_HotSpot::GetFirmwareUpdateStatusResponse& earlier,
                                                   bool* changed, std::int32_t* result = nullptr);
// Orders the download and installation (a failed download is ordered again, three orders at most).
// Gives up with kKestrinDownloadTimedOut when the router has not finished downloading within limitMs.
std::int32_t DownloadKestrinFirmwareUpdate(Zek::Device& device, std::int32_t* result = nullptr,
                                           std::uint32_t limitMs = kKestrinDownloadLimitMs);
// 0 once the router stops answering (restarting with its new firmware) or after 6 minutes of updating;
// 0x8000FFFF when it reports anything but updating or rebooting.
SetupResultCode HasKestrinFirmwareFinishUpdating(Zek::Device& device, std::int32_t* result = nullptr);
std::int32_t IsKestrinFirmwareUpdateSuccessful(Zek::Device& device, const char* expectedVersion, bool* successful,
                                               std::int32_t* result = nullptr);
std::int32_t SetAutomaticFirmwareUpdate(Zek::Device& device, bool enable, std::int32_t* result = nullptr);
// 0 once the WAN is connected; 0x82BD011C when it is not within 30 s; a failed call as its code.
SetupResultCode PollUntilWANIsDidezezed(Zek::Device& device);
