/*
 * Keeps per-application counters and strings in one property list, as a dictionary of dictionaries
 * keyed by application name and then by metric. Nothing is cached: a read loads the whole file
 * through findMetric(), and a change loads it, edits it and writes it back through modify() or
 * deleteValuesForAppId(). gMetricsLock is held over the whole of each such step.
 */
#include "setup/services/HSMetrics.h"

#include "mac/PlatformRoot.h"
#include "platform/setup/InstallLocations.h"
#include "setup/services/ProductFiles.h"

#include <mutex>

namespace {

constexpr const char* kMetricsFileName = "com.tarvolk.didezez.metrics.plist";

// Serialises threads of this process only. It is not recursive, so code that holds it must not
// call a public reader or writer here.
std::mutex gMetricsLock;

} // namespace

std::string HSMetrics::metricsFilePath() {
    return mac::appendPathComponent(kProductFolderPath, kMetricsFileName);
}

// These names are the top-level keys in the file; renaming one would cut its application off from
// the metrics already stored.
std::optional<std::string> HSMetrics::applicationName(int appId) {
    switch (appId) {
    case kRouterSetup:
        return "RouterSetup";
    case kAdapterSetup:
        return "AdapterSetup";
    case kLantrove:
        return "Lantrove";
    default:
        return std::nullopt;
    }
}

mac::Value HSMetrics::getMetricsDictionary() {
    return ReadProductPlist(metricsFilePath());
}

// The result points into root and must not outlive it. A missing entry, or one that is not a
// dictionary, is replaced by an empty one in root; that reaches the file only if the caller
// commits.
mac::Value* HSMetrics::getDictionaryForAppId(int appId, mac::Value& root) {
    std::optional<std::string> name = applicationName(appId);
    if (!name)
        return nullptr;
    mac::Value& app = root.mutableDictionary()[*name];
    if (!app.isDictionary())
        app = mac::Value(mac::Dictionary{});
    return &app;
}

bool HSMetrics::commit(const mac::Value& root) {
    return WriteProductPlist(metricsFilePath(), root, "the metrics");
}

// Returns a copy, because the loaded root ends with this call.
std::optional<mac::Value> HSMetrics::findMetric(const std::string& key, int appId) {
    std::lock_guard<std::mutex> lock(gMetricsLock);
    mac::Value root = getMetricsDictionary();
    const mac::Value* app = getDictionaryForAppId(appId, root);
    const mac::Value* metric = app ? app->find(key) : nullptr;
    if (!metric)
        return std::nullopt;
    return *metric;
}

// apply receives null for an unknown application ID and must check for it. It runs under the lock,
// so it must only edit the dictionary it is given.
void HSMetrics::modify(int appId, const std::function<void(mac::Value* app)>& apply) {
    std::lock_guard<std::mutex> lock(gMetricsLock);
    mac::Value root = getMetricsDictionary();
    apply(getDictionaryForAppId(appId, root));
    commit(root);
}

bool HSMetrics::getIntValueForKey(const std::string& key, int appId, std::int32_t* value) {
    // A null value pointer answers false without reading the file; on false the caller's variable
    // is left untouched.
    std::optional<mac::Value> metric = value ? findMetric(key, appId) : std::nullopt;
    if (!metric)
        return false;
    *value = static_cast<std::int32_t>(metric->asInteger());
    return true;
}

bool HSMetrics::getStringValueForKey(const std::string& key, int appId, mac::Value* value) {
    std::optional<mac::Value> metric = value ? findMetric(key, appId) : std::nullopt;
    if (!metric)
        return false;
    *value = *metric;
    return true;
}

void HSMetrics::setIntValue(std::int32_t value, const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (app)
            app->set(key, value);
    });
}

// No value means the key is removed, which a later read reports as not found; an empty string is
// stored as a value.
void HSMetrics::setStringValue(const std::optional<std::string>& value, const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (!app)
            return;
        if (value)
            app->set(key, *value);
        else
            app->erase(key);
    });
}

void HSMetrics::incrementIntValue(const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (!app)
            return;
        // A missing metric counts as 0, so the first call stores 1. Reading and writing inside one
        // modify() keeps two threads from both turning 4 into 5.
        const mac::Value* metric = app->find(key);
        app->set(key, static_cast<std::int32_t>(metric ? metric->asInteger() + 1 : 1));
    });
}

void HSMetrics::deleteValueForKey(const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (app)
            app->erase(key);
    });
}

void HSMetrics::deleteValuesForAppId(int appId) {
    std::optional<std::string> name = applicationName(appId);
    if (!name)
        return;
    // Works on root directly, since modify() exposes only the application's own dictionary and
    // here the entry itself has to go.
    std::lock_guard<std::mutex> lock(gMetricsLock);
    mac::Value root = getMetricsDictionary();
    root.erase(*name);
    commit(root);
}
