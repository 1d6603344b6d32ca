#pragma once
// The usage metrics store: one property-list file with a dictionary per application, from metric
// name to an integer or a string. Every operation reads the whole file; a change writes it back at
// once. Operations from any thread are serialised by the store's own lock, and each change holds an
// exclusive lock on the file's folder, so changes from several processes never lose one another.
// Numbers are read whole in the C locale: an integer, a real cut to its whole part, or a string that
// is entirely a decimal number; anything else reads 0.

#include "mac/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A whole decimal number in the C locale ("12", "-3", "+4", "1.5" read as 1); none for any other text,
// an empty one included. Out-of-range numbers stop at the 32-bit limits.
std::optional<std::int32_t> ParseMetricNumberText(std::string_view text);
// A stored metric read as a number by that rule; 0 for what is no number.
std::int32_t MetricNumberOf(const mac::Value& value);

class HSMetrics {
public:
    enum AppId : int { kRouterSetup = 0, kAdapterSetup = 1, kLantrove = 2 };

    // "com.tarvolk.didezez.metrics.plist" in the product folder.
    static std::string metricsFilePath();
    // "RouterSetup", "AdapterSetup", "Lantrove"; none for any other id.
    static std::optional<std::string> applicationName(int appId);

    // False without an out-parameter or when the metric is absent; otherwise its integer value.
    static bool getIntValueForKey(const std::string& key, int appId, std::int32_t* value);
    // The stored value as it is (an integer metric gives its number).
    static bool getStringValueForKey(const std::string& key, int appId, mac::Value* value);

    // Each change commits the whole file; an unknown application id rewrites it unchanged.
    static void setIntValue(std::int32_t value, const std::string& key, int appId);
    // None removes the metric.
    static void setStringValue(const std::optional<std::string>& value, const std::string& key, int appId);
    // Several strings (key, value) in one change: one read, one commit.
    static void setStringValues(const std::vector<std::pair<std::string, std::string>>& values, int appId);
    // The value plus 1, or 1 when the metric is absent.
    static void incrementIntValue(const std::string& key, int appId);
    static void deleteValueForKey(const std::string& key, int appId);
    // Removes the application's whole dictionary; an unknown id writes nothing.
    static void deleteValuesForAppId(int appId);

private:
    // The file's root dictionary; empty when the file is missing or unreadable.
    static mac::Value getMetricsDictionary();
    // The application's dictionary inside root, inserted when absent; null for an unknown id.
    static mac::Value* getDictionaryForAppId(int appId, mac::Value& root);
    // Makes sure the folder exists and replaces the file with root.
    static bool commit(const mac::Value& root);
    // The metric as stored, read under the store's lock.
    static std::optional<mac::Value> findMetric(const std::string& key, int appId);
    // One change under the store's lock: read, apply to the application's dictionary (null for an
    // unknown id), commit.
    static void modify(int appId, const std::function<void(mac::Value* app)>& apply);
};
