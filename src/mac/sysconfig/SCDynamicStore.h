#pragma once
// The SystemConfiguration dynamic store (SCDynamicStore). Its "Setup:" keys mirror the committed
// preferences and its "State:" keys the live network of the world state (see NetworkWorld.h); every
// read computes them afresh, so a change another process made is read at once.
//
// Change notifications: a session with a callback and notification keys (plain keys and regular-
// expression patterns matched against the whole key, as the platform does) that is scheduled on a
// run loop polls, from a repeating timer of that loop (and so through the clock seam), the
// generations of the world-state documents and the preferences file. When one moved, it computes
// the store again and calls back on that loop with the watched keys whose values changed, appeared
// or went away.

#include "mac/MainLoop.h"
#include "mac/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mac::sysconfig {

class DynamicStore : public std::enable_shared_from_this<DynamicStore> {
public:
    using Callback = std::function<void(DynamicStore& store, const std::vector<std::string>& changedKeys)>;
    static constexpr std::uint64_t kPollIntervalMs = 250;

    // SCDynamicStoreCreate. Null only when there is no usable platform root.
    static std::shared_ptr<DynamicStore> create(const std::string& name, Callback callback = {});
    ~DynamicStore();
    DynamicStore(const DynamicStore&) = delete;
    DynamicStore& operator=(const DynamicStore&) = delete;

    const std::string& name() const { return name_; }

    // Null when the key has no value.
    Value copyValue(const std::string& key) const;
    // The values of the given keys and of every key matching one of the patterns.
    Dictionary copyMultiple(const std::vector<std::string>& keys, const std::vector<std::string>& patterns) const;
    std::vector<std::string> copyKeyList(const std::string& pattern) const;
    // Everything in the store.
    static Dictionary contents();

    // False (nothing changed) when a pattern is not a valid regular expression.
    bool setNotificationKeys(const std::vector<std::string>& keys, const std::vector<std::string>& patterns);
    // SCDynamicStoreCreateRunLoopSource + CFRunLoopAddSource; false without a callback, or when
    // already scheduled, or when the loop has shut down.
    bool scheduleWithRunLoop(MainLoop& loop, const std::string& mode = kDefaultRunLoopMode);
    void unscheduleFromRunLoop();
    bool isScheduled() const;

    // For the stand-ins and tests: raw "State:" values laid over the computed ones.
    static void setValue(const std::string& key, const Value& value);
    static void removeValue(const std::string& key);

    // SCDynamicStoreKeyCreateNetworkServiceEntity and friends ("State:" or "Setup:" as domain).
    static std::string keyForServiceEntity(const std::string& domain, const std::string& serviceID,
                                           const std::string& entity);
    static std::string keyForInterfaceEntity(const std::string& domain, const std::string& ifname,
                                             const std::string& entity);
    static std::string keyForGlobalEntity(const std::string& domain, const std::string& entity);

    // The world-state documents whose changes a scheduled session notices ("Network" always).
    static std::vector<std::string> watchedDocuments();

private:
    DynamicStore(std::string name, Callback callback) : name_(std::move(name)), callback_(std::move(callback)) {}
    bool watches(const std::string& key) const;
    void poll();

    std::string name_;
    Callback callback_;
    mutable std::mutex mutex_;
    std::vector<std::string> keys_;
    // Compiled notification patterns; kept out of this header so its users need not parse <regex>.
    struct Patterns;
    std::shared_ptr<const Patterns> patterns_;
    std::weak_ptr<MainLoop> loop_;
    TimerId timer_ = 0;
    std::string signature_;
    Dictionary snapshot_;
};

} // namespace mac::sysconfig
