/*
 * Keeps type-erased objects by key while switched on; while off, reads answer an empty object and
 * writes are dropped.
 */
#include "zinq/resources/ZinqObjectCache.h"

std::shared_ptr<ZinqObjectCache> ZinqObjectCache::objectCache() {
    return std::make_shared<ZinqObjectCache>();
}

void ZinqObjectCache::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled)
        cache_.clear();
}

std::any ZinqObjectCache::objectForKey(const std::string& key) const {
    if (!enabled_)
        return {};
    const auto found = cache_.find(key);
    return found == cache_.end() ? std::any() : found->second;
}

void ZinqObjectCache::setObject(std::any object, const std::string& key) {
    if (!enabled_)
        return;
    // Storing an empty object removes the key, so an entry in the map holds a value.
    if (!object.has_value()) {
        cache_.erase(key);
        return;
    }
    cache_.insert_or_assign(key, std::move(object));
}
