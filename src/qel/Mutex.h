#pragma once
// The library's process-local synchronisation: Qel::Mutex, the recursive mutex that guards every
// shared table of the library; Qel::Semaphore, a counting semaphore with a maximum; and
// Qel::RunLoopWait, which keeps the calling thread's run loop turning while it waits for a condition.
// The mutexes shared between processes are in NamedMutex.h.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace Qel {

// A recursive mutex: the thread that holds it may lock it again and unlocks it as many times. Not
// copied. lock()/unlock() make it usable with the standard lock holders.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a Mutex for the extent of a scope, however the scope is left.
class MutexLocker {
public:
    explicit MutexLocker(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLocker() { mutex_.Unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    Mutex& mutex_;
};

// A counting semaphore within the process. Signals beyond the maximum are dropped.
class Semaphore {
public:
    // A maximum of 0 or less becomes 1; the initial value is kept between 0 and the maximum.
    Semaphore(std::int32_t initialValue, std::int32_t maximumValue);
    virtual ~Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits, without time limit, until the value is above 0, then takes one.
    void Wait();
    // Waits count times; 0 or less does nothing.
    void Wait(std::int32_t count);
    void Signal();
    // Signals count times; 0 or less does nothing.
    void Signal(std::int32_t count);

    // The current value and the maximum, for diagnostics.
    std::int32_t GetValue() const;
    std::int32_t GetMaximum() const { return maximum_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::int32_t value_;
    const std::int32_t maximum_;
};

// The results of RunLoopWait.
enum RunLoopWaitResult : int {
    RunLoopWaitFinished = 1, // the run loop was shut down
    RunLoopWaitTimedOut = 2,
    RunLoopWaitConditionMet = 3,
};

// Runs the calling thread's run loop in the default mode, in slices of at most 2000 ms, until the
// condition (asked after every slice) holds, the time-out (milliseconds of clock time; negative for
// none) is spent, or the loop is shut down. A time-out of 0 runs one slice that handles only what is
// ready now. Time spent handling events counts against the time-out.
int RunLoopWait(const std::function<bool()>& condition, std::int64_t timeoutMs);

} // namespace Qel
