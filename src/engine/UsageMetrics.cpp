// The usage metrics' key table, typed access to the store, keyed operations, the error counts and
// the control entries.

#include "engine/UsageMetrics.h"

#include "mac/Clock.h"
#include "services/HSMetrics.h"
#include "services/HSStoredPreferences.h"
#include "text/Utf8.h"

#include <chrono>
#include <iterator>
#include <optional>
#include <vector>

namespace {

struct MetricKeyEntry {
    std::int32_t number;
    const wchar_t* name;
    std::int32_t kind;
};

// The .def file supplies one METRIC_KEY row per key, and this expansion drops the id argument. The
// empty L"" in front joins with the row's name literal to make it wide. Undefining the macro lets
// the same file be expanded differently elsewhere.
constexpr MetricKeyEntry kMetricKeys[] = {
#define METRIC_KEY(number, id, name, kind) {number, L"" name, kind},
#include "engine/MetricKeys.def"
#undef METRIC_KEY
};

// The first row wins if a number occurs twice. The pointer leads into the constant table, so it
// stays valid.
const MetricKeyEntry* findKey(std::int32_t key) {
    for (const MetricKeyEntry& entry : kMetricKeys)
        if (entry.number == key)
            return &entry;
    return nullptr;
}

constexpr const wchar_t* kNeedToBeSent = L"MetricsNeedToBeSent";
constexpr const wchar_t* kPhase = L"phase";
constexpr const wchar_t* kLastSent = L"MetricsLastSent";
constexpr const wchar_t* kCached = L"MetricsCached";

// The position is the phase number, so 0 is "start" and 3 is "uninstall". Reordering would change
// what stored names read back as.
constexpr const wchar_t* kPhaseNames[] = {L"start", L"complete", L"exit", L"uninstall"};
constexpr const wchar_t* kWANTypeNames[] = {L"Unknown", L"DHCP", L"PPPoE"};

// Items between commas; an empty item between two commas counts, a trailing comma adds none.
std::vector<std::wstring> splitItems(const std::wstring& text) {
    std::vector<std::wstring> items;
    // For "7,,9," the commas at 1, 2 and 4 give "7", "" and "9"; start is then 5, the text's
    // length, so nothing more is added. Empty text gives no items.
    std::size_t start = 0;
    for (std::size_t comma = text.find(L','); comma != std::wstring::npos; comma = text.find(L',', start)) {
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        items.push_back(text.substr(start));
    return items;
}

template <class Item, class ToText> std::wstring joinItems(const std::vector<Item>& items, ToText toText) {
    std::wstring joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined += L',';
        joined += toText(items[i]);
    }
    return joined;
}

mac::Date currentDate() {
    const auto since = mac::Clock::wallNow().time_since_epoch();
    return mac::Date::fromUnix(std::chrono::duration<double>(since).count());
}

} // namespace

// --- Typed store access ---

bool GetMetricStringValue(std::int32_t appId, const std::wstring& name, std::wstring* out) {
    // A missing value, one that is not a string and an empty string all count as not found. A
    // non-null out is overwritten in each case, so old text does not survive a failed read.
    mac::Value stored;
    std::wstring text;
    if (HSMetrics::getStringValueForKey(text::wideToUtf8(name), appId, &stored) && stored.isString())
        text = text::utf8ToWide(stored.string());
    const bool found = !text.empty();
    if (out)
        *out = std::move(text);
    return found;
}

void SetMetricStringValue(std::int32_t appId, const std::wstring& name, const std::wstring& text) {
    HSMetrics::setStringValue(text::wideToUtf8(text), text::wideToUtf8(name), appId);
}

void DeleteMetricValue(std::int32_t appId, const std::wstring& name) {
    HSMetrics::deleteValueForKey(text::wideToUtf8(name), appId);
}

void DeleteAllMetrics(std::int32_t appId) {
    HSMetrics::deleteValuesForAppId(appId);
}

bool GetMetricIntValue(std::int32_t appId, const std::wstring& name, std::int32_t* out) {
    std::int32_t value = 0;
    const bool found = HSMetrics::getIntValueForKey(text::wideToUtf8(name), appId, &value);
    // A missing value gives 0 as well, so only the return value tells it from a stored 0.
    if (out)
        *out = found ? value : 0;
    return found;
}

bool GetMetricIntValueText(std::int32_t appId, const std::wstring& name, std::wstring* out) {
    std::int32_t value = 0;
    const bool found = GetMetricIntValue(appId, name, &value);
    std::wstring text;
    if (found)
        FormatMetricInt(value, &text);
    if (out)
        *out = std::move(text);
    return found;
}

