/*
 * Exercises background threads from the main thread's side: a started body runs elsewhere, and its
 * completion comes back through the main loop to a delegate. The test's own thread plays the main
 * thread, so a test opens the body's gate and then serves the loop until the effect it waits for
 * shows. Abandoning a run drops its delegate while the body goes on to its end. The wired
 * detection tests reuse this setup with a simulated network whose router address varies.
 */
#include "services/BackgroundThread.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "support/TempRoot.h"

#include "support/ServeMainLoop.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using mac::Clock;
using mac::MainLoop;

// Bounds both the serving of the main loop and the body's wait at its gate, so a callback or
// release that fails to come ends in a failed check instead of a hang.
constexpr auto kEventLimit = std::chrono::seconds(30);

// Serves the main loop (without moving virtual time) until pred holds.
bool serveUntil(const std::function<bool()>& pred) {
    return testsupport::serveMainLoopUntil(pred, kEventLimit);
}

// A body that waits to be let go, and notes what it saw of its thread dictionary.
class GatedThread : public BackgroundThread {
public:
    // Atomic because the body sets it on its own thread while the test polls it from the main one.
    std::atomic<bool> bodyDone{false};
    // Written by the body without a lock, so the test reads it once the callback has arrived.
    std::string seenInRun;
    std::atomic<bool> ranOnMainThread{false};

