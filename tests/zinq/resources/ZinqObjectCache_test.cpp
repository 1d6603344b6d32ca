/*
 * Stores values in the object cache and reads them back with the cache off and on, typed and
 * untyped.
 */
#include "zinq/resources/ZinqObjectCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZinqObjectCache, ADisabledCacheAnswersNothingEvenRightAfterAStore) {
    auto cache = ZinqObjectCache::objectCache();
    EXPECT_FALSE(cache->enabled());
    cache->setObject(std::string("size"), "CachedSize");
    EXPECT_FALSE(cache->objectForKey("CachedSize").has_value());
    EXPECT_EQ(cache->objectForKeyAs<std::string>("CachedSize"), nullptr);
}

TEST(ZinqObjectCache, KeepsObjectsOnlyWhileEnabled) {
    auto cache = ZinqObjectCache::objectCache();
    cache->setEnabled(true);
    cache->setObject(42, "Answer");
    ASSERT_NE(cache->objectForKeyAs<int>("Answer"), nullptr);
    EXPECT_EQ(*cache->objectForKeyAs<int>("Answer"), 42);
    // The key is present, but a typed read for another type than the stored int gives null instead
    // of a converted value.
    EXPECT_EQ(cache->objectForKeyAs<std::string>("Answer"), nullptr);

    cache->setEnabled(false);
    cache->setEnabled(true);
    EXPECT_FALSE(cache->objectForKey("Answer").has_value()) << "switching off forgets";
}

} // namespace
