// The metrics URL, its sending, and the values computed from this computer at send time.

#include "engine/UsageMetrics.h"

#include "mac/Host.h"
#include "platform/codec/UrlEncode.h"
#include "platform/log/TeskLog.h"
#include "platform/setup/Versioning.h"
#include "platform/shims/SetupShims.h"
#include "services/GeneratedIdentifiers.h"
#include "services/HTTPRequest.h"
#include "services/ServiceHosts.h"
#include "text/Utf8.h"

#include <cwchar>
#include <iterator>
#include <vector>

namespace {

// The key lists; a list's order is the order of the pairs in the URL.
// clang-format off
constexpr std::int32_t kStartKeys[] = {
    kMetricKeyBt, kMetricKeyCpuId, kMetricKeyLcid, kMetricKeySoftwareLcid, kMetricKeyModelName, kMetricKeyOSName,
    kMetricKeyOSRevision, kMetricKeyOSArchitecture, kMetricKeySoftwareVersion};

// Serves the applications other than Lantrove in every phase except the start.
constexpr std::int32_t kRunKeys[] = {
    kMetricKeyBt, kMetricKeyCpuId, kMetricKeyErrorCounts, kMetricKeyErrorCodes, kMetricKeyFirmwareVersion,
    kMetricKeyLcid, kMetricKeySoftwareLcid, kMetricKeyModelName, kMetricKeyNetId, kMetricKeyOSName,
    kMetricKeyOSRevision, kMetricKeyOSArchitecture, kMetricKeyStartMetricsSent, kMetricKeySerialNumber,
    kMetricKeySoftwareVersion, kMetricKeyWANType, kMetricKeyInternetWorks, kMetricKeySetupTime};

constexpr std::int32_t kToolKeys[] = {
    kMetricKeyBt, kMetricKeyCpuId, kMetricKeyFirmwareVersion, kMetricKeyLcid, kMetricKeySoftwareLcid,
    kMetricKeyModelName, kMetricKeyNetId, kMetricKeyOSName, kMetricKeyOSRevision, kMetricKeyOSArchitecture,
    kMetricKeySerialNumber, kMetricKeySoftwareVersion,
    kMetricKeyAc1, kMetricKeyAc2, kMetricKeyAc4, kMetricKeyAc5, kMetricKeyAc6, kMetricKeyAc7,
    kMetricKeyCr1, kMetricKeyCr2, kMetricKeyCr3, kMetricKeyGa1, kMetricKeyGa2, kMetricKeyGa3,
    kMetricKeyMx1, kMetricKeyMx2, kMetricKeyMx3, kMetricKeyMx4, kMetricKeyOs1, kMetricKeyOs2, kMetricKeyOs3,
    kMetricKeyOs4, kMetricKeyPc1, kMetricKeyPc2, kMetricKeyPc3, kMetricKeyPc4, kMetricKeyPc5, kMetricKeyPc6,
    kMetricKeyPc7};
// clang-format on

// The gestaltSysArchitecture selector ('sysa') and its answers.
constexpr std::uint32_t kGestaltSysArchitecture = 0x73797361;
constexpr std::int32_t kGestaltPowerPC = 2;
constexpr std::int32_t kGestaltIntel = 10;

// The application's name in the metrics URL; null for an unknown id.
const wchar_t* urlNameOf(std::int32_t appId) {
    switch (appId) {
    case kMetricsAppRouterSetup:
        return L"fenrosetup";
    case kMetricsAppAdapterSetup:
        return L"adaptersetup";
    case kMetricsAppLantrove:
        return L"lantrove";
    default:
        return nullptr;
    }
}

// Only the value is encoded. The name is written as it stands, so key names must already be fit
// for a URL.
void appendPair(std::wstring* text, const wchar_t* name, const std::wstring& value) {
    std::wstring encoded;
    UrlEncodeW(value.c_str(), encoded);
    *text += name;
    *text += L'=';
    *text += encoded;
}

} // namespace

// --- URLs ---

