// The worker's thread dictionary on its own: nothing before the thread's start or after its end, one dictionary
// per start, and the flag tests the chain and the questions make.

#include "setup/worker/WorkerThreadDictionary.h"

#include "setup/worker/WorkerKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes one dictionary through four phases: before open(), open, after close() and opened again. A
// write outside the open span is dropped without any error, so only the reads that follow can show
// that it had no effect.
TEST(WorkerThreadDictionary, ReadsGiveNothingAndWritesAreDroppedOutsideTheThreadsLife) {
    WorkerThreadDictionary dictionary;
    dictionary.setBool(true, WorkerKey::kCancel);
    dictionary.setObject(std::string("Home"), WorkerKey::kOriginalSSID);
    EXPECT_FALSE(dictionary.exists());
    EXPECT_EQ(dictionary.current(), nullptr);
    EXPECT_FALSE(dictionary.flag(WorkerKey::kCancel));
    EXPECT_FALSE(dictionary.object(WorkerKey::kOriginalSSID).has_value());
    EXPECT_EQ(dictionary.string(WorkerKey::kOriginalSSID), "");
    EXPECT_EQ(dictionary.valueAs<std::string>(WorkerKey::kOriginalSSID), std::nullopt);

    // ASSERT rather than EXPECT, because current() is null without an open dictionary and is
    // dereferenced further down.
    ASSERT_TRUE(dictionary.open());
    EXPECT_FALSE(dictionary.open()) << "one dictionary while the thread lives";
    EXPECT_FALSE(dictionary.flag(WorkerKey::kCancel)) << "nothing written before the start";
    dictionary.setBool(true, WorkerKey::kCancel);
    dictionary.setObject(std::string("Home"), WorkerKey::kOriginalSSID);
    dictionary.setObject(std::int64_t(1033), WorkerKey::kCurrentLCID);
    EXPECT_TRUE(dictionary.flag(WorkerKey::kCancel));
    EXPECT_EQ(dictionary.string(WorkerKey::kOriginalSSID), "Home");
    EXPECT_EQ(dictionary.valueAs<std::string>(WorkerKey::kOriginalSSID), "Home");
    // The value was stored as std::int64_t, so asking for int gives nothing although 1033 would
    // fit: no conversion between number types.
    EXPECT_EQ(dictionary.valueAs<int>(WorkerKey::kCurrentLCID), std::nullopt) << "only the type it holds";
    EXPECT_EQ(dictionary.valueAs<std::int64_t>(WorkerKey::kCurrentLCID), 1033);
    dictionary.setObject({}, WorkerKey::kOriginalSSID);
    // contains() is asked because string() gives "" for a missing key too and could not tell a
    // removed key from a stored empty text.
    EXPECT_FALSE(dictionary.current()->contains(WorkerKey::kOriginalSSID)) << "an empty value removes the key";

    // A page that still holds the dictionary keeps it, but the worker no longer reads or writes it.
    const std::shared_ptr<mac::ThreadDictionary> held = dictionary.current();
    dictionary.close();
    EXPECT_FALSE(dictionary.exists());
    EXPECT_FALSE(dictionary.flag(WorkerKey::kCancel));
    // kTerm was not set before close(), so finding it in the held dictionary could only come from
    // this write; kCancel is already true there and would prove nothing.
    dictionary.setBool(true, WorkerKey::kTerm);
    EXPECT_FALSE(held->contains(WorkerKey::kTerm));

    ASSERT_TRUE(dictionary.open());
    EXPECT_FALSE(dictionary.flag(WorkerKey::kCancel)) << "a new start begins empty";
}

TEST(WorkerThreadDictionary, FlagsClearAndCancelOrBackReadTheStopFlags) {
    struct Case {
        std::vector<const char*> set;
        bool flagsClear;
        bool cancelOrBack;
    };
    // The two tests are not opposites: kTerm alone makes flagsClear() false yet leaves
    // cancelOrBack() false, and the waiting and pausing flags affect neither.
    const Case cases[] = {
        {{}, true, false},
        {{WorkerKey::kTerm}, false, false},
        {{WorkerKey::kCancel}, false, true},
        {{WorkerKey::kBack}, false, true},
        {{WorkerKey::kCancel, WorkerKey::kBack}, false, true},
        {{WorkerKey::kWaitForUserInput, WorkerKey::kPauseThread}, true, false},
    };
    for (const Case& c : cases) {
        WorkerThreadDictionary dictionary;
        ASSERT_TRUE(dictionary.open());
        std::string label;
        for (const char* key : c.set) {
            dictionary.setBool(true, key);
            label += std::string(key) + " ";
        }
        SCOPED_TRACE(label);
        EXPECT_EQ(dictionary.flagsClear(), c.flagsClear);
        EXPECT_EQ(dictionary.cancelOrBack(), c.cancelOrBack);
        // Without a dictionary no flag is set.
        dictionary.close();
        // This holds even for rows that set kCancel, so a true flagsClear() does not show that the
        // thread is running; exists() tells that.
        EXPECT_TRUE(dictionary.flagsClear());
        EXPECT_FALSE(dictionary.cancelOrBack());
    }
}

} // namespace
