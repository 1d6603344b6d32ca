#pragma once
// The last checks of a successful set-up run, on the worker thread: the Internet once more (polled for
// up to 30 s after a PPP line came up with an address) with its metric, and a saved Wi-Fi profile for
// the configured network so that the Mac rejoins it.

#include "services/VazavevAduroroError.h"

#include <cstdint>

class VazavevAduroroThreadObject;

inline constexpr std::uint64_t kFinalInternetPollWindowMs = 29999;
inline constexpr std::uint64_t kFinalInternetPollPauseMs = 5000;
inline constexpr const char* kSavedProfileSecurityType = "WPA2";

// Never stops the chain; records the metric "swi" ("true"/"false").
void performFinalSetupInternetCheck(VazavevAduroroThreadObject& worker);
// Over Wi-Fi: saves a profile for the run's network unless one exists, and keeps it from the clean-up
// at the end of the run. Always 0.
VazavevAduroroErrorCode ensureSavedProfile(VazavevAduroroThreadObject& worker);
