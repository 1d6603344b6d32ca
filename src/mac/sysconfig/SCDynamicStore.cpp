/*
 * Serves the dynamic store's keys and tells a client when watched ones change. No values are kept
 * between reads: each read computes the whole contents from the preferences and the "Network"
 * document, and writes go into that document's StateKeys. Notification works by polling:
 * scheduling takes a signature and a snapshot, and each timer tick compares the signature first
 * and the contents only when it moved. The mutex guards the watch list, the timer and the
 * snapshot, and is released before the callback runs.
 */
#include "mac/sysconfig/SCDynamicStore.h"

#include "mac/PlatformRoot.h"
#include "mac/WorldState.h"
#include "mac/sysconfig/NetworkWorld.h"

#include <filesystem>
#include <regex>

namespace mac::sysconfig {

struct DynamicStore::Patterns {
    std::vector<std::regex> compiled;
};

namespace fs = std::filesystem;

namespace {

std::string currentSignature() {
    std::string sig;
    for (const auto& doc : DynamicStore::watchedDocuments())
        sig += doc + "=" + std::to_string(WorldState::generation(doc)) + ";";
    std::error_code ec;
    fs::path prefs = PlatformRoot::map(kPreferencesMacPath);
    auto time = fs::last_write_time(prefs, ec);
    if (!ec)
        sig +=
            "prefs=" + std::to_string(time.time_since_epoch().count()) + "/" + std::to_string(fs::file_size(prefs, ec));
    return sig;
}

// The pattern has to match the whole key: "State:/Network" does not match
// "State:/Network/Global/IPv4", but "State:/Network/.*" does.
bool matchesAny(const std::string& key, const std::vector<std::regex>& patterns) {
    for (const auto& re : patterns)
        if (std::regex_match(key, re))
            return true;
    return false;
}

bool compilePatterns(const std::vector<std::string>& patterns, std::vector<std::regex>* out) {
    try {
        for (const auto& p : patterns)
            out->emplace_back(p, std::regex::extended);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

} // namespace

std::vector<std::string> DynamicStore::watchedDocuments() {
    return {kNetworkDocument};
}

// When the preferences cannot be had they stay null: there are then no Setup keys and no service
// counts as enabled, but the raw StateKeys are still served.
Dictionary DynamicStore::contents() {
    Value prefs;
    try {
        prefs = currentPreferences();
    } catch (const std::exception&) {
    }
    return dynamicStoreContents(prefs, WorldState::read(kNetworkDocument));
}

std::shared_ptr<DynamicStore> DynamicStore::create(const std::string& name, Callback callback) {
    try {
        // Called only for its exception, which shows that there is no usable root.
        PlatformRoot::stateFolder();
    } catch (const std::exception&) {
        return nullptr;
    }
    return std::shared_ptr<DynamicStore>(new DynamicStore(name, std::move(callback)));
}

DynamicStore::~DynamicStore() {
    unscheduleFromRunLoop();
}

Value DynamicStore::copyValue(const std::string& key) const {
    Dictionary all = contents();
    auto it = all.find(key);
    return it == all.end() ? Value() : it->second;
}

// Returns the keys that are named or match a pattern, each once. One malformed pattern empties the
// whole result, the named keys included.
Dictionary DynamicStore::copyMultiple(const std::vector<std::string>& keys,
                                      const std::vector<std::string>& patterns) const {
    std::vector<std::regex> res;
    if (!compilePatterns(patterns, &res))
        return {};
    Dictionary out;
    for (const auto& [key, value] : contents()) {
        bool wanted = matchesAny(key, res);
        for (const auto& k : keys)
            wanted = wanted || k == key;
        if (wanted)
            out[key] = value;
    }
    return out;
}

std::vector<std::string> DynamicStore::copyKeyList(const std::string& pattern) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : copyMultiple({}, {pattern}))
        out.push_back(key);
    return out;
}

// Replaces the earlier watch list. The patterns are compiled first, so a malformed one returns
// false and leaves the old list in force.
bool DynamicStore::setNotificationKeys(const std::vector<std::string>& keys, const std::vector<std::string>& patterns) {
    std::vector<std::regex> res;
    if (!compilePatterns(patterns, &res))
        return false;
    std::lock_guard<std::mutex> g(mutex_);
    keys_ = keys;
    patterns_ = std::make_shared<const Patterns>(Patterns{std::move(res)});
    return true;
}

// Takes no lock itself: poll calls it with mutex_ held, and locking again would deadlock.
bool DynamicStore::watches(const std::string& key) const {
    for (const auto& k : keys_)
        if (k == key)
            return true;
    return patterns_ && matchesAny(key, patterns_->compiled);
}

bool DynamicStore::scheduleWithRunLoop(MainLoop& loop, const std::string& mode) {
    if (!callback_)
        return false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (timer_ != 0)
            return false;
        // The starting point is taken before the timer exists, so a change made before the first
        // tick is still reported, while keys already present are not.
        signature_ = currentSignature();
        snapshot_ = contents();
    }
    // The timer holds the store weakly, so a scheduled store can still be destroyed.
    std::weak_ptr<DynamicStore> weak = weak_from_this();
    TimerId id = loop.addTimer(kPollIntervalMs, true,
                               [weak] {
                                   if (auto self = weak.lock())
                                       self->poll();
                               },
                               {mode});
    if (id == 0)
        return false;
    std::lock_guard<std::mutex> g(mutex_);
    timer_ = id;
    loop_ = loop.weak_from_this();
    return true;
}

