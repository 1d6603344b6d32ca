#pragma once
// The engine's own SetupResultCode values (HRESULT style: bit 31 set for failures, facility 0x2BD).
// 0 is success; 1 is success without effect, or a negative answer, by function.

#include "platform/shims/SetupShims.h"

#include <cstdint>

inline constexpr SetupResultCode kSetupResultNoEffect = 1;
inline constexpr SetupResultCode kSetupResultRouterUnreachable = static_cast<std::int32_t>(0x82BD0101u);
inline constexpr SetupResultCode kSetupResultNoInternet = static_cast<std::int32_t>(0x82BD0103u);
inline constexpr SetupResultCode kSetupResultRouterNotReady = static_cast<std::int32_t>(0x82BD0104u);
inline constexpr SetupResultCode kSetupResultOtherDevice = static_cast<std::int32_t>(0x82BD0105u);
inline constexpr SetupResultCode kSetupResultWanCableUnplugged = static_cast<std::int32_t>(0x82BD010Du);
inline constexpr SetupResultCode kSetupResultCancelled = static_cast<std::int32_t>(0x82BD0111u);
inline constexpr SetupResultCode kSetupResultWanPortConflict = static_cast<std::int32_t>(0x82BD011Au);
inline constexpr SetupResultCode kSetupResultWanCableWrongPort = static_cast<std::int32_t>(0x82BD011Bu);
inline constexpr SetupResultCode kSetupResultWanLinkDetecting = static_cast<std::int32_t>(0x82BD011Cu);
inline constexpr SetupResultCode kSetupResultWanLinkUnknown = static_cast<std::int32_t>(0x82BD011Du);
inline constexpr SetupResultCode kSetupResultPppDetectionTimedOut = static_cast<std::int32_t>(0x82BD011Eu);
inline constexpr SetupResultCode kSetupResultDslSettingsRefused = static_cast<std::int32_t>(0x82BD0129u);
// A failed HNAP exchange: 0x82BD0300 + client result - 1 for the results 1 to 5, 0x82BD0305 for any
// other client status (ZekErrorToHResult).
inline constexpr SetupResultCode kSetupResultHnapFirst = static_cast<std::int32_t>(0x82BD0300u);
inline constexpr SetupResultCode kSetupResultHnapOther = static_cast<std::int32_t>(0x82BD0305u);
inline constexpr SetupResultCode kSetupResultSubnetConflictLeft = static_cast<std::int32_t>(0x8000FFFFu);
