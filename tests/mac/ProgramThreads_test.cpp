// The program's threads: every thread is joined at the exit (asked to stop first), its end over before the
// process is gone; a thread at work that nothing stops is left, and joined once it has ended, or by its owner. Waits
// are on events, never on time.

#include "mac/ProgramThreads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using mac::ProgramThreads;

// A flag threads wait on and set.
class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> g(lock_);
        open_ = true;
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> g(lock_);
        wake_.wait(g, [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard<std::mutex> g(lock_);
        return open_;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool open_ = false;
};

class ProgramThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ProgramThreads::joinAll()); }
    void TearDown() override { EXPECT_TRUE(ProgramThreads::joinAll()); }
};

TEST_F(ProgramThreadsTest, TheExitStopsTheThreadsAtWorkAndJoinsThem) {
    Latch a, b;
    auto kept = std::make_shared<int>(1);
    std::weak_ptr<int> watch = kept;
    ProgramThreads::start([&a, kept = std::move(kept)] { a.wait(); }, [&a] { a.open(); });
    ProgramThreads::start([&b] { b.wait(); }, [&b] { b.open(); });
    EXPECT_EQ(ProgramThreads::count(), 2u);
    EXPECT_TRUE(ProgramThreads::joinAll());
    EXPECT_EQ(ProgramThreads::count(), 0u);
    // What the work kept went with it.
    EXPECT_TRUE(watch.expired());
}

// The thread's end, as the exit of the program sees it: its thread-local destructors write a line.
struct SaysItsEnd {
    ~SaysItsEnd() { std::fputs("the thread ended\n", stderr); }
};

// The program's own exit asks a thread at work to stop and joins it: the thread's end is over before the
// process is gone.
TEST_F(ProgramThreadsTest, TheProgramsExitJoinsItsThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto stop = std::make_shared<Latch>();
            ProgramThreads::start(
                [stop] {
                    static thread_local SaysItsEnd end;
                    (void)end;
                    stop->wait();
                },
                [stop] { stop->open(); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the thread ended");
}

// Opens a latch from the thread's end (its thread-local destructors), after its work has returned.
void openAtThreadEnd(Latch& latch) {
    struct Mark {
        Latch* latch = nullptr;
        ~Mark() {
            if (latch)
                latch->open();
        }
    };
    static thread_local Mark mark;
    mark.latch = &latch;
}

// A thread at work that nothing stops does not hold up the exit; the stoppable ones are stopped and joined
// all the same, and the one left is joined once it has ended.
TEST_F(ProgramThreadsTest, AThreadNothingStopsIsLeftAndJoinedOnceEnded) {
    Latch release, stopped, gone;
    ProgramThreads::start([&release, &gone] {
        openAtThreadEnd(gone);
        release.wait();
    });
    ProgramThreads::start([&stopped] { stopped.wait(); }, [&stopped] { stopped.open(); });
    EXPECT_FALSE(ProgramThreads::joinAll());
    EXPECT_TRUE(stopped.isOpen());
    EXPECT_EQ(ProgramThreads::count(), 1u);
    release.open();
    gone.wait();
    EXPECT_TRUE(ProgramThreads::joinAll());
    EXPECT_EQ(ProgramThreads::count(), 0u);
}

// An owner that knows its thread's work is ending (it has said its last word) waits for it and joins it: the
// thread's end is over when join returns, whichever of the two comes first. Its own thread, one joined already
// and one never started are no thread to join.
TEST_F(ProgramThreadsTest, AnOwnerJoinsItsThreadAsItsWorkEnds) {
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner waits first" : "the work ends first");
        Latch lastWord, release, gone;
        const std::thread::id id = ProgramThreads::start([&lastWord, &release, &gone] {
            openAtThreadEnd(gone);
            lastWord.open();
            release.wait();
        });
        lastWord.wait();
        // Released by another thread while the owner waits, or before it asks.
        std::thread releaser([&release] { release.open(); });
        if (!ownerFirst)
            releaser.join();
        EXPECT_TRUE(ProgramThreads::join(id));
        EXPECT_TRUE(gone.isOpen());
        EXPECT_EQ(ProgramThreads::count(), 0u);
        if (releaser.joinable())
            releaser.join();
        EXPECT_FALSE(ProgramThreads::join(id));
    }
    EXPECT_FALSE(ProgramThreads::join(std::this_thread::get_id()));
    EXPECT_FALSE(ProgramThreads::join(std::thread::id{}));
}

} // namespace
