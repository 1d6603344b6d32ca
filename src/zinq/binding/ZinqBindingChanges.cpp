/*
 * Keeps one process-wide change count and, for each name, the count at its last change. Noting a
 * change raises the shared count under the lock and stamps the new number on the name, or on a
 * single mark that stands for every name. Readers hold counter addresses and compare them with a
 * count they took earlier, without the lock.
 */
#include "zinq/binding/ZinqBindingChanges.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ZinqBindingChanges {

namespace {

struct Log {
    std::mutex lock;
    Counter generation{0};
    Counter allChangedAt{0};
    // Each name's count at its last change. Never erased: readers keep the counters' addresses.
    std::unordered_map<std::string, std::unique_ptr<Counter>> changedAt;

    // The caller must hold the lock, since this may insert into the map.
    Counter& counterLocked(const std::string& name) {
        std::unique_ptr<Counter>& counter = changedAt[name];
        if (!counter)
            counter = std::make_unique<Counter>(0);
        return *counter;
    }
};

Log& log() {
    // Never destroyed: tables and elements may still note changes while the process ends.
    static Log* shared = new Log;
    return *shared;
}

} // namespace

std::uint64_t generation() {
    return log().generation.load();
}

void noteChanged(const std::string& name) {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    changes.counterLocked(name).store(++changes.generation);
}

void noteAllChanged() {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    changes.allChangedAt.store(++changes.generation);
}

const Counter* counterFor(const std::string& name) {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    return &changes.counterLocked(name);
}

// With the count at 5, noting a change stamps 6: a reader who checked at 5 sees it, one who
// checked at 6 does not.
bool changedSince(const std::vector<const Counter*>& names, std::uint64_t since) {
    if (log().allChangedAt.load() > since)
        return true;
    for (const Counter* name : names) {
        if (name->load() > since)
            return true;
    }
    return false;
}

} // namespace ZinqBindingChanges
