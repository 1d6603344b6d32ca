// The notification receiver: holding, merging, passthrough and flushing.

#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/WorkerNotifications.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// kA and kB are the addresses of these two constants, used purely as two distinct object
// identities. The values 1 and 2 are never read; what matters is that the addresses differ.
const int kWorkerA = 1;
const int kWorkerB = 2;
const void* const kA = &kWorkerA;
const void* const kB = &kWorkerB;

// Notes deliveries as text so that order and duplicates can be compared in one matcher. An object
// equal to kB adds "/B"; a notification posted with kA and one posted without any object both
// leave the bare name. The any_cast needs the object to hold exactly a const void*, and throws for
// another type.
struct RecordingReceiverDelegate : NotificationReceiverDelegate {
    std::vector<std::string> received;
    std::function<void(const mac::Notification&)> also;
    // The name is recorded before the callback runs, so a callback that swaps or clears the
    // delegate still leaves this delivery on the list.
    void handleNotification(const mac::Notification& n) override {
        received.push_back(n.name + (n.object.has_value() && std::any_cast<const void*>(n.object) == kB ? "/B" : ""));
        if (also)
            also(n);
    }
};

// Wraps the pointer as a const void*, the exact type the recording delegate casts back to.
void post(const std::string& name, const void* object = kA) {
    mac::NotificationCenter::defaultCenter().post(name, std::any(object));
}

class ReceiverTest : public ::testing::Test {
protected:
    // This receiver listens on the same default center as any receiver a test makes for itself, so
    // it takes in those posts too, in its own bucket.
    void SetUp() override { receiver_.registerForNotificationNames(WorkerNotificationNames()); }
    NotificationReceiver receiver_;
    RecordingReceiverDelegate delegate_;
};

