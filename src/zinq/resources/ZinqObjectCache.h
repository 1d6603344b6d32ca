#pragma once
// A small cache that only works while switched on. Elements switch theirs on for one full layout, so cached
// layout objects never outlive it: switching off forgets everything.

#include <any>
#include <map>
#include <memory>
#include <string>

class ZinqObjectCache {
public:
    static std::shared_ptr<ZinqObjectCache> objectCache();

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The stored object, or an empty one while the cache is off or has none for the key.
    std::any objectForKey(const std::string& key) const;
    // The stored object as T, or null (off, absent, or of another type).
    template <typename T> const T* objectForKeyAs(const std::string& key) const {
        if (!enabled_)
            return nullptr;
        const auto found = cache_.find(key);
        return found == cache_.end() ? nullptr : std::any_cast<T>(&found->second);
    }
    // Dropped while the cache is off.
    void setObject(std::any object, const std::string& key);

private:
    std::map<std::string, std::any> cache_;
    bool enabled_ = false;
};
