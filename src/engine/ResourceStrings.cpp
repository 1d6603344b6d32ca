/*
 * Keeps one process-wide string lookup behind a mutex; a reader copies the shared pointer, so
 * replacing the lookup during a call leaves that call's function alive.
 */
#include "engine/ResourceStrings.h"

#include <memory>
#include <mutex>

namespace {

struct LookupSlot {
    std::mutex lock;
    std::shared_ptr<const ResourceStringLookup> lookup;
};

LookupSlot& slot() {
    static LookupSlot instance;
    return instance;
}

} // namespace

void SetResourceStringLookup(ResourceStringLookup lookup) {
    // An empty function is stored as a null pointer, the one case the reader tests before calling.
    auto next = lookup ? std::make_shared<const ResourceStringLookup>(std::move(lookup)) : nullptr;
    std::lock_guard<std::mutex> guard(slot().lock);
    slot().lookup = std::move(next);
}

std::optional<std::string> LocalizedResourceString(int stringId) {
    std::shared_ptr<const ResourceStringLookup> lookup;
    {
        std::lock_guard<std::mutex> guard(slot().lock);
        lookup = slot().lookup;
    }
    // Called outside the lock: a lookup may itself take locks of the application's loader.
    if (!lookup)
        return std::nullopt;
    return (*lookup)(stringId);
}