void SetMetricIntValue(std::int32_t appId, const std::wstring& name, std::int32_t value) {
    HSMetrics::setIntValue(value, text::wideToUtf8(name), appId);
}

void FormatMetricInt(std::int32_t value, std::wstring* out) {
    if (out)
        *out = std::to_wstring(value);
}

std::int32_t ParseMetricInt(const std::wstring& text) {
    return ParseMetricNumberText(text::wideToUtf8(text)).value_or(0);
}

// --- Keyed operations ---

const wchar_t* GetMetricKeyName(std::int32_t key) {
    const MetricKeyEntry* entry = findKey(key);
    return entry ? entry->name : nullptr;
}

// Kind 0 marks an unknown key. The keyed setters rely on no real kind being 0, since their kind
// test is what keeps the null name of an unknown key away from the store.
std::int32_t GetMetricKeyKind(std::int32_t key) {
    const MetricKeyEntry* entry = findKey(key);
    return entry ? entry->kind : 0;
}

void SetMetricInt(std::int32_t appId, std::int32_t key, std::int32_t value) {
    if (GetMetricKeyKind(key) == kMetricKindInt)
        SetMetricIntValue(appId, GetMetricKeyName(key), value);
}

void SetMetricString(std::int32_t appId, std::int32_t key, const std::wstring& text) {
    if (GetMetricKeyKind(key) == kMetricKindString)
        SetMetricStringValue(appId, GetMetricKeyName(key), text);
}

// Entries with an unknown or non-string key are dropped, and the rest go to the store in a single
// call; with none left the store is not touched.
void SetMetricStrings(std::int32_t appId, const std::vector<std::pair<std::int32_t, std::wstring>>& texts) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [key, text] : texts) {
        if (GetMetricKeyKind(key) == kMetricKindString)
            values.emplace_back(text::wideToUtf8(GetMetricKeyName(key)), text::wideToUtf8(text));
    }
    if (!values.empty())
        HSMetrics::setStringValues(values, appId);
}

// Stored as text, so the key must be of the string kind or the call does nothing.
void SetMetricBool(std::int32_t appId, std::int32_t key, bool value) {
    SetMetricString(appId, key, value ? L"true" : L"false");
}

void IncrementMetricCount(std::int32_t appId, std::int32_t key) {
    // One change of the store, so increments from several threads or processes all count.
    if (GetMetricKeyKind(key) == kMetricKindInt)
        HSMetrics::incrementIntValue(text::wideToUtf8(GetMetricKeyName(key)), appId);
}

bool GetMetricString(std::int32_t key, std::wstring* out) {
    const wchar_t* name = GetMetricKeyName(key);
    if (!name) {
        if (out)
            out->clear();
        return false;
    }
    return GetMetricStringValue(kMetricsAppLantrove, name, out);
}

// Unlike SetMetricString this does not check the key's kind; an unknown key is ignored.
void StoreMetricString(std::int32_t key, const std::wstring& text) {
    if (const wchar_t* name = GetMetricKeyName(key))
        SetMetricStringValue(kMetricsAppLantrove, name, text);
}

bool GetMetricValueText(std::int32_t appId, std::int32_t key, std::wstring* out) {
    switch (GetMetricKeyKind(key)) {
    case kMetricKindInt:
        return GetMetricIntValueText(appId, GetMetricKeyName(key), out);
    case kMetricKindString:
        return GetMetricStringValue(appId, GetMetricKeyName(key), out);
    // Takes unknown keys, whose kind is 0, as well as kinds that have no text form here.
    default:
        if (out)
            out->clear();
        return false;
    }
}

