#pragma once
// Usage metrics: facts about each set-up run, kept per application in the metrics store (HSMetrics)
// and sent to the maker's metrics service as one HTTP GET whose query holds them as key=value pairs.
// The store is shared by the three applications of the family, so every operation names its
// application id. Texts are wide; the store keeps them as UTF-8.
//
// In the set-up application: the start metrics go out when the instructions page is shown; reaching
// the success page marks the "complete" metrics as pending; they go out while the application quits
// and, once delivered, the set-up's own metrics are cleared (the computer identifier lives under the
// management tool's id and stays). A "complete" send that fails is cached for a later attempt.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum MetricsAppId : std::int32_t {
    kMetricsAppRouterSetup = 0,  // "RouterSetup" in the store, "fenrosetup" in the URL
    kMetricsAppAdapterSetup = 1, // "AdapterSetup", "adaptersetup"
    kMetricsAppLantrove = 2,     // "Lantrove", "lantrove"
};

enum MetricsPhase : std::int32_t {
    kMetricsPhaseStart = 0,
    kMetricsPhaseComplete = 1,
    kMetricsPhaseExit = 2,
    kMetricsPhaseUninstall = 3,
};

enum MetricKind : std::int32_t { kMetricKindInt = 1, kMetricKindString = 2 };

// Key numbers, as callers name the metrics.
enum MetricKey : std::int32_t {
#define METRIC_KEY(number, id, name, kind) kMetricKey##id = number,
#include "engine/MetricKeys.def"
#undef METRIC_KEY
};

// Seconds between two sends: a week.
inline constexpr double kMetricsSendInterval = 604800.0;
// Time-out of one send, in seconds.
inline constexpr double kMetricsSendTimeout = 3.0;

// --- Typed store access (application id, metric name) ---
// The stored string; empty when absent or not a string. True when non-empty.
bool GetMetricStringValue(std::int32_t appId, const std::wstring& name, std::wstring* out);
void SetMetricStringValue(std::int32_t appId, const std::wstring& name, const std::wstring& text);
void DeleteMetricValue(std::int32_t appId, const std::wstring& name);
void DeleteAllMetrics(std::int32_t appId);
// False (out 0) when absent.
bool GetMetricIntValue(std::int32_t appId, const std::wstring& name, std::int32_t* out);
// The integer in decimal; empty (false) when absent.
bool GetMetricIntValueText(std::int32_t appId, const std::wstring& name, std::wstring* out);
void SetMetricIntValue(std::int32_t appId, const std::wstring& name, std::int32_t value);
void FormatMetricInt(std::int32_t value, std::wstring* out);
// The whole text read as a number in the C locale; 0 when it is no number.
std::int32_t ParseMetricInt(const std::wstring& text);

// --- Keyed operations (key number); a key of the wrong kind or missing from the table does nothing ---
void SetMetricInt(std::int32_t appId, std::int32_t key, std::int32_t value);
void SetMetricString(std::int32_t appId, std::int32_t key, const std::wstring& text);
void SetMetricBool(std::int32_t appId, std::int32_t key, bool value);
// Several string keys (key number, text) in one change of the store; keys that are no string keys are left out.
void SetMetricStrings(std::int32_t appId, const std::vector<std::pair<std::int32_t, std::wstring>>& texts);
// The stored value plus 1, or 1 when absent (integer keys).
void IncrementMetricCount(std::int32_t appId, std::int32_t key);
// The key's string value of the management tool's id (carried over from a previous installation).
bool GetMetricString(std::int32_t key, std::wstring* out);
void StoreMetricString(std::int32_t key, const std::wstring& text);
// The key's name; null for a key missing from the table.
const wchar_t* GetMetricKeyName(std::int32_t key);
// The key's kind; 0 for a key missing from the table.
std::int32_t GetMetricKeyKind(std::int32_t key);
// The stored value as text by the key's kind: an integer when stored, a string when stored and
// non-empty.
bool GetMetricValueText(std::int32_t appId, std::int32_t key, std::wstring* out);
// As GetMetricValueText, but the computed keys (bt, cpuid, osv1, osv2, osarch, sv) come from this
// computer and application.
bool GetMetricValueForURL(std::int32_t appId, std::int32_t key, std::wstring* out);
// Counts a set-up error code: codes in "en" and their counts at the same positions in "ef", both
// comma-separated. Lists of different lengths are dropped, and the code is not recorded.
void RecordErrorMetric(std::int32_t appId, const std::wstring& code);
// "Unknown", "DHCP" or "PPPoE" (index 0 to 2) under "wt" of the set-up; another index does nothing.
void RecordWANTypeMetric(std::int32_t index);

// --- Control entries and phases ---
void SetMetricsNeedToBeSent(std::int32_t appId, bool pending);
// The stored text is exactly "true".
bool AreMetricsPending(std::int32_t appId);
void ClearMetricsPending(std::int32_t appId);
// An out-of-range phase stores the empty text.
void SetMetricsPhase(std::int32_t appId, std::int32_t phase);
// A missing or unknown text reads as the start phase.
std::int32_t GetMetricsPhase(std::int32_t appId);
// "start", "complete", "exit", "uninstall"; null for another phase.
const wchar_t* GetMetricsPhaseName(std::int32_t phase);
void SetMetricsCached(std::int32_t appId, const std::wstring& url);
void SetMetricsLastSentNow(std::int32_t appId);
// True when no last send is stored (an unreadable date counts as none) or it lies more than the send
// interval in the past.
bool IsMetricsSendDue(std::int32_t appId);
// Marks the metrics pending and stores the phase.
void BeginMetricsPhase(std::int32_t appId, std::int32_t phase);
// Sends pending metrics once (no retry): clears the pending mark whatever happens, records the start
// send's outcome in "sms", the time of a successful send, deletes the application's metrics after a
// delivered "complete" send and caches the URL of a failed one. False when nothing was pending.
bool SendPendingMetrics(std::int32_t appId);
bool SendMetricsForPhase(std::int32_t appId, std::int32_t phase);
// For the set-up and the adapter set-up: sends a cached URL and forgets it once delivered.
void SendCachedMetrics();

// --- URLs ---
// "http://<redirect host>/redir/metrics/fenro/<name>?appid=<name>&phase=<phase>", then "&key=value"
// for each key of the application's and phase's list that has a value.
void BuildMetricsURL(std::int32_t appId, std::int32_t phase, std::wstring* url);
// The template with every "{redirdomain}" replaced by the redirect host, then the query of the keys.
void BuildMetricsURLFromTemplate(const std::wstring& urlTemplate, std::wstring* url, std::int32_t appId,
                                 const std::int32_t* keys, std::int32_t count);
// "?k1=v1&k2=v2..." appended to text; a key without a value is appended with an empty one.
void AppendMetricsQuery(std::int32_t appId, const std::int32_t* keys, std::int32_t count, std::wstring* text);
// One GET with the send time-out; true when the request went through.
bool SendMetricsHttp(const std::wstring& url);

// --- Values computed at send time ---
void GetBuildTypeToken(std::wstring* out);
// The management tool's "cpuid", created (a new GUID) when empty: one identifier for the computer.
void GetOrCreateComputerId(std::wstring* out);
void GetOSName(std::wstring* out);
void GetOSRevision(std::wstring* out);
// "ppc" or "intel"; empty for any other answer.
void GetOSArchitecture(std::wstring* out);
void GetSoftwareVersion(std::wstring* out);
