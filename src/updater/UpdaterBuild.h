#pragma once
// Where the updater's build of the shared application code differs from the set-up application's: its
// log file name, the model it belongs to (the installed product's, not a set-up key's), the generic
// product name, the metrics application id of its language choice and the "Mode" binding.

#include "platform/log/TeskLog.h"

#include <cstdint>
#include <string>

inline constexpr const char* kUpdaterLogBrand = "Tarvolk";
inline constexpr const char* kUpdaterLogProduct = "Tarvolk Rurarud";
inline constexpr const char* kUpdaterProgramName = "Updater";
// The binding "Mode" of the updater (the set-up application's is "Rurarud").
inline constexpr const char* kUpdaterModeBindingValue = "Update";
// The application kind asked for the product's display name: the generic product name.
inline constexpr unsigned kUpdaterApplicationKind = 2;
// The metrics of the updater's language choice go under the management tool's application id.
inline constexpr std::int32_t kUpdaterMetricsAppId = 2;
// The config.xml trace switch that sets the log level.
inline constexpr const char* kGlobalTraceSwitch = "GlobalTrace";

// The log level the bundle's config.xml names with "GlobalTrace" ("off", "error", "warning", "info",
// "verbose"); Error when the file or the switch is missing or names anything else.
TeskLogLevel UpdaterLogLevel();
// Opens the log as "Tarvolk", "Tarvolk Rurarud", "Updater" at the level.
void InitUpdaterLogging(TeskLogLevel level);

// Makes the shared code of this process the updater's: the installed product's model, the generic
// product name.
void ApplyUpdaterBuild();
// The installed product's model name; empty when it has no settings or no model.
std::string GetUpdaterModelName();
// The generic product name in the user's language or in English.
std::string GetUpdaterProductDisplayName(bool inUsersLanguage);
// Opens the installed product's model's additional licence notice from the update's "Legal" folder
// (else its "Documentation" folder): the PDF, else the HTML notice; nothing without either.
void LaunchUpdaterAdditionalLicense();
// Keeps the user's language choice (saved at once) and records it as the "swlcid" metric of the
// management tool's application id.
void PersistUpdaterLanguage(std::int32_t lcid);
