/*
 * Keeps type-erased values under string keys behind one mutex, in a dictionary that belongs to one
 * thread but can be shared by pointer with others. The methods that replace or drop values move
 * them out of the map first, so their destructors run after the mutex is released. The typed
 * getters convert the copy that get returns, so no conversion happens under the lock.
 */
#include "mac/ThreadDictionary.h"

#include <utility>

namespace mac {

namespace {

template <class T> bool readInteger(const std::any& value, std::optional<std::int64_t>& out) {
    const T* p = std::any_cast<T>(&value);
    if (p)
        out = static_cast<std::int64_t>(*p);
    return p != nullptr;
}

// The fold over || stops at the first type that matches, so at most one cast writes the result;
// with no match it stays empty.
template <class... Ts> std::optional<std::int64_t> integerOf(const std::any& value) {
    std::optional<std::int64_t> result;
    (readInteger<Ts>(value, result) || ...);
    return result;
}

// Booleans and the integer types a caller may reasonably have stored ("char" booleans included).
std::optional<std::int64_t> asInteger(const std::any& value) {
    // any_cast matches the exact type only, so long and long long both have to be listed even
    // where they have the same size.
    return integerOf<bool, char, signed char, unsigned char, short, unsigned short, int, unsigned, long, unsigned long,
                     long long, unsigned long long>(value);
}

} // namespace

std::shared_ptr<ThreadDictionary> ThreadDictionary::current() {
    thread_local std::shared_ptr<ThreadDictionary> dictionary = std::make_shared<ThreadDictionary>();
    return dictionary;
}

void ThreadDictionary::set(const std::string& key, std::any value) {
    if (!value.has_value()) {
        remove(key);
        return;
    }
    // A C string would dangle once its owner is gone; keep the text.
    if (const char* const* text = std::any_cast<const char*>(&value))
        value = std::string(*text ? *text : "");
    else if (char* const* mutableText = std::any_cast<char*>(&value))
        value = std::string(*mutableText ? *mutableText : "");
    // Declared before the guard because locals are destroyed in reverse order. A value whose
    // destructor calls back into this dictionary would otherwise lock the non-recursive mutex
    // twice.
    std::any old;
    std::lock_guard<std::mutex> g(mutex_);
    old = std::exchange(values_[key], std::move(value)); // the old value dies outside the lock
}

void ThreadDictionary::remove(const std::string& key) {
    std::any old;
    std::lock_guard<std::mutex> g(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    old = std::move(it->second);
    values_.erase(it);
}

void ThreadDictionary::clear() {
    // The swap empties the map in one step; as in set, the order of these two locals puts the
    // destruction after the unlock.
    std::map<std::string, std::any> old;
    std::lock_guard<std::mutex> g(mutex_);
    old.swap(values_);
}

std::any ThreadDictionary::get(const std::string& key) const {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = values_.find(key);
    // The copy is made before the guard is released, so a later set cannot change what the caller
    // holds.
    return it == values_.end() ? std::any() : it->second;
}

bool ThreadDictionary::contains(const std::string& key) const {
    std::lock_guard<std::mutex> g(mutex_);
    return values_.count(key) != 0;
}

bool ThreadDictionary::getBool(const std::string& key, bool fallback) const {
    // A missing key gives an empty any, which matches no integer type, so it takes the same path
    // to the fallback as a value of another type.
    auto value = asInteger(get(key));
    return value ? *value != 0 : fallback;
}

std::int64_t ThreadDictionary::getInt(const std::string& key, std::int64_t fallback) const {
    return asInteger(get(key)).value_or(fallback);
}

std::string ThreadDictionary::getString(const std::string& key, const std::string& fallback) const {
    std::any value = get(key);
    if (const auto* text = std::any_cast<std::string>(&value))
        return *text;
    return fallback;
}

std::vector<std::string> ThreadDictionary::keys() const {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<std::string> result;
    result.reserve(values_.size());
    // Keys come out in ascending order, as the map sorts them.
    for (const auto& [key, value] : values_)
        result.push_back(key);
    return result;
}

std::size_t ThreadDictionary::size() const {
    std::lock_guard<std::mutex> g(mutex_);
    return values_.size();
}

} // namespace mac
