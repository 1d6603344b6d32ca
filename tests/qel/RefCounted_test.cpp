/*
 * Checks the shared-ownership handle by counting live payload objects: building a Tracked raises a
 * counter that belongs to the test and destroying it lowers the counter, so a leak or a double
 * release shows as a wrong number. The tests go from one handle to copies, to reassignment and
 * then to copies made on many threads.
 */
#include "qel/RefCounted.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Keeps a pointer to the counter, so the counter must be declared before the handles and outlive
// them.
struct Tracked {
    explicit Tracked(int* live, int value = 0) : live(live), value(value) { ++*live; }
    ~Tracked() { --*live; }
    int* live;
    int value;
};

} // namespace

TEST(RefCounted, CreateShareAndRelease) {
    int live = 0;
    Qel::RefCounted<Tracked> a;
    EXPECT_TRUE(a.IsNull());
    a.Create(&live, 1);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(a.GetReferenceCount(), 1);
    {
        Qel::RefCounted<Tracked> b = a;
        EXPECT_EQ(a.GetReferenceCount(), 2);
        b->value = 5; // no copy-on-write: the change is seen through a
    }
    EXPECT_EQ(a->value, 5);
    EXPECT_EQ(a.GetReferenceCount(), 1);
    a.Create(&live, 2); // releases the old data first
    EXPECT_EQ(live, 1);
    EXPECT_EQ(a->value, 2);
    a.ReleaseReference();
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(live, 0);
}

TEST(RefCounted, EnsureCreatedAndAssignment) {
    int live = 0;
    Qel::RefCounted<Tracked> a, b;
    a.EnsureCreated(&live, 1);
    // Data already exists, so these arguments are dropped and value stays 1.
    a.EnsureCreated(&live, 2);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(a->value, 1);
    b.Create(&live, 3);
    b = a; // the old data of b goes
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(a.SharesDataWith(b));
    auto& sameAsB = b;
    // Self-assignment must not release the data it is about to keep.
    b = sameAsB;
    a = b; // already shared: nothing changes
    EXPECT_EQ(a.GetReferenceCount(), 2);
}

TEST(RefCounted, HandlesCopiedOnManyThreadsReleaseOnce) {
    int live = 0;
    {
        Qel::RefCounted<Tracked> shared;
        shared.Create(&live);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([shared] {
                for (int i = 0; i < 100000; ++i) {
                    Qel::RefCounted<Tracked> copy = shared;
                    copy.ReleaseReference();
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        // Joined threads have destroyed their captured handles, which leaves the outer one.
        EXPECT_EQ(shared.GetReferenceCount(), 1);
    }
    EXPECT_EQ(live, 0);
}
