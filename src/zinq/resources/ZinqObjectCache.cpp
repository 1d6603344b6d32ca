#include "zinq/resources/ZinqObjectCache.h"

std::shared_ptr<ZinqObjectCache> ZinqObjectCache::objectCache() {
    return std::make_shared<ZinqObjectCache>();
}

void ZinqObjectCache::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled)
        m_cache.clear();
}

std::any ZinqObjectCache::objectForKey(const std::string& key) const {
    if (!m_enabled)
        return {};
    const auto found = m_cache.find(key);
    return found == m_cache.end() ? std::any() : found->second;
}

void ZinqObjectCache::setObject(std::any object, const std::string& key) {
    if (!m_enabled)
        return;
    if (!object.has_value()) {
        m_cache.erase(key);
        return;
    }
    m_cache.insert_or_assign(key, std::move(object));
}
