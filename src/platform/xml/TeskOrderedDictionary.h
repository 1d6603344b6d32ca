#pragma once
// A read-only dictionary that keeps an explicit key order: lookups go to the wrapped dictionary, while
// the key and value lists and the key enumeration follow the order once one is set.

#include "mac/Value.h"

#include <optional>
#include <string>
#include <vector>

class TeskOrderedDictionary {
public:
    // initWithDictionary: keeps the dictionary (a value that is not a dictionary counts as empty); no order.
    explicit TeskOrderedDictionary(mac::Value dictionary);

    const std::optional<std::vector<std::string>>& keyOrder() const { return keyOrder_; }
    // Refuses an absent order or one whose count differs from the dictionary's; only the count is checked.
    bool setKeyOrder(const std::optional<std::vector<std::string>>& order);

    // With an order: the values key by key in that order (a key the dictionary lacks gives a null value);
    // without: the wrapped dictionary's values in its own order.
    mac::Array allValues() const;
    // With an order: the order; without: the wrapped dictionary's keys in its own order.
    std::vector<std::string> allKeys() const;
    // With an order: the order; without: the keys sorted ascending.
    std::vector<std::string> keyEnumerator() const;

    const mac::Value& objectForKey(const std::string& key) const { return realDictionary_[key]; }
    size_t count() const { return realDictionary_.dictionaryValue().size(); }

    // Everything else is answered by the wrapped dictionary.
    const mac::Value& dictionary() const { return realDictionary_; }

private:
    mac::Value realDictionary_;
    std::optional<std::vector<std::string>> keyOrder_;
};
