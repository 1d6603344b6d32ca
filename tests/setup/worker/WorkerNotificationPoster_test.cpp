// The worker's notification posting on its own: the sender as the object, the progress range stored before its
// notification, the Back/Cancel rule, and the wait until the main loop has delivered.

#include "setup/worker/WorkerNotificationPoster.h"

#include "mac/MainLoop.h"
#include "mac/NotificationCenter.h"
#include "mac/Value.h"
#include "setup/worker/WorkerKeys.h"
#include "setup/worker/WorkerNotifications.h"
#include "setup/worker/WorkerThreadDictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Posts through a poster of its own and records what an observer hears. The observer listens to
// every name but keeps only notifications whose object is the address of this constant, so its
// value plays no part. The poster and the observer share one dictionary, which supplies the Back
// and Cancel flags and holds the progress range. Two tests post from the main thread, while the
// last posts from a second thread and runs the main loop to deliver.
const int kPosterSender = 0;

class WorkerNotificationPosterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        ASSERT_TRUE(dictionary_.open());
        // Every notification of the process; the poster's carry its sender as their object.
        token_ = mac::NotificationCenter::defaultCenter().addObserver("", [this](const mac::Notification& n) {
            // The pointer form of any_cast gives null for an object of another type, so foreign
            // notifications are dropped without an exception.
            const void* const* object = std::any_cast<const void*>(&n.object);
            if (!object || *object != &kPosterSender)
                return;
            heard_.push_back(n.name);
            // The range is read during delivery, so it is found only if it was stored before the
            // notification went out.
            if (n.name == kHSCProgressBar)
                progress_ = dictionary_.valueAs<mac::Value>(WorkerKey::kProgressBarData);
        });
    }
    // The observer captures this fixture and sits in a process-wide center, so it must be gone
    // before the fixture is destroyed.
    void TearDown() override { mac::NotificationCenter::defaultCenter().removeObserver(token_); }

    WorkerThreadDictionary dictionary_;
    // Declared after dictionary_, which its initializer uses.
    WorkerNotificationPoster poster_{&kPosterSender, dictionary_};
    mac::ObserverToken token_ = 0;
    std::vector<std::string> heard_;
    std::optional<mac::Value> progress_;
};

TEST_F(WorkerNotificationPosterTest, WhileBothCancelAndBackAreSetOnlyTheirOutcomesGoOut) {
    const std::vector<std::string> names = {kHSCThreadStarted, kHSCErrorFound, kHSCBackCancelSucceeded,
                                            kHSCBackCancelFailed};
    struct Case {
        std::vector<const char*> set;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {{}, names},
        {{WorkerKey::kCancel}, names},
        {{WorkerKey::kBack}, names},
        {{WorkerKey::kTerm}, names},
        {{WorkerKey::kCancel, WorkerKey::kBack}, {kHSCBackCancelSucceeded, kHSCBackCancelFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.size());
        // Reopening drops the flags of the previous row. Otherwise Cancel from the second row
        // would still be set when the third adds Back, and that row would wrongly count as both.
        dictionary_.close();
        ASSERT_TRUE(dictionary_.open());
        for (const char* key : c.set)
            dictionary_.setBool(true, key);
        heard_.clear();
        for (const std::string& name : names)
            poster_.post(name);
        EXPECT_THAT(heard_, ElementsAreArray(c.heard));
    }
    // Without a dictionary (after the thread's end) nothing stops them.
    dictionary_.close();
    heard_.clear();
    poster_.post(kHSCThreadFinishedSuccessfully);
    EXPECT_THAT(heard_, ElementsAre(kHSCThreadFinishedSuccessfully));
}

TEST_F(WorkerNotificationPosterTest, TheProgressRangeIsStoredBeforeItsNotification) {
    poster_.postProgressRange(25, 50, 30, 10093);
    EXPECT_THAT(heard_, ElementsAre(kHSCProgressBar));
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_TRUE(progress_.has_value());
    EXPECT_EQ(*progress_, mac::Value::dictionary({{WorkerKey::kStartPercentage, 25},
                                                  {WorkerKey::kEndPercentage, 50},
                                                  {WorkerKey::kSuggestedElapsedTimeInSeconds, 30},
                                                  {WorkerKey::kTitleId, 10093}}));
}

TEST_F(WorkerNotificationPosterTest, APostFromTheWorkerThreadReturnsOnceDelivered) {
    std::size_t heardBeforeReturn = 0;
    // Captures locals by reference, which is sound because the thread is joined before they go out
    // of scope.
    std::thread worker([&] {
        poster_.post(kHSCThreadStarted);
        heardBeforeReturn = heard_.size(); // written on the main thread before the post returned
        // Queued only after the post has returned, so the loop keeps running until the
        // notification is delivered.
        mac::MainLoop::performOnMain([] { mac::MainLoop::main().stop(); }, false);
    });
    // Must come before join(): the post waits for this loop to deliver, so joining first would
    // leave both threads waiting for each other.
    mac::MainLoop::main().run();
    worker.join();
    EXPECT_EQ(heardBeforeReturn, 1u);
    EXPECT_THAT(heard_, ElementsAre(kHSCThreadStarted));
}

} // namespace
