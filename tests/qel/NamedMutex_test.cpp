// Qel::NamedMutex and its user and system kinds: file locks on key folders inside the simulated Mac,
// between threads, copies and processes.

#include "qel/NamedMutex.h"

#include "qel/Io.h"
#include "qel/QelTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using Qel::Guid;
using Qel::NamedMutex;
using Qel::SystemMutex;
using Qel::UserMutex;
using QelTest::S;
namespace fs = std::filesystem;

// One identifier serves all tests. They do not disturb each other because each test's key folders
// lie in its own simulated root.
const Guid kGuid = Guid::Parse(S("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));

class NamedMutexTest : public ::testing::Test {
protected:
    testsupport::TempRoot root_;
};

TEST_F(NamedMutexTest, NullMutexesDoNothing) {
    const std::uint8_t zeros[16] = {};
    for (const NamedMutex& mutex : {NamedMutex(), NamedMutex(UserMutex(Guid(zeros))), NamedMutex(SystemMutex(Guid())),
                                    NamedMutex(Qel::String(), false)}) {
        // Elements of an initializer list are const, so the calls go through a copy, which is null
        // as well.
        NamedMutex copy = mutex;
        EXPECT_TRUE(copy.IsNull());
        EXPECT_FALSE(copy.Lock());
        EXPECT_FALSE(copy.TryLock());
        copy.Unlock();
        EXPECT_FALSE(copy.IsLocked());
        EXPECT_FALSE(copy.IsHeld());
        EXPECT_TRUE(copy.GetKeyPath().IsEmpty());
    }
    // A key folder that cannot be made.
    root_.writeFile("/private/tmp/file", "x");
    // The parent of this key is a plain file, so the folder cannot be created. The constructor
    // reports that through a null mutex.
    EXPECT_TRUE(NamedMutex(S("/private/tmp/file/key"), false).IsNull());
}

TEST_F(NamedMutexTest, KeysAreEmptyFoldersInTheCachesFolders) {
    UserMutex user(kGuid);
    SystemMutex system(kGuid);
    const char* userKey =
        "/Users/tester/Library/Caches/Tarvolk/Qel Library/Mutexes/{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    const char* systemKey = "/Library/Caches/Tarvolk/Qel Library/Mutexes/{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    EXPECT_EQ(user.GetKeyPath(), S(userKey));
    EXPECT_EQ(system.GetKeyPath(), S(systemKey));
    ASSERT_TRUE(user.Lock());
    ASSERT_TRUE(system.Lock());
    for (const char* key : {userKey, systemKey}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(fs::is_directory(root_.host(key)));
        // Both mutexes are held at this point, so holding one puts no file into its key folder.
        EXPECT_TRUE(fs::is_empty(root_.host(key)));
    }
    // The two kinds are two mutexes.
    EXPECT_FALSE(UserMutex(kGuid).TryLock());
    EXPECT_FALSE(SystemMutex(kGuid).TryLock());
    user.Unlock();
    // The temporary mutex goes at the end of the statement, and its hold goes with it.
    EXPECT_TRUE(UserMutex(kGuid).TryLock());
}

TEST_F(NamedMutexTest, OpensExcludeEachOtherAndCopiesShareTheHold) {
    UserMutex first(kGuid);
    UserMutex second(kGuid);
    ASSERT_FALSE(first.IsNull());
    EXPECT_FALSE(first.IsHeld());
    ASSERT_TRUE(first.TryLock());
    EXPECT_TRUE(first.IsLocked());
    // IsLocked speaks for one open and its copies, while IsHeld tells whether anyone has the key.
    // While first holds it, second therefore answers false to one and true to the other.
    EXPECT_FALSE(second.IsLocked());
    EXPECT_TRUE(second.IsHeld());
    EXPECT_FALSE(second.TryLock());

    NamedMutex copy = first;
    EXPECT_TRUE(copy.IsLocked());
    EXPECT_FALSE(copy.TryLock()); // not recursive
    second.Unlock();              // holds nothing: does nothing
    EXPECT_TRUE(first.IsHeld());
    // The hold belongs to the open and not to the object that took it, so unlocking through the
    // copy frees first too.
    copy.Unlock();
    EXPECT_FALSE(first.IsLocked());
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.TryLock());
    second.Unlock();
}

TEST_F(NamedMutexTest, TheLastCopyToGoReleasesTheHold) {
    UserMutex other(kGuid);
    // Pointers let the test choose the moment each copy is destroyed.
    auto held = std::make_unique<UserMutex>(kGuid);
    ASSERT_TRUE(held->Lock());
    auto copy = std::make_unique<NamedMutex>(*held);
    held.reset();
    EXPECT_FALSE(other.TryLock());
    EXPECT_TRUE(copy->IsLocked());
    // Nobody calls Unlock; destroying the last copy is what frees the key.
    copy.reset();
    EXPECT_TRUE(other.TryLock());
}

TEST_F(NamedMutexTest, ThreadsTakeTurnsThroughCopiesAndOpens) {
    UserMutex shared(kGuid);
    int inside = 0;
    int total = 0;
    // The counters have no protection but the named mutex. Two threads share one open through
    // copies and the third has its own, so exclusion is needed both within an open and between
    // opens.
    auto work = [&](NamedMutex mutex) {
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(mutex.Lock());
            EXPECT_EQ(++inside, 1);
            ++total;
            --inside;
            mutex.Unlock();
        }
    };
    std::thread a(work, NamedMutex(shared));
    std::thread b(work, NamedMutex(shared));
    std::thread c(work, NamedMutex(UserMutex(kGuid)));
    a.join();
    b.join();
    c.join();
    // Three threads with 300 passes each.
    EXPECT_EQ(total, 900);
}

// A child process that takes the mutex, says so on a pipe, and then waits for a byte telling it to
// let go and end.
class Holder {
public:
    explicit Holder(const Guid& guid) {
        // The up pipe carries the child's answer to the parent, the down pipe the parent's order
        // to the child.
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        // Each side closes the ends it does not use, so that a read ends when the other process is
        // gone. The child leaves by _exit, which skips destructors, so the simulated root stays in
        // place for the parent.
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            UserMutex mutex(guid);
            // L stands for a successful lock and F for a failed one; Holds accepts only L.
            char byte = mutex.Lock() ? 'L' : 'F';
            if (::write(up[1], &byte, 1) != 1)
                ::_exit(2);
            if (::read(down[0], &byte, 1) == 1)
                mutex.Unlock();
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        fromChild_ = up[0];
        toChild_ = down[1];
    }
    ~Holder() {
        ::close(fromChild_);
        ::close(toChild_);
        // After Kill the pid is -1 and must not be used again: kill with -1 would signal every
        // process the user may reach.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    // Waits for the child's word that it holds the mutex.
    bool Holds() {
        // Blocks until the child has written or ended. If it ended without a word, read returns 0
        // and the answer is false.
        char byte = 0;
        return ::read(fromChild_, &byte, 1) == 1 && byte == 'L';
    }
    // Only sends the order. The child may keep the mutex for a moment longer, so a caller has to
    // wait with Lock.
    void Release() {
        const char byte = 'U';
        EXPECT_EQ(::write(toChild_, &byte, 1), 1);
    }
    // The child gets no chance to unlock. Reaping it before returning means the process has ended,
    // and its lock with it, when the caller goes on.
    void Kill() {
        ::kill(pid_, SIGKILL);
        Reap();
    }

private:
    void Reap() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int fromChild_ = -1;
    int toChild_ = -1;
};

TEST_F(NamedMutexTest, AHolderInAnotherProcessKeepsOthersOutUntilItEnds) {
    UserMutex mutex(kGuid);
    ASSERT_FALSE(mutex.IsNull());
    Holder holder(kGuid);
    ASSERT_TRUE(holder.Holds());
    EXPECT_FALSE(mutex.TryLock());
    EXPECT_TRUE(mutex.IsHeld());
    EXPECT_FALSE(mutex.IsLocked());
    holder.Kill();
    // A hold does not outlive its process, even one that was killed, so no stale lock keeps others
    // out.
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST_F(NamedMutexTest, LockWaitsForTheOtherProcessToLetGo) {
    Holder holder(kGuid);
    ASSERT_TRUE(holder.Holds());
    UserMutex mutex(kGuid);
    // The order is sent from another thread because Lock may block this one. Whichever runs first,
    // Lock must end up with the mutex.
    std::thread releaser([&holder] { holder.Release(); });
    EXPECT_TRUE(mutex.Lock());
    releaser.join();
    EXPECT_TRUE(mutex.IsLocked());
    mutex.Unlock();
}

} // namespace
