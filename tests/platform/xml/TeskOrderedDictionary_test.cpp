// The ordered dictionary.

#include "platform/xml/TeskOrderedDictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Without an order the keys come out sorted, not as they were given. Once an order is set, keys,
// enumeration and values all follow it.
TEST(TeskOrderedDictionary, OrderGovernsKeysValuesAndEnumeration) {
    TeskOrderedDictionary dictionary(mac::Value::dictionary({{"beta", 2}, {"alpha", 1}, {"gamma", 3}}));
    EXPECT_FALSE(dictionary.keyOrder().has_value());
    EXPECT_EQ(dictionary.count(), 3u);
    EXPECT_EQ(dictionary.keyEnumerator(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(dictionary.objectForKey("gamma"), mac::Value(3));
    // An unknown key gives a null value, not an error.
    EXPECT_TRUE(dictionary.objectForKey("delta").isNull());

    // An order must name as many keys as there are entries: two for three is refused, as is no
    // order at all, and a refusal changes nothing.
    EXPECT_FALSE(dictionary.setKeyOrder(std::vector<std::string>{"gamma", "alpha"}));
    EXPECT_FALSE(dictionary.setKeyOrder(std::nullopt));
    EXPECT_FALSE(dictionary.keyOrder().has_value());

    ASSERT_TRUE(dictionary.setKeyOrder(std::vector<std::string>{"gamma", "alpha", "beta"}));
    const std::vector<std::string> order{"gamma", "alpha", "beta"};
    EXPECT_EQ(dictionary.allKeys(), order);
    EXPECT_EQ(dictionary.keyEnumerator(), order);
    EXPECT_EQ(dictionary.allValues(), (mac::Array{3, 1, 2}));

    EXPECT_FALSE(dictionary.setKeyOrder(std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(dictionary.allKeys(), order); // the old order stays
}

// Two names for two entries are accepted although "zzz" is not among them. Its place holds null,
// and the value of "a" does not appear.
TEST(TeskOrderedDictionary, OrderNamingAMissingKeyGivesANullValue) {
    TeskOrderedDictionary dictionary(mac::Value::dictionary({{"a", 1}, {"b", 2}}));
    ASSERT_TRUE(dictionary.setKeyOrder(std::vector<std::string>{"b", "zzz"}));
    mac::Array values = dictionary.allValues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], mac::Value(2));
    EXPECT_TRUE(values[1].isNull());
}

} // namespace
