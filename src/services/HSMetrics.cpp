/*
 * Keeps the metrics of several applications in one property list, as a dictionary per application
 * name with the metric keys inside. Nothing is cached: each operation reads the file again.
 * Changes take the process-wide mutex, then the folder lock, and hold both from the read to the
 * commit, while lookups take only the mutex. Getters go through findMetric and most setters
 * through modify(), which hands a callback the application's dictionary.
 */
#include "services/HSMetrics.h"

#include "mac/FolderLock.h"
#include "mac/PlatformRoot.h"
#include "platform/setup/InstallLocations.h"
#include "services/ProductFiles.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kMetricsFileName = "com.tarvolk.didezez.metrics.plist";

// Serialises the threads of this process. Writers take it before the folder lock, and new code
// should keep that order.
std::mutex gMetricsLock;

// One change at a time across processes: the other applications of the family write the same file,
// so a read-modify-write holds an exclusive lock on the file's folder (made sure of first). Without
// the folder the change goes on unlocked and its commit reports the failure.
class CrossProcessLock {
public:
    explicit CrossProcessLock(const std::string& folder) {
        if (!ensurePathExists(folder))
            return;
        folder_ = mac::FolderLock::open(folder);
        // Dropped when the lock is not obtained, so that the destructor unlocks only what is
        // really held.
        if (folder_ && !folder_->lock())
            folder_.reset();
    }
    ~CrossProcessLock() {
        if (folder_)
            folder_->unlock();
    }
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;

private:
    std::unique_ptr<mac::FolderLock> folder_;
};

std::int32_t clampToInt32(double value) {
    // Tested first because comparisons with NaN are false, so it would slip past both limits to
    // the cast.
    if (std::isnan(value))
        return 0;
    // The limits are applied before the cast, since converting an out-of-range double to an
    // integer is undefined. For example, 3000000000 gives 2147483647.
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

// Accepts an optional sign, digits and an optional fraction, with at least one digit somewhere and
// nothing left over. "-12.9" gives -12 and ".5" gives 0, while "", "+", "." and "12a" give
// nothing.
std::optional<std::int32_t> ParseMetricNumberText(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A double lets a long run of digits grow past the 32-bit range without integer overflow; the
    // final clamp brings it back.
    double value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        // The fraction only has to be well-formed: the number is cut to its whole part.
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    }
    if (digits == 0 || i != text.size())
        return std::nullopt;
    return clampToInt32(negative ? -value : value);
}

std::int32_t MetricNumberOf(const mac::Value& value) {
    switch (value.type()) {
    case mac::Value::Type::Integer:
        // Rounding on the way through double only affects magnitudes above 2^53, far outside the
        // range that survives the clamp.
        return clampToInt32(static_cast<double>(value.asInteger()));
    case mac::Value::Type::Real:
        return clampToInt32(value.asReal());
    case mac::Value::Type::String:
        return ParseMetricNumberText(value.string()).value_or(0);
    default:
        return 0;
    }
}

std::string HSMetrics::metricsFilePath() {
    return mac::appendPathComponent(kProductFolderPath, kMetricsFileName);
}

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

// The pointer leads into root and is good only while root lives. A missing or non-dictionary entry
// is replaced by an empty dictionary, which reaches the file only if the caller commits root.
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

std::optional<mac::Value> HSMetrics::findMetric(const std::string& key, int appId) {
    std::lock_guard<std::mutex> lock(gMetricsLock);
    mac::Value root = getMetricsDictionary();
    const mac::Value* app = getDictionaryForAppId(appId, root);
    const mac::Value* metric = app ? app->find(key) : nullptr;
    if (!metric)
        return std::nullopt;
    // Returned as a copy, because metric points into the local root.
    return *metric;
}

// For an unknown application id the callback receives null and must cope with it; the file is then
// written back without a change from the callback.
void HSMetrics::modify(int appId, const std::function<void(mac::Value* app)>& apply) {
    std::lock_guard<std::mutex> lock(gMetricsLock);
    // Taken before the read, so that no other process holding the same lock can write between our
    // read and our commit. It is released before the mutex.
    CrossProcessLock folderLock(kProductFolderPath);
    mac::Value root = getMetricsDictionary();
    apply(getDictionaryForAppId(appId, root));
    commit(root);
}

bool HSMetrics::getIntValueForKey(const std::string& key, int appId, std::int32_t* value) {
    // A null result pointer answers false without reading the file.
    std::optional<mac::Value> metric = value ? findMetric(key, appId) : std::nullopt;
    if (!metric)
        return false;
    *value = MetricNumberOf(*metric);
    return true;
}

// Hands over the stored value as it is, without checking that it is a string.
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

// No value removes the key, whereas an empty string is stored like any other.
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

// All pairs go into a single read and write of the file; if a key occurs twice, the later value
// stays.
void HSMetrics::setStringValues(const std::vector<std::pair<std::string, std::string>>& values, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (!app)
            return;
        for (const auto& [key, value] : values)
            app->set(key, value);
    });
}

void HSMetrics::incrementIntValue(const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (!app)
            return;
        const mac::Value* metric = app->find(key);
        // A missing metric counts from 0, and the text "7" is read as 7 and replaced by 8. At
        // 2147483647 the count stays put instead of overflowing.
        const std::int32_t count = metric ? MetricNumberOf(*metric) : 0;
        app->set(key, count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count);
    });
}

void HSMetrics::deleteValueForKey(const std::string& key, int appId) {
    modify(appId, [&](mac::Value* app) {
        if (app)
            app->erase(key);
    });
}

// Repeats the steps of modify() because it removes the whole entry from root, not keys inside it.
// An unknown id returns before any lock is taken or file written.
void HSMetrics::deleteValuesForAppId(int appId) {
    std::optional<std::string> name = applicationName(appId);
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(gMetricsLock);
    CrossProcessLock folderLock(kProductFolderPath);
    mac::Value root = getMetricsDictionary();
    root.erase(*name);
    commit(root);
}
