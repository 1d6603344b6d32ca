#pragma once
// Whether the Mac reaches the Internet through the router: the maker's check page must come back and
// hold the check sentence (EngineSettings.h).

#include "engine/VazavevAduroroShared.h"

#include <cstddef>
#include <cstdint>

// The most of the check page that is read; a longer answer does not count as the page.
inline constexpr std::size_t kInternetCheckMaxBodyBytes = 1024 * 1024;
// The most of the page that the log shows.
inline constexpr std::size_t kInternetCheckLoggedBytes = 256;
inline constexpr double kInternetCheckTimeoutSeconds = 5.0;

// 0 when the Internet is reachable, 1 when not, kSetupResultCancelled when the owner is cancelling.
// Without a record (null) there is no owner to ask.
SetupResultCode HasInternet(VazavevAduroroShared* shared);
// Repeats the check every 5 s: 0 as soon as it succeeds, 1 when the time is up, or a failure.
SetupResultCode WaitForInternet(VazavevAduroroShared* shared, std::uint32_t milliseconds);