// Two comma lists run in parallel: the count at a position belongs to the code at the same
// position. With codes "12,40" and counts "3,1", code 40 gives counts "3,2", while code 7 gives
// "12,40,7" and "3,1,1". A code must not be empty or contain a comma, or the lists no longer match
// when read back.
void RecordErrorMetric(std::int32_t appId, const std::wstring& code) {
    const wchar_t* codesName = GetMetricKeyName(kMetricKeyErrorCodes);
    const wchar_t* countsName = GetMetricKeyName(kMetricKeyErrorCounts);
    std::wstring codesText, countsText;
    GetMetricStringValue(appId, codesName, &codesText);
    GetMetricStringValue(appId, countsName, &countsText);
    std::vector<std::wstring> codes = splitItems(codesText);
    std::vector<std::int32_t> counts;
    for (const std::wstring& item : splitItems(countsText))
        counts.push_back(ParseMetricInt(item));

    // Lists of unequal length cannot be paired, so both are dropped and counting starts afresh
    // with the next error; this one is not recorded.
    if (codes.size() != counts.size()) {
        DeleteMetricValue(appId, codesName);
        DeleteMetricValue(appId, countsName);
        return;
    }
    bool counted = false;
    for (std::size_t i = 0; i < codes.size() && !counted; ++i) {
        if (codes[i] == code) {
            ++counts[i];
            counted = true;
        }
    }
    if (!counted) {
        codes.push_back(code);
        counts.push_back(1);
    }
    // The lists are saved by two separate writes. If only the first took effect for a new code,
    // the next call would meet unequal lengths and reset both.
    SetMetricStringValue(appId, codesName, joinItems(codes, [](const std::wstring& item) { return item; }));
    SetMetricStringValue(appId, countsName, joinItems(counts, [](std::int32_t count) {
                             std::wstring text;
                             FormatMetricInt(count, &text);
                             return text;
                         }));
}

void RecordWANTypeMetric(std::int32_t index) {
    // Index 2 stores "PPPoE"; -1 or 3 stores nothing and leaves the earlier value in place.
    if (index >= 0 && index < static_cast<std::int32_t>(std::size(kWANTypeNames)))
        SetMetricString(kMetricsAppRouterSetup, kMetricKeyWANType, kWANTypeNames[index]);
}

// --- Control entries and phases ---

void SetMetricsNeedToBeSent(std::int32_t appId, bool pending) {
    SetMetricStringValue(appId, kNeedToBeSent, pending ? L"true" : L"false");
}

bool AreMetricsPending(std::int32_t appId) {
    std::wstring text;
    GetMetricStringValue(appId, kNeedToBeSent, &text);
    // Pending needs the exact text "true", so an application with nothing stored is not pending.
    return text == L"true";
}

void ClearMetricsPending(std::int32_t appId) {
    SetMetricsNeedToBeSent(appId, false);
}

const wchar_t* GetMetricsPhaseName(std::int32_t phase) {
    if (phase < 0 || phase >= static_cast<std::int32_t>(std::size(kPhaseNames)))
        return nullptr;
    return kPhaseNames[phase];
}

void SetMetricsPhase(std::int32_t appId, std::int32_t phase) {
    const wchar_t* name = GetMetricsPhaseName(phase);
    // An unknown phase is stored as empty text, which GetMetricsPhase matches to no name and
    // reports as kMetricsPhaseStart.
    SetMetricStringValue(appId, kPhase, name ? name : L"");
}

std::int32_t GetMetricsPhase(std::int32_t appId) {
    std::wstring text;
    GetMetricStringValue(appId, kPhase, &text);
    for (std::int32_t phase = 0; phase < static_cast<std::int32_t>(std::size(kPhaseNames)); ++phase)
        if (text == kPhaseNames[phase])
            return phase;
    return kMetricsPhaseStart;
}

void SetMetricsCached(std::int32_t appId, const std::wstring& url) {
    SetMetricStringValue(appId, kCached, url);
}

void SetMetricsLastSentNow(std::int32_t appId) {
    // IsMetricsSendDue reads this text back, so the formatter here and the parser there must
    // agree.
    SetMetricStringValue(appId, kLastSent, text::utf8ToWide(StoredPreferenceDateText(currentDate())));
}

bool IsMetricsSendDue(std::int32_t appId) {
    std::wstring text;
    if (!GetMetricStringValue(appId, kLastSent, &text))
        return true;
    const std::optional<mac::Date> lastSent = ParseStoredPreferenceDateText(text::wideToUtf8(text));
    if (!lastSent)
        return true;
    // The comparison is strict, so a gap of exactly the interval is not yet due. A stored date
    // ahead of the clock gives a negative gap, and sending waits until the clock has passed it by
    // the interval. A missing or unreadable date has already counted as due.
    return currentDate().toUnix() - lastSent->toUnix() > kMetricsSendInterval;
}

// Marks the application pending whatever the phase; one outside 0 to 3 still leaves it pending and
// reads back as the start phase.
void BeginMetricsPhase(std::int32_t appId, std::int32_t phase) {
    SetMetricsNeedToBeSent(appId, true);
    SetMetricsPhase(appId, phase);
}
