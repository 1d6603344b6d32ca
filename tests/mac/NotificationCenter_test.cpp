/*
 * Exercises the notification center: observers are registered by name, sender and owner, and a
 * post calls the matching ones in the order they were added. Direct posts run the observers within
 * the call, while postOnMain passes the delivery through the main loop, either queued or waited
 * for. The fixture therefore resets that shared loop around each test and uses virtual time. Most
 * observers write to the list heard_, so one comparison checks both who was called and in which
 * order.
 */
#include "mac/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace mac {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    // postOnMain depends on the main loop, so the test thread is made its owner first; the reset
    // also reopens a loop that an earlier test shut down.
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    void TearDown() override { MainLoop::main().reset(); }

    // An observer that notes "<label>:<notification name>".
    ObserverToken observe(const std::string& name, const std::string& label, const void* owner = nullptr) {
        // The label is captured by copy because the observer outlives this call. The owner is only
        // a key for removeObservers and may be null.
        return center_.addObserver(
            name, [this, label](const Notification& n) { heard_.push_back(label + ":" + n.name); }, owner);
    }

    ScopedClockMode virtualTime_{ClockMode::Virtual};
    NotificationCenter center_;
    std::vector<std::string> heard_;
};

TEST_F(NotificationCenterTest, DeliversToObserversOfTheNameInTheOrderTheyWereAdded) {
    observe("HSCThreadStarted", "a");
    // An empty name observes every notification, but keeps its place in the order of adding,
    // between a and b.
    observe("", "all");
    observe("HSCThreadStarted", "b");
    observe("HSCErrorFound", "c");

    center_.post("HSCThreadStarted");
    center_.post("HSCErrorFound");
    center_.post("HSCProgressBarStop");

    EXPECT_EQ(heard_, (std::vector<std::string>{"a:HSCThreadStarted", "all:HSCThreadStarted", "b:HSCThreadStarted",
                                                "all:HSCErrorFound", "c:HSCErrorFound", "all:HSCProgressBarStop"}));
}

// A view's frame changes among every view's: an observer of one sender hears that sender's posts of its name (or of
// every name), in the order of adding among the observers of every sender; a post without a sender reaches none of
// them.
TEST_F(NotificationCenterTest, ObserversOfOneSenderHearOnlyIt) {
    int first = 0, second = 0, owner = 0;
    auto ofSender = [this](const std::string& name, const void* sender, const std::string& label,
                           const void* by = nullptr) {
        return center_.addObserverOfSender(
            name, sender, [this, label](const Notification& n) { heard_.push_back(label + ":" + n.name); }, by);
    };
    observe("Frame", "any");
    ofSender("Frame", &first, "first");
    observe("", "all");
    ofSender("Frame", &second, "second", &owner);
    ofSender("", &first, "first-all");
    const ObserverToken late = ofSender("Frame", &first, "first-late");
    // A null sender is refused with token 0, so nothing is registered and this label is not heard
    // in any of the posts below.
    EXPECT_EQ(ofSender("Frame", nullptr, "nobody"), 0u) << "no sender is every sender: addObserver";

    // Four observers know this sender or do not care about it. "second" is tied to another address
    // and skipped, and the rest answer in the order of adding, whether bound to a sender or not.
    center_.post(Notification{"Frame", {}, {}, &first});
    EXPECT_EQ(heard_, (std::vector<std::string>{"any:Frame", "first:Frame", "all:Frame", "first-all:Frame",
                                                "first-late:Frame"}));
    heard_.clear();
    center_.post(Notification{"Bounds", {}, {}, &first});
    center_.post(Notification{"Frame", {}, {}, &second});
    // Without a sender, the name alone reaches "any" and "all"; observers bound to a sender stay
    // silent, even those with an empty name.
    center_.post("Frame");
    EXPECT_EQ(heard_, (std::vector<std::string>{"all:Bounds", "first-all:Bounds", "any:Frame", "all:Frame",
                                                "second:Frame", "any:Frame", "all:Frame"}));
    heard_.clear();
    center_.removeObserver(late);
    // Removes "second", the one observer registered with this owner. The others were added without
    // an owner and remain.
    center_.removeObservers(&owner);
    center_.post(Notification{"Frame", {}, {}, &first});
    center_.post(Notification{"Frame", {}, {}, &second});
    EXPECT_EQ(heard_, (std::vector<std::string>{"any:Frame", "first:Frame", "all:Frame", "first-all:Frame", "any:Frame",
                                                "all:Frame"}));
    // Six observers were registered and two removed; the refused one was not counted.
    EXPECT_EQ(center_.observerCount(), 4u);
}