    // The flag is set under the lock and never cleared. A body that reaches its wait after the
    // release passes straight through, and so does the body of a later start on the same object.
    void release() {
        std::lock_guard<std::mutex> g(lock_);
        released_ = true;
        wake_.notify_all();
    }
    void store(const std::string& value) { setThreadObject(value, "key"); }
    std::any read() const { return threadObjectForKey("key"); }

protected:
    void run() override {
        ranOnMainThread = MainLoop::isMainThread();
        setThreadObject(std::string("inside"), "key");
        std::any seen = threadObjectForKey("key"); // empty once the thread is abandoned
        // The pointer form of any_cast gives null for an empty any, where the value form would
        // throw.
        if (const auto* text = std::any_cast<std::string>(&seen))
            seenInRun = *text;
        std::unique_lock<std::mutex> lk(lock_);
        wake_.wait_for(lk, kEventLimit, [this] { return released_; });
        bodyDone = true;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool released_ = false;
};

// Plain fields suffice: the callback is expected on the main thread, the same one that reads them.
struct Owner {
    int callbacks = 0;
    bool onMainThread = false;
    BackgroundThread* reported = nullptr;
    void done(BackgroundThread* thread) {
        ++callbacks;
        onMainThread = MainLoop::isMainThread();
        reported = thread;
    }
};

class BackgroundThreadTest : public ::testing::Test {
protected:
    // Makes the test's thread the main one before the loop is reset, so each test begins with its
    // own thread serving the loop.
    void SetUp() override {
        MainLoop::setMainThread();
        MainLoop::main().reset();
    }
    mac::ScopedClockMode virtualTime_{mac::ClockMode::Virtual};
};

TEST_F(BackgroundThreadTest, RunsThenCallsBackOnTheMainThread) {
    auto thread = std::make_shared<GatedThread>();
    auto owner = std::make_shared<Owner>();
    EXPECT_FALSE(thread->running());
    thread->startWithDelegate(owner, &Owner::done);
    EXPECT_TRUE(thread->running()); // from the start, not only once the thread got going
    thread->release();
    ASSERT_TRUE(serveUntil([&] { return owner->callbacks == 1; }));
    EXPECT_TRUE(owner->onMainThread);
    EXPECT_EQ(owner->reported, thread.get());
    EXPECT_FALSE(thread->ranOnMainThread);
    EXPECT_EQ(thread->seenInRun, "inside");
    EXPECT_FALSE(thread->running());
    // The thread dictionary is gone with the thread.
    EXPECT_FALSE(thread->read().has_value());
    // With the run over there is no dictionary to hold the value, so the store leaves nothing
    // behind and the next read is empty again.
    thread->store("dropped");
    EXPECT_FALSE(thread->read().has_value());

    // Idle again, it may be started once more.
    thread->startWithDelegate(owner, &Owner::done);
    thread->release();
    ASSERT_TRUE(serveUntil([&] { return owner->callbacks == 2; }));
}

TEST_F(BackgroundThreadTest, AbandonedThreadRunsToItsEndWithoutACallback) {
    auto thread = std::make_shared<GatedThread>();
    auto owner = std::make_shared<Owner>();
    std::weak_ptr<Owner> watched = owner;
    thread->startWithDelegate(owner, &Owner::done);
    owner.reset(); // the thread keeps its delegate
    ASSERT_FALSE(watched.expired());
    // The body is still waiting at its gate here, so the delegate is let go by the abandoning
    // itself and not by the end of the run.
    thread->abandonThread();
    EXPECT_FALSE(thread->running());
    EXPECT_TRUE(watched.expired()); // and lets it go when abandoned
    thread->release();
    ASSERT_TRUE(serveUntil([&] { return thread->bodyDone.load(); }));
    // The completion, queued after the body, finds nobody to call.
    std::weak_ptr<GatedThread> gone = thread;
    // Gives up the test's reference; the loop is served until whatever the finished run still
    // holds is released too.
    thread.reset();
    ASSERT_TRUE(serveUntil([&] { return gone.expired(); }));
}

TEST_F(BackgroundThreadTest, AbandonedThenStartedAgainReportsOnlyTheNewRun) {
    auto thread = std::make_shared<GatedThread>();
    auto first = std::make_shared<Owner>();
    auto second = std::make_shared<Owner>();
    thread->startWithDelegate(first, &Owner::done);
    thread->abandonThread();
    thread->startWithDelegate(second, &Owner::done);
    thread->release(); // lets both bodies go
    ASSERT_TRUE(serveUntil([&] { return second->callbacks == 1; }));
    // Runs what is still queued, so that a waiting completion of the first run would show up in
    // first->callbacks.
    MainLoop::main().drain();
    EXPECT_EQ(first->callbacks, 0);
    EXPECT_EQ(second->callbacks, 1);
}

TEST_F(BackgroundThreadTest, CallbackMayAbandonItsOwnThread) {
    struct Abandoner {
        int callbacks = 0;
        void done(BackgroundThread* thread) {
            ++callbacks;
            thread->abandonThread(); // does nothing while the callback runs
        }
    };
    auto thread = std::make_shared<GatedThread>();
    auto owner = std::make_shared<Abandoner>();
    thread->startWithDelegate(owner, &Abandoner::done);
    thread->release();
    ASSERT_TRUE(serveUntil([&] { return owner->callbacks == 1; }));
}

class WiredDetectionTest : public BackgroundThreadTest {
protected:
    // The small world's Ethernet service with the given router address.
    static mac::Value worldWithRouter(const std::string& router) {
        mac::Value world = testsupport::TempRoot::smallWorld();
        mac::Dictionary& services =
            world.mutableDictionary()["Network"].mutableDictionary()["Services"].mutableDictionary();
        // Only services that already have an IPv4 state get the router; the others stay without
        // one.
        for (auto& [id, service] : services) {
            mac::Dictionary& state = service.mutableDictionary()["State"].mutableDictionary();
            if (state.count("IPv4"))
                state["IPv4"].set("Router", router);
        }
        return world;
    }
};

TEST_F(WiredDetectionTest, AWiredRouterAddressCountsUnlessItIsZero) {
    struct Case {
        const char* router;
        bool wired;
    };
    for (const Case& c : {Case{"10.0.1.1", true}, Case{"0.0.0.0", false}}) {
        SCOPED_TRACE(c.router);
        // Made anew for each case and before the detection starts, so the detection finds this
        // case's router address.
        testsupport::TempRoot root(worldWithRouter(c.router));
        auto detection = std::make_shared<VazavevAduroroWiredDetectionThread>();
        auto owner = std::make_shared<Owner>();
        const std::uint64_t start = Clock::monotonicMs();
        std::atomic<std::uint64_t> reportedAt{0};
        detection->startWithDelegate(owner, &Owner::done);
        // The detection sleeps a second of virtual time, which passes at once.
        ASSERT_TRUE(serveUntil([&] { return owner->callbacks == 1; }));
        reportedAt = Clock::monotonicMs();
        EXPECT_EQ(detection->isWiredLAN(), c.wired);
        // The clock is virtual, so the difference shows the one second sleep, 1000 ms, although
        // hardly any real time goes by.
        EXPECT_GE(reportedAt - start, 1'000u);
    }
}

} // namespace
