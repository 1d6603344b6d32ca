/*
 * Gives the names under which the worker, its steps and the pages share flags, answers and results
 * in one dictionary. The worker sets the starting values in openThread and
 * initCurrentThreadValues, and the flags are then tested between and inside the steps. Values are
 * stored as std::any, so a reader must ask for the type that was stored. Changing a string here
 * breaks whatever still uses the old spelling.
 */
#pragma once
// The keys of the worker's thread dictionary, spelled as the pages read them.

namespace WorkerKey {

// Picks the Back form of the restore in endOfChain and keeps openThread from posting either
// finished notification.
inline constexpr const char* kBack = "BACK";
inline constexpr const char* kCancel = "CANCEL";
// Set when the application quits: it ends the readiness wait, keeps the settings from being saved
// and makes the run finish as failed.
inline constexpr const char* kTerm = "TERM";
inline constexpr const char* kWaitForUserInput = "WaitForUserInput";
inline constexpr const char* kPauseThread = "PauseThread";
inline constexpr const char* kShouldRetryIndefinitely = "ShouldRetryIndefinitely";
// The mere presence of a value, whatever it holds, makes openThread report a failed run.
inline constexpr const char* kFailure = "Failure";
// What a failing step found, in words; the failure's error carries it to the pages.
inline constexpr const char* kFailureDetail = "FailureDetail";
// Holds one range at a time; each new range replaces the last.
inline constexpr const char* kProgressBarData = "ProgressBarData";
inline constexpr const char* kPPPoEUsername = "PPPoEUsername";
inline constexpr const char* kPPPoEPassword = "PPPoEPassword";
// Lets an empty PPPoE name and password pass as an answer.
inline constexpr const char* kSkipCredentials = "SkipCredentials";
inline constexpr const char* kResourceLoader = "ResourceLoader";
inline constexpr const char* kUseAirport = "UseAirport";
inline constexpr const char* kConfigured = "Configured";
inline constexpr const char* kCurrentLCID = "CurrentLCID";
inline constexpr const char* kSettings = "Settings";
// A copy taken before the run changes its settings; endOfChain uses it to tell whether the router
// had been set up earlier.
inline constexpr const char* kCachedSettings = "CachedSettings";
// The join mode that cleanup puts back; the entry stays until the helper has accepted it.
inline constexpr const char* kOldJoinModeFallback = "OldJoinModeFallback";
inline constexpr const char* kCachedDidezezionSSID = "CachedDidezezionSSID";
// While true, cleanup leaves the saved profile of "CachedDidezezionSSID" in place.
inline constexpr const char* kDontCleanupCachedSSID = "DontCleanupCachedSSID";
// The network whose profile this run saved on the Mac (removed again when a cancel resets the router).
inline constexpr const char* kAddedSavedProfileSSID = "AddedSavedProfileSSID";
inline constexpr const char* kOverwriteInstall = "OverwriteInstall";
inline constexpr const char* kOriginalSSID = "OriginalSSID";
inline constexpr const char* kMultipleHotspotNetworks = "MultipleHotspotNetworks";
inline constexpr const char* kWorkingWirelessSSID = "WorkingWirelessSSID";
inline constexpr const char* kWorkingWirelessPassword = "WorkingWirelessPassword";
inline constexpr const char* kWorkingAdminPassword = "WorkingAdminPassword";
inline constexpr const char* kCurrentWirelessSSID = "CurrentWirelessSSID";
inline constexpr const char* kCurrentWirelessPassword = "CurrentWirelessPassword";
inline constexpr const char* kCurrentAdminPassword = "CurrentAdminPassword";
inline constexpr const char* kInvalidSSIDError = "InvalidSSIDError";
inline constexpr const char* kRadioEnabled = "RadioEnabled";
inline constexpr const char* kSSIDBroadcast = "SSIDBroadcast";
inline constexpr const char* kFirstTime = "FirstTime";
inline constexpr const char* kDslSettings = "DslSettings";
inline constexpr const char* kRegionSelected = "RegionSelected";
inline constexpr const char* kIspSelected = "IspSelected";
inline constexpr const char* kDslSettingsVpi = "DslSettingsVpi";
inline constexpr const char* kDslSettingsVci = "DslSettingsVci";
inline constexpr const char* kDslSettingsMux = "DslSettingsMux";
inline constexpr const char* kDslSettingsType = "DslSettingsType";
inline constexpr const char* kDslSettingsIp = "DslSettingsIp";
inline constexpr const char* kDslSettingsSubnet = "DslSettingsSubnet";
inline constexpr const char* kDslSettingsGateway = "DslSettingsGateway";
inline constexpr const char* kDslSettingsDNS = "DslSettingsDNS";

// The progress range's entries.
inline constexpr const char* kStartPercentage = "startPercentage";
inline constexpr const char* kEndPercentage = "endPercentage";
inline constexpr const char* kSuggestedElapsedTimeInSeconds = "suggestedElapsedTimeInSeconds";
inline constexpr const char* kTitleId = "titleId";

} // namespace WorkerKey
