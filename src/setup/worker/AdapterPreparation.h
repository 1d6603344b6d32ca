#pragma once
// The first step of a run: decides between Wi-Fi and Ethernet and makes the chosen adapters usable
// (Wi-Fi enabled and powered, its join-mode fallback off for the run; or the Ethernet adapters on).

#include "services/VazavevAduroroError.h"

#include <cstdint>

class VazavevAduroroThreadObject;

inline constexpr int kNoAdapterQuestions = 3;
inline constexpr std::uint64_t kPowerRetryIndefinitelyMs = 2000;
inline constexpr std::uint64_t kWiredAddressSettleMs = 15000;
inline constexpr std::uint64_t kAfterAdapterPreparationMs = 500;
inline constexpr const char* kJoinModeDoNothing = "DoNothing";

// 0, 2004 (no adapter), 2005 (adapters not enabled) or 2032 (Wi-Fi power unknown); 0 as well when the
// user cancels, goes back or quits during a question.
VazavevAduroroErrorCode prepAdapter(VazavevAduroroThreadObject& worker);