void BuildMetricsURL(std::int32_t appId, std::int32_t phase, std::wstring* url) {
    if (!url)
        return;
    url->clear();
    const wchar_t* name = urlNameOf(appId);
    // The text was cleared above, so an unknown application yields an empty URL and not a leftover
    // one.
    if (!name)
        return;
    const wchar_t* phaseName = GetMetricsPhaseName(phase);
    std::wstring host;
    GetRedirectHostName(&host);
    *url = L"http://" + host + L"/redir/metrics/fenro/" + name + L"?appid=" + name + L"&phase=" +
           (phaseName ? phaseName : L"");

    const std::int32_t* keys = kRunKeys;
    std::size_t count = std::size(kRunKeys);
    // The application is tested before the phase, so Lantrove sends its own list even in the start
    // phase.
    if (appId == kMetricsAppLantrove) {
        keys = kToolKeys;
        count = std::size(kToolKeys);
    } else if (phase == kMetricsPhaseStart) {
        keys = kStartKeys;
        count = std::size(kStartKeys);
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::wstring value;
        // A key without a stored value is left out here, whereas AppendMetricsQuery writes it with
        // an empty value. Computed keys report success even when empty, so they do appear.
        if (!GetMetricValueForURL(appId, keys[i], &value))
            continue;
        *url += L'&';
        appendPair(url, GetMetricKeyName(keys[i]), value);
    }
}

// Adds a complete query, so the text must not hold one already. Two usable keys give the form
// ?a=1&b=2.
void AppendMetricsQuery(std::int32_t appId, const std::int32_t* keys, std::int32_t count, std::wstring* text) {
    if (!text || !keys)
        return;
    bool first = true;
    for (std::int32_t i = 0; i < count; ++i) {
        const wchar_t* name = GetMetricKeyName(keys[i]);
        // Skipping before the separator is written means that an unnamed key at the front does not
        // use up the question mark.
        if (!name)
            continue;
        std::wstring value;
        GetMetricValueForURL(appId, keys[i], &value);
        *text += first ? L'?' : L'&';
        first = false;
        appendPair(text, name, value);
    }
}

void BuildMetricsURLFromTemplate(const std::wstring& urlTemplate, std::wstring* url, std::int32_t appId,
                                 const std::int32_t* keys, std::int32_t count) {
    if (!url)
        return;
    *url = urlTemplate;
    std::wstring host;
    GetRedirectHostName(&host);
    const std::wstring placeholder = L"{redirdomain}";
    // Done before the query is added, so the replacement touches only the template's own text and
    // no metric value.
    ReplaceAllW(url, &placeholder, &host);
    AppendMetricsQuery(appId, keys, count, url);
}

// The keys listed here are worked out afresh on each call and return true even if the text is
// empty; the others come from the stored metrics, whose lookup decides the result. A null out is
// allowed for the computed keys.
bool GetMetricValueForURL(std::int32_t appId, std::int32_t key, std::wstring* out) {
    std::wstring value;
    switch (key) {
    case kMetricKeyBt:
        GetBuildTypeToken(&value);
        break;
    case kMetricKeyCpuId:
        GetOrCreateComputerId(&value);
        break;
    case kMetricKeyOSName:
        GetOSName(&value);
        break;
    case kMetricKeyOSRevision:
        GetOSRevision(&value);
        break;
    case kMetricKeyOSArchitecture:
        GetOSArchitecture(&value);
        break;
    case kMetricKeySoftwareVersion:
        GetSoftwareVersion(&value);
        break;
    default:
        return GetMetricValueText(appId, key, out);
    }
    if (out)
        *out = std::move(value);
    return true;
}

// --- Sending ---

bool SendMetricsHttp(const std::wstring& url) {
    const std::string text = text::wideToUtf8(url);
    TeskLog(kTeskLogInfo, "SendMetricsHttp: Sending metrics %@", text);
    std::shared_ptr<HTTPRequest> request = HTTPRequest::request();
    request->setURL(text);
    request->setTimeout(kMetricsSendTimeout);
    // Success is judged by the request alone; the response body is not read.
    return request->send();
}

