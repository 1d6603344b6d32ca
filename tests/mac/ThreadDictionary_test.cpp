/*
 * Checks a key-value store that belongs to a thread: current() gives the calling thread its own
 * dictionary, and typed getters return a default when the stored value does not fit. Writing an
 * empty value is the same as removing the key. Dictionaries are handed out as shared pointers, so
 * another thread can hold one, write into it and keep it after its owner has ended. The last test
 * relies on this to answer a question that a worker is polling for.
 */
#include "mac/ThreadDictionary.h"

#include "mac/Clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace mac {
namespace {

TEST(ThreadDictionaryTest, EachThreadHasItsOwn) {
    auto mine = ThreadDictionary::current();
    EXPECT_EQ(mine, ThreadDictionary::current());
    std::shared_ptr<ThreadDictionary> theirs;
    // The join makes it safe to read theirs here, and the pointer stays valid although its thread
    // is over.
    std::thread([&] { theirs = ThreadDictionary::current(); }).join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
}

TEST(ThreadDictionaryTest, TypedGettersReadLeniently) {
    // Integers of any listed width read as numbers, and as true unless zero. Strings are not
    // parsed and 1.5 is not rounded, so those cases give false and the default of -1.
    struct Case {
        const char* name;
        std::any value;
        bool asBool;
        std::int64_t asInt;
        std::string asString;
    } cases[] = {
        {"bool", true, true, 1, "fallback"},
        {"char bool", static_cast<char>(1), true, 1, "fallback"},
        {"int", 2042, true, 2042, "fallback"},
        {"zero", 0L, false, 0, "fallback"},
        {"unsigned short", static_cast<unsigned short>(95), true, 95, "fallback"},
        {"string", std::string("Rurarud"), false, -1, "Rurarud"},
        {"C string", static_cast<const char*>("tukel"), false, -1, "tukel"},
        {"double", 1.5, false, -1, "fallback"},
    };
    ThreadDictionary dictionary;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dictionary.set("key", c.value);
        EXPECT_EQ(dictionary.getBool("key"), c.asBool);
        EXPECT_EQ(dictionary.getInt("key", -1), c.asInt);
        EXPECT_EQ(dictionary.getString("key", "fallback"), c.asString);
    }
    EXPECT_FALSE(dictionary.getBool("missing"));
    EXPECT_TRUE(dictionary.getBool("missing", true));
    // The key still holds 1.5 from the last case, so the double has to stay last in the table.
    // getAs wants the exact type: asking for int gives nothing rather than 1.
    EXPECT_EQ(dictionary.getAs<double>("key"), 1.5);
    EXPECT_EQ(dictionary.getAs<int>("key"), std::nullopt);
}

TEST(ThreadDictionaryTest, WritingNoValueRemovesTheKey) {
    ThreadDictionary dictionary;
    dictionary.setBool("BACK", true);
    dictionary.setString("PPPoEUsername", "user");
    dictionary.setInt("CurrentLCID", 1033);
    // Keys come back sorted, not in the order they were set.
    EXPECT_EQ(dictionary.keys(), (std::vector<std::string>{"BACK", "CurrentLCID", "PPPoEUsername"}));

    dictionary.set("BACK", std::any());
    dictionary.remove("PPPoEUsername");
    dictionary.remove("never there");
    EXPECT_FALSE(dictionary.contains("BACK"));
    EXPECT_FALSE(dictionary.get("PPPoEUsername").has_value());
    EXPECT_EQ(dictionary.size(), 1u);
    dictionary.clear();
    EXPECT_EQ(dictionary.size(), 0u);
}

// The blocking-question protocol: the worker sets WaitForUserInput and polls in 0.1 s steps; a page
// on another thread writes the answer into the worker's dictionary and clears the flag.
TEST(ThreadDictionaryTest, WorkerDictionaryIsWrittenByAnotherThread) {
    ScopedClockMode virtualTime(ClockMode::Virtual);
    std::promise<std::shared_ptr<ThreadDictionary>> published;
    std::string answer;
    std::thread worker([&] {
        auto own = ThreadDictionary::current();
        own->setBool("WaitForUserInput", true);
        // Published after the flag is set. The other way round, the answer could clear the flag
        // first and the worker would then set it and wait forever.
        published.set_value(own);
        while (own->getBool("WaitForUserInput") && !own->getBool("CANCEL"))
            Clock::sleepMs(100);
        answer = own->getString("WorkingAdminPassword");
    });
    auto workerDictionary = published.get_future().get();
    // The answer goes in before the flag is cleared, because the worker reads it as soon as it
    // sees the flag down.
    workerDictionary->setString("WorkingAdminPassword", "tukel");
    workerDictionary->setBool("WaitForUserInput", false);
    worker.join();

    EXPECT_EQ(answer, "tukel");
    // The dictionary outlives its thread for whoever still holds it.
    EXPECT_EQ(workerDictionary->getString("WorkingAdminPassword"), "tukel");
}

} // namespace
} // namespace mac
