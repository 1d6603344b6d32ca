// The simulators' task queue: threads start only as tasks need them, never past the cap, and a
// shut-down pool runs what was queued and nothing after.
#include "serve/OnDemandPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Tasks that wait at a gate until the test opens it, counting how many started and finished.
class Gate {
public:
    std::function<void()> task() {
        return [this] {
            std::unique_lock lock(mutex_);
            ++started_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
            ++finished_;
            changed_.notify_all();
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (generously: the machine may be loaded) until the count reaches n.
    bool waitStarted(int n) { return waitFor(started_, n); }
    bool waitFinished(int n) { return waitFor(finished_, n); }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    bool waitFor(int& counter, int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return counter >= n; });
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int started_ = 0;
    int finished_ = 0;
};

bool waitIdle(const simserve::OnDemandPool& pool, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (pool.idleThreads() != n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(OnDemandPool, StartsNoThreadBeforeATaskAndReusesAFreeOne) {
    simserve::OnDemandPool pool(64);
    EXPECT_EQ(pool.threadCount(), 0u);
    Gate gate;
    gate.open();
    for (int i = 1; i <= 20; ++i) {
        pool.enqueue(gate.task());
        ASSERT_TRUE(gate.waitFinished(i));
        ASSERT_TRUE(waitIdle(pool, 1));
    }
    EXPECT_EQ(pool.threadCount(), 1u);
}

TEST(OnDemandPool, BusyThreadsBringNewOnesUpToTheCapAndTheRestWait) {
    simserve::OnDemandPool pool(3);
    Gate gate;
    for (int i = 0; i < 5; ++i)
        pool.enqueue(gate.task());
    ASSERT_TRUE(gate.waitStarted(3));
    EXPECT_EQ(pool.threadCount(), 3u);
    EXPECT_EQ(gate.started(), 3);
    gate.open();
    ASSERT_TRUE(gate.waitFinished(5));
    EXPECT_EQ(pool.threadCount(), 3u);
}

TEST(OnDemandPool, ShutdownRunsWhatIsQueuedAndDropsLaterTasks) {
    simserve::OnDemandPool pool(1);
    Gate gate;
    for (int i = 0; i < 3; ++i)
        pool.enqueue(gate.task());
    ASSERT_TRUE(gate.waitStarted(1));
    std::thread stopper([&] { pool.shutdown(); });
    gate.open();
    stopper.join();
    EXPECT_EQ(gate.started(), 3);
    EXPECT_EQ(pool.threadCount(), 0u);
    pool.enqueue(gate.task());
    pool.shutdown();
    EXPECT_EQ(gate.started(), 3);
}

} // namespace
