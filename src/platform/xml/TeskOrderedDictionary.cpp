/*
 * Wraps a dictionary and can impose a key order on it: once setKeyOrder has accepted a list, keys
 * and values follow it, and until then they come in the dictionary's own order, which
 * keyEnumerator sorts.
 */
#include "platform/xml/TeskOrderedDictionary.h"

#include <algorithm>

// A value of another kind is replaced by an empty dictionary, so the other methods can rely on
// having one.
TeskOrderedDictionary::TeskOrderedDictionary(mac::Value dictionary)
    : realDictionary_(dictionary.isDictionary() ? std::move(dictionary) : mac::Value(mac::Dictionary{})) {}

bool TeskOrderedDictionary::setKeyOrder(const std::optional<std::vector<std::string>>& order) {
    // A refused order leaves the earlier one in place.
    if (!order || order->size() != count())
        return false;
    keyOrder_ = order;
    return true;
}

mac::Array TeskOrderedDictionary::allValues() const {
    mac::Array values;
    if (keyOrder_) {
        for (const auto& key : *keyOrder_)
            values.push_back(realDictionary_[key]);
        return values;
    }
    for (const auto& [key, value] : realDictionary_.dictionaryValue())
        values.push_back(value);
    return values;
}

std::vector<std::string> TeskOrderedDictionary::allKeys() const {
    if (keyOrder_)
        return *keyOrder_;
    std::vector<std::string> keys;
    for (const auto& entry : realDictionary_.dictionaryValue())
        keys.push_back(entry.first);
    return keys;
}

std::vector<std::string> TeskOrderedDictionary::keyEnumerator() const {
    if (keyOrder_)
        return *keyOrder_;
    std::vector<std::string> keys = allKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
}
