#include "mac/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace mac {

struct NotificationCenter::Record {
    ObserverToken token = 0;
    std::string name;
    NotificationObserver callback;
    const void* owner = nullptr;
    std::atomic<bool> removed{false};
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: workers may still post while the process exits.
    static auto* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, NotificationObserver callback, const void* owner) {
    if (!callback)
        return 0;
    auto record = std::make_shared<Record>();
    record->name = std::move(name);
    record->callback = std::move(callback);
    record->owner = owner;
    std::lock_guard<std::mutex> g(mutex_);
    record->token = nextToken_++;
    observers_.push_back(record);
    byName_[record->name].push_back(record);
    return record->token;
}

void NotificationCenter::forget(const std::shared_ptr<Record>& record) {
    record->removed = true;
    const auto named = byName_.find(record->name);
    if (named == byName_.end())
        return;
    std::erase(named->second, record);
    if (named->second.empty())
        byName_.erase(named);
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::shared_ptr<Record> removed; // its callback dies outside the lock
    std::lock_guard<std::mutex> g(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(), [&](const auto& r) { return r->token == token; });
    if (it == observers_.end())
        return;
    removed = std::move(*it);
    observers_.erase(it);
    forget(removed);
}

void NotificationCenter::removeObservers(const void* owner) {
    std::vector<std::shared_ptr<Record>> removed;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = observers_.begin(); it != observers_.end();) {
        if ((*it)->owner == owner) {
            forget(*it);
            removed.push_back(std::move(*it));
            it = observers_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> g(mutex_);
    return observers_.size();
}

void NotificationCenter::post(const Notification& notification) {
    Records targets;
    {
        std::lock_guard<std::mutex> g(mutex_);
        const auto named = byName_.find(notification.name);
        const auto everything = notification.name.empty() ? byName_.end() : byName_.find(std::string());
        const Records none;
        const Records& own = named == byName_.end() ? none : named->second;
        const Records& all = everything == byName_.end() ? none : everything->second;
        // Both lists are in the order of adding: merged, they keep it.
        targets.reserve(own.size() + all.size());
        std::merge(own.begin(), own.end(), all.begin(), all.end(), std::back_inserter(targets),
                   [](const auto& a, const auto& b) { return a->token < b->token; });
    }
    for (const auto& r : targets)
        if (!r->removed)
            r->callback(notification);
}

void NotificationCenter::post(std::string name, std::any object, NotificationUserInfo userInfo) {
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

bool NotificationCenter::postOnMain(std::string name, std::any object, NotificationUserInfo userInfo,
                                    bool waitUntilDone) {
    auto notification =
        std::make_shared<Notification>(Notification{std::move(name), std::move(object), std::move(userInfo)});
    return MainLoop::performOnMain([this, notification] { post(*notification); }, waitUntilDone);
}

} // namespace mac
