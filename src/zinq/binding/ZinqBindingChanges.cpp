#include "zinq/binding/ZinqBindingChanges.h"

#include <mutex>
#include <unordered_map>

namespace ZinqBindingChanges {

namespace {

struct Log {
    std::mutex lock;
    std::uint64_t generation = 0;
    // The count at each name's last change, and at the last change of every name.
    std::unordered_map<std::string, std::uint64_t> changedAt;
    std::uint64_t allChangedAt = 0;
};

Log& log() {
    // Never destroyed: tables and elements may still note changes while the process ends.
    static Log* shared = new Log;
    return *shared;
}

} // namespace

std::uint64_t generation() {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    return changes.generation;
}

void noteChanged(const std::string& name) {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    const std::uint64_t now = ++changes.generation;
    if (const auto found = changes.changedAt.find(name); found != changes.changedAt.end())
        found->second = now;
    else
        changes.changedAt.emplace(name, now);
}

void noteAllChanged() {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    changes.allChangedAt = ++changes.generation;
}

bool changedSince(const std::vector<std::string>& names, std::uint64_t since) {
    Log& changes = log();
    const std::lock_guard<std::mutex> hold(changes.lock);
    if (changes.allChangedAt > since)
        return true;
    for (const std::string& name : names) {
        if (const auto found = changes.changedAt.find(name); found != changes.changedAt.end() && found->second > since)
            return true;
    }
    return false;
}

} // namespace ZinqBindingChanges