// The timer's identifier is taken out under the lock and cancelled outside it. A second call finds
// 0 and does nothing, and so does a call after the loop is gone.
void DynamicStore::unscheduleFromRunLoop() {
    TimerId id;
    std::shared_ptr<MainLoop> loop;
    {
        std::lock_guard<std::mutex> g(mutex_);
        id = timer_;
        timer_ = 0;
        loop = loop_.lock();
        loop_.reset();
    }
    if (id != 0 && loop)
        loop->cancelTimer(id);
}

bool DynamicStore::isScheduled() const {
    std::lock_guard<std::mutex> g(mutex_);
    return timer_ != 0;
}

void DynamicStore::poll() {
    std::vector<std::string> changed;
    try {
        // Read before the contents, so a change that falls between the two leaves an older
        // signature behind and is looked at again on the next tick.
        std::string sig = currentSignature();
        std::lock_guard<std::mutex> g(mutex_);
        if (timer_ == 0 || sig == signature_)
            return;
        Dictionary now = contents();
        for (const auto& [key, value] : now) {
            auto old = snapshot_.find(key);
            if ((old == snapshot_.end() || old->second != value) && watches(key))
                changed.push_back(key);
        }
        for (const auto& [key, value] : snapshot_)
            if (!now.contains(key) && watches(key))
                changed.push_back(key);
        // Both move only after the comparison is complete, so an exception before this leaves the
        // old pair for the next try. The snapshot holds unwatched keys too, so a key watched later
        // is compared with its latest value.
        signature_ = sig;
        snapshot_ = std::move(now);
    } catch (const std::exception&) {
        return; // a root that went away mid-poll: try again on the next tick
    }
    // The lock is gone here, so the callback may change the watch list or unschedule the store.
    if (!changed.empty())
        callback_(*this, changed);
}

void DynamicStore::setValue(const std::string& key, const Value& value) {
    WorldState::update(kNetworkDocument, [&](Value& doc) {
        Value raw = doc["StateKeys"];
        raw.set(key, value);
        doc.set("StateKeys", raw);
    });
}

// Removes only a value that setValue laid over the store; a computed value under the same key
// shows again afterwards.
void DynamicStore::removeValue(const std::string& key) {
    WorldState::update(kNetworkDocument, [&](Value& doc) {
        Value raw = doc["StateKeys"];
        raw.erase(key);
        doc.set("StateKeys", raw);
    });
}

// An empty entity gives the key of the service itself, without a trailing slash.
std::string DynamicStore::keyForServiceEntity(const std::string& domain, const std::string& serviceID,
                                              const std::string& entity) {
    std::string key = domain + "/Network/Service/" + serviceID;
    return entity.empty() ? key : key + "/" + entity;
}

std::string DynamicStore::keyForInterfaceEntity(const std::string& domain, const std::string& ifname,
                                                const std::string& entity) {
    std::string key = domain + "/Network/Interface/" + ifname;
    return entity.empty() ? key : key + "/" + entity;
}

std::string DynamicStore::keyForGlobalEntity(const std::string& domain, const std::string& entity) {
    return domain + "/Network/Global/" + entity;
}

} // namespace mac::sysconfig