TEST_F(ReceiverTest, WithoutADelegateNotificationsAreHeldAndMergedWhenAsked) {
    struct Case {
        bool merge;
        std::vector<std::string> delivered;
    };
    // Five notifications are posted for each case. Merging joins the two equal kHSCProgressBar
    // posts with object kA and leaves four; kB's post differs by its object. Without merging all
    // five stay, in posting order.
    const Case cases[] = {
        {true, {kHSCProgressBar, kHSCThreadStarted, std::string(kHSCProgressBar) + "/B"}},
        {false,
         {kHSCProgressBar, kHSCProgressBar, kHSCThreadStarted, std::string(kHSCProgressBar) + "/B", kHSCThreadStarted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge);
        NotificationReceiver receiver;
        receiver.registerForNotificationNames(WorkerNotificationNames());
        receiver.setMergeNotificationsBucket(c.merge);
        RecordingReceiverDelegate delegate;
        post(kHSCProgressBar);
        post(kHSCProgressBar);
        post(kHSCThreadStarted);
        post(kHSCProgressBar, kB);
        // A notification without an object is never equal to another.
        mac::NotificationCenter::defaultCenter().post(kHSCThreadStarted);
        if (c.merge) {
            EXPECT_EQ(receiver.bucketCount(), 4u);
        }
        receiver.setDelegate(&delegate); // passthrough off: still held
        EXPECT_TRUE(delegate.received.empty());
        // Four with merging, five without. The first flush must report exactly this number and
        // leave the bucket empty, so a second flush reports 0.
        const std::size_t held = receiver.bucketCount();
        EXPECT_EQ(receiver.flush(), held);
        EXPECT_EQ(receiver.bucketCount(), 0u);
        EXPECT_EQ(receiver.flush(), 0u);
        // The merging row lists three names; the fourth, kHSCThreadStarted posted without an
        // object, is added here because it does not merge with the earlier one.
        std::vector<std::string> expected = c.delivered;
        if (c.merge)
            expected.push_back(kHSCThreadStarted);
        EXPECT_THAT(delegate.received, ElementsAreArray(expected));
    }
}

TEST_F(ReceiverTest, PassthroughDeliversTheHeldOnesInOrderWhenTheDelegateIsSet) {
    // Passthrough alone delivers nothing while no delegate is set, so the next three posts are
    // held until setDelegate hands them over at once, without a flush.
    receiver_.setPassthoughEnabled(true);
    post(kHSCThreadStarted);
    post(kHSCProgressBar);
    post(kHSCErrorFound);
    receiver_.setDelegate(&delegate_);
    EXPECT_THAT(delegate_.received, ElementsAre(kHSCThreadStarted, kHSCProgressBar, kHSCErrorFound));
    post(kHSCProgressBar);
    EXPECT_EQ(delegate_.received.back(), kHSCProgressBar);
    EXPECT_EQ(receiver_.bucketCount(), 0u);
    // A cleared delegate holds again (the quit prompt).
    receiver_.setDelegate(nullptr);
    post(kHSCThreadFinishedWithFailure);
    EXPECT_EQ(receiver_.bucketCount(), 1u);
    EXPECT_EQ(receiver_.flush(), 0u);
}

TEST_F(ReceiverTest, RegistrationObservesANameOnce) {
    NotificationReceiver receiver;
    receiver.registerForNotificationName(kHSCErrorFound);
    // A repeated registration must not add a second observer: the count stays 1 and the later post
    // arrives once. The empty list below adds nothing either.
    receiver.registerForNotificationName(kHSCErrorFound);
    receiver.registerForNotificationNames({});
    EXPECT_EQ(receiver.registeredNotificationNamesCount(), 1u);
    receiver.setPassthoughEnabled(true);
    RecordingReceiverDelegate delegate;
    receiver.setDelegate(&delegate);
    post(kHSCErrorFound);
    post(kHSCProgressBar); // not registered
    EXPECT_THAT(delegate.received, ElementsAre(kHSCErrorFound));
    receiver.unregisterForNotificationName(kHSCErrorFound);
    // Unregistering a name that was never registered is accepted and changes nothing.
    receiver.unregisterForNotificationName("HSCNothing");
    post(kHSCErrorFound);
    EXPECT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(receiver.registeredNotificationNamesCount(), 0u);
    // The fixture's own receiver keeps its full list, in the same order, so unregistering on one
    // receiver leaves another alone.
    EXPECT_EQ(receiver_.registeredNotificationNames(), WorkerNotificationNames());
    EXPECT_EQ(WorkerNotificationNames().size(), 33u);
}

// Passthrough stays off here, so neither a post nor a change of delegate delivers anything; flush
// does. It fixes its count at the start but looks up the delegate anew for each delivery.
TEST_F(ReceiverTest, FlushDeliversWhatItCountedToTheDelegateOfTheMoment) {
    post(kHSCThreadStarted);
    post(kHSCProgressBar);
    post(kHSCErrorFound);
    RecordingReceiverDelegate second;
    // The first delivery posts a further notification and hands over to another page.
    delegate_.also = [&](const mac::Notification& n) {
        if (n.name == kHSCThreadStarted) {
            post(kHSCInternetFound);
            receiver_.setDelegate(&second);
        }
    };
    receiver_.setDelegate(&delegate_);
    // Three were held at the start. The first goes to delegate_, whose callback posts
    // kHSCInternetFound and switches to second; the other two go to second. The new one is not
    // part of the count of 3.
    EXPECT_EQ(receiver_.flush(), 3u);
    EXPECT_THAT(delegate_.received, ElementsAre(kHSCThreadStarted));
    EXPECT_THAT(second.received, ElementsAre(kHSCProgressBar, kHSCErrorFound));
    // What arrived during the flush waits for the next one.
    EXPECT_EQ(receiver_.bucketCount(), 1u);
    EXPECT_EQ(receiver_.flush(), 1u);
    EXPECT_THAT(second.received.back(), kHSCInternetFound);

    // A delegate that goes away during the flush: the rest is dropped undelivered.
    post(kHSCThreadStarted);
    post(kHSCProgressBar);
    second.also = [&](const mac::Notification&) { receiver_.setDelegate(nullptr); };
    // Two are counted, kHSCThreadStarted reaches second, which clears the delegate, and
    // kHSCProgressBar is then dropped. The return value is therefore the number taken from the
    // bucket, not the number delivered.
    EXPECT_EQ(receiver_.flush(), 2u);
    EXPECT_EQ(second.received.back(), kHSCThreadStarted);
    EXPECT_EQ(receiver_.bucketCount(), 0u);
}

} // namespace
