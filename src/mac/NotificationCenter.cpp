/*
 * Keeps each observer in a map by token and also in one of two indexes, by name for observers of
 * every sender or by sender for the others. Adding and removing change the map and the index
 * together under one mutex. A post collects the matching records under that mutex, then calls them
 * after releasing it, so a callback can add, remove or post again without deadlock. postOnMain
 * ends in the same post, run by the main loop.
 */
#include "mac/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace mac {

// Shared by the map, one index and the snapshots of running posts, so a record removed during a
// delivery stays alive until that delivery lets go of it.
struct NotificationCenter::Record {
    ObserverToken token = 0;
    std::string name;
    const void* sender = nullptr;
    NotificationObserver callback;
    const void* owner = nullptr;
    // Atomic because post reads it without the mutex while forget may be setting it on another
    // thread.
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
    return add(std::move(name), nullptr, std::move(callback), owner);
}

ObserverToken NotificationCenter::addObserverOfSender(std::string name, const void* sender,
                                                      NotificationObserver callback, const void* owner) {
    // No sender would be every sender: that is addObserver.
    if (!sender)
        return 0;
    return add(std::move(name), sender, std::move(callback), owner);
}

ObserverToken NotificationCenter::add(std::string name, const void* sender, NotificationObserver callback,
                                      const void* owner) {
    if (!callback)
        return 0;
    auto record = std::make_shared<Record>();
    record->name = std::move(name);
    record->sender = sender;
    record->callback = std::move(callback);
    record->owner = owner;
    std::lock_guard<std::mutex> g(mutex_);
    // The token is drawn under the same lock as the appends below, so every index list is sorted
    // by token. The merges in post depend on that.
    record->token = nextToken_++;
    observers_.emplace(record->token, record);
    if (sender)
        bySender_[sender].push_back(record);
    else
        byName_[record->name].push_back(record);
    return record->token;
}

// The caller holds mutex_ and erases the entry in observers_ itself. The index is picked by the
// same test on sender as in add, so the record is looked for where it was put.
void NotificationCenter::forget(const std::shared_ptr<Record>& record) {
    record->removed = true;
    auto drop = [&record](auto& index, const auto& key) {
        const auto found = index.find(key);
        if (found == index.end())
            return;
        // A list left empty goes too, or the index would keep a key for each name or sender ever
        // observed.
        std::erase(found->second, record);
        if (found->second.empty())
            index.erase(found);
    };
    if (record->sender)
        drop(bySender_, record->sender);
    else
        drop(byName_, record->name);
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::shared_ptr<Record> removed; // its callback dies outside the lock
    std::lock_guard<std::mutex> g(mutex_);
    const auto it = observers_.find(token);
    if (it == observers_.end())
        return;
    removed = std::move(it->second);
    observers_.erase(it);
    forget(removed);
}

void NotificationCenter::removeObservers(const void* owner) {
    // Declared before the guard, so it is destroyed after the unlock: what a callback captured may
    // call this centre from its destructor, and the mutex is not recursive.
    std::vector<std::shared_ptr<Record>> removed;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = observers_.begin(); it != observers_.end();) {
        if (it->second->owner == owner) {
            // Must come before the move below, which empties the pointer that forget reads.
            forget(it->second);
            removed.push_back(std::move(it->second));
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
        const Records none;
        auto listed = [&none](const auto& index, const auto& key) -> const Records& {
            const auto found = index.find(key);
            return found == index.end() ? none : found->second;
        };
        const Records& own = listed(byName_, notification.name);
        // For an empty name, own is already the list under the empty name; taking it again would
        // call those observers twice.
        const Records& all = notification.name.empty() ? none : listed(byName_, std::string());
        // Each list is in the order of adding: merged, they keep it.
        const auto byToken = [](const auto& a, const auto& b) { return a->token < b->token; };
        Records everySender;
        everySender.reserve(own.size() + all.size());
        std::merge(own.begin(), own.end(), all.begin(), all.end(), std::back_inserter(everySender), byToken);
        Records ofSender;
        if (notification.sender) {
            for (const auto& r : listed(bySender_, notification.sender))
                if (r->name == notification.name || r->name.empty())
                    ofSender.push_back(r);
        }
        if (ofSender.empty()) {
            targets = std::move(everySender);
        } else {
            targets.reserve(everySender.size() + ofSender.size());
            // With tokens 1 and 4 under the name, 2 under the empty name and 3 for the sender,
            // everySender is 1, 2, 4 and targets becomes 1, 2, 3, 4.
            std::merge(everySender.begin(), everySender.end(), ofSender.begin(), ofSender.end(),
                       std::back_inserter(targets), byToken);
        }
    }
    // The flag is read just before each call, so an observer removed by an earlier callback of
    // this loop is skipped although the snapshot holds it.
    for (const auto& r : targets)
        if (!r->removed)
            r->callback(notification);
}

void NotificationCenter::post(std::string name, std::any object, NotificationUserInfo userInfo) {
    // The sender stays null here, so observers of one sender are not reached; postOnMain builds
    // its notification the same way.
    post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

bool NotificationCenter::postOnMain(std::string name, std::any object, NotificationUserInfo userInfo,
                                    bool waitUntilDone) {
    auto notification =
        std::make_shared<Notification>(Notification{std::move(name), std::move(object), std::move(userInfo)});
    return MainLoop::performOnMain([this, notification] { post(*notification); }, waitUntilDone);
}

} // namespace mac
