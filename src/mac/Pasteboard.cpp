/*
 * Holds one process-wide list of declared types with optional text for each, guarded by a mutex.
 * declareTypes must come first, as it empties the list and setString fills only types found there.
 */
#include "mac/Pasteboard.h"

namespace mac {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

long Pasteboard::declareTypes(const std::vector<std::string>& types, const std::string& owner) {
    std::lock_guard<std::mutex> hold(lock_);
    items_.clear();
    for (const std::string& type : types)
        items_.emplace_back(type, std::nullopt);
    owner_ = owner;
    // Only a declaration raises the count; setString leaves it alone.
    return ++changeCount_;
}

bool Pasteboard::setString(const std::string& text, const std::string& type) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [declared, data] : items_)
        if (declared == type) {
            data = text;
            return true;
        }
    return false;
}

// Gives nullopt both for a type that was not declared and for one declared but not yet filled.
std::optional<std::string> Pasteboard::stringForType(const std::string& type) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [declared, data] : items_)
        if (declared == type)
            return data;
    return std::nullopt;
}

std::string Pasteboard::owner() {
    std::lock_guard<std::mutex> hold(lock_);
    return owner_;
}

long Pasteboard::changeCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return changeCount_;
}

} // namespace mac