// False means either that nothing was pending or that the sending failed. The phase is read and
// the URL built before any stored value is changed, so the URL reflects the metrics as they stood
// when the call began.
bool SendPendingMetrics(std::int32_t appId) {
    if (!AreMetricsPending(appId))
        return false;
    const std::int32_t phase = GetMetricsPhase(appId);
    std::wstring url;
    BuildMetricsURL(appId, phase, &url);
    const bool sent = SendMetricsHttp(url);

    // Cleared whether or not the sending worked, so a failed phase is not sent again by a later
    // call. The start phase instead records its outcome as a metric, which the later URLs built
    // from kRunKeys can carry.
    ClearMetricsPending(appId);
    if (phase == kMetricsPhaseStart)
        SetMetricBool(appId, kMetricKeyStartMetricsSent, sent);
    if (sent) {
        SetMetricsLastSentNow(appId);
        // The stored metrics are dropped only once the complete phase has gone out.
        if (phase == kMetricsPhaseComplete)
            DeleteAllMetrics(appId);
    } else if (phase == kMetricsPhaseComplete) {
        // Keeps the finished URL for SendCachedMetrics, so the retry sends the values of this run
        // and not those of a later one.
        SetMetricsCached(appId, url);
    }
    return sent;
}

bool SendMetricsForPhase(std::int32_t appId, std::int32_t phase) {
    BeginMetricsPhase(appId, phase);
    return SendPendingMetrics(appId);
}

// Sends each kept URL exactly as it was stored. One that fails again stays in place for the next
// call.
void SendCachedMetrics() {
    for (std::int32_t appId : {kMetricsAppRouterSetup, kMetricsAppAdapterSetup}) {
        std::wstring url;
        if (!GetMetricStringValue(appId, L"MetricsCached", &url))
            continue;
        if (SendMetricsHttp(url))
            DeleteMetricValue(appId, L"MetricsCached");
    }
}

// --- Computed values ---

void GetBuildTypeToken(std::wstring* out) {
    if (out)
        *out = L"kqm";
}

void GetOrCreateComputerId(std::wstring* out) {
    std::wstring id;
    // The stored id is reused, so the computer keeps the same one from one sending to the next.
    if (!GetMetricString(kMetricKeyCpuId, &id)) {
        // An empty result is not stored, so a later call tries to generate an id again.
        id = text::utf8ToWide(GenerateGUID());
        if (!id.empty())
            StoreMetricString(kMetricKeyCpuId, id);
    }
    if (out)
        *out = std::move(id);
}

void GetOSName(std::wstring* out) {
    if (!out)
        return;
    const std::string version = Versioning::macOSVersion();
    const std::int32_t major = Versioning::versionMajor(version);
    const std::int32_t minor = Versioning::versionMinor(version);
    static constexpr const wchar_t* kNames[] = {L"tiger", L"leopard",      L"snowleopard",
                                                L"lion",  L"mountainlion", L"mavericks"};
    // Minor versions 4 to 9 index the six names: 10.4 gives kNames[0], tiger, and 10.9 gives
    // kNames[5], mavericks. Anything else falls through to the numbered form, so 10.15 becomes
    // osx10.15.
    if (major == 10 && minor >= 4 && minor <= 9) {
        *out = kNames[minor - 4];
        return;
    }
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"osx%d.%d", major, minor);
    *out = text;
}

void GetOSRevision(std::wstring* out) {
    if (out)
        FormatMetricInt(Versioning::versionRevision(Versioning::macOSVersion()), out);
}

void GetOSArchitecture(std::wstring* out) {
    if (!out)
        return;
    switch (mac::Host::gestalt(kGestaltSysArchitecture)) {
    case kGestaltPowerPC:
        *out = L"ppc";
        break;
    case kGestaltIntel:
        *out = L"intel";
        break;
    // Any other answer clears the text, so the URL carries the architecture key with an empty
    // value.
    default:
        out->clear();
        break;
    }
}

void GetSoftwareVersion(std::wstring* out) {
    if (out)
        *out = text::utf8ToWide(GetBundleVersionString());
}