TEST_F(NotificationCenterTest, CarriesObjectAndUserInfo) {
    int startPercentage = -1;
    std::string sender;
    center_.addObserver("HSCProgressBar", [&](const Notification& n) {
        // any_cast needs the exact stored type, which is why the post passes a std::string and not
        // a plain literal. Another type would throw std::bad_any_cast.
        sender = std::any_cast<std::string>(n.object);
        startPercentage = std::any_cast<int>(n.userInfo.at("startPercentage"));
    });
    center_.post("HSCProgressBar", std::string("worker"), {{"startPercentage", 25}});
    EXPECT_EQ(sender, "worker");
    EXPECT_EQ(startPercentage, 25);
}

TEST_F(NotificationCenterTest, ObserversChangedDuringDeliveryAreSafe) {
    ObserverToken second = 0, self = 0;
    bool addedLate = false;
    // Both tokens are captured by reference, since they get their values after the observer has
    // been added. The post has to cope with its list changing while it is being walked.
    self = center_.addObserver("N", [&](const Notification&) {
        heard_.push_back("first");
        center_.removeObserver(self);
        center_.removeObserver(second);
        if (!addedLate) {
            addedLate = true;
            observe("N", "late");
        }
    });
    second = observe("N", "second");

    center_.post("N");
    // One post shows both rules: "second" was removed before its turn and is not called, and
    // "late", added during the delivery, has to wait for the next post.
    EXPECT_EQ(heard_, std::vector<std::string>{"first"});

    center_.post("N");
    EXPECT_EQ(heard_, (std::vector<std::string>{"first", "late:N"}));
    // Only "late" is left, as the first observer removed both itself and "second".
    EXPECT_EQ(center_.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, RemovesAnOwnersObserversTogether) {
    int page = 0, other = 0;
    observe("A", "page", &page);
    observe("B", "page", &page);
    observe("A", "other", &other);
    center_.removeObservers(&page);
    // Token 0 and unknown tokens are ignored, so "other" is still registered afterwards.
    center_.removeObserver(0);      // nothing
    center_.removeObserver(123456); // nothing

    center_.post("A");
    center_.post("B");
    EXPECT_EQ(heard_, std::vector<std::string>{"other:A"});
}

TEST_F(NotificationCenterTest, PostOnMainFromAWorkerIsDeliveredOnTheMainThreadBeforeItReturns) {
    std::vector<bool> onMain;
    center_.addObserver("HSCThreadStarted", [&](const Notification&) { onMain.push_back(MainLoop::isMainThread()); });
    std::size_t deliveredBeforeReturn = 0;
    std::thread worker([&] {
        // The last argument makes the worker wait until the observers have run on the main thread,
        // so it can read onMain right after the call without a lock.
        EXPECT_TRUE(center_.postOnMain("HSCThreadStarted", {}, {}, true));
        deliveredBeforeReturn = onMain.size(); // the main thread wrote it before releasing us
        // Ends the run below; without it the main thread would stay in its loop and never reach
        // the join.
        MainLoop::performOnMain([] { MainLoop::main().stop(); }, false);
    });
    MainLoop::main().run();
    worker.join();

    EXPECT_EQ(deliveredBeforeReturn, 1u);
    EXPECT_EQ(onMain, std::vector<bool>{true});
}

TEST_F(NotificationCenterTest, AsynchronousPostOnMainWaitsForTheLoop) {
    observe("HSCProgressBarStop", "page");
    // The default is not to wait: the post is queued even on the main thread, and true means it
    // was accepted, not yet delivered.
    EXPECT_TRUE(center_.postOnMain("HSCProgressBarStop"));
    EXPECT_TRUE(heard_.empty());
    MainLoop::main().drain();
    EXPECT_EQ(heard_, std::vector<std::string>{"page:HSCProgressBarStop"});

    // A closed loop refuses the queued post, but the waited one below is delivered directly. That
    // makes two notes in all: one from the drain and one from the direct call.
    MainLoop::main().shutdown();
    EXPECT_FALSE(center_.postOnMain("HSCProgressBarStop"));
    // Waiting on the main thread itself is a plain call, shut down or not.
    EXPECT_TRUE(center_.postOnMain("HSCProgressBarStop", {}, {}, true));
    EXPECT_EQ(heard_.size(), 2u);
}

} // namespace
} // namespace mac
