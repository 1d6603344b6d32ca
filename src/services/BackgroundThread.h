#pragma once
// The base of the application's short-lived helper threads. A subclass puts its work in run(); the base
// runs it on a thread of its own (one of the program's threads, joined when it has ended), gives it a thread dictionary
// while it runs, and when run() returns performs the completion callback on the main thread, unless the owner abandoned
// the thread in the meantime. The owner's side (start, running, abandon) is used on the main thread.
//
// The object must be owned by a shared pointer: the thread and the completion keep it alive until the
// callback has run.

#include "mac/ThreadDictionary.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class BackgroundThread : public std::enable_shared_from_this<BackgroundThread> {
public:
    using Callback = std::function<void(BackgroundThread*)>;

    BackgroundThread() = default;
    virtual ~BackgroundThread() = default;
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // Keeps the delegate and the callback (a member of the delegate taking this object) and starts the
    // thread when none runs.
    template <class Delegate>
    void startWithDelegate(const std::shared_ptr<Delegate>& delegate, void (Delegate::*callback)(BackgroundThread*)) {
        Delegate* raw = delegate.get();
        startWithDelegate(std::static_pointer_cast<void>(delegate),
                          [raw, callback](BackgroundThread* thread) { (raw->*callback)(thread); });
    }
    void startWithDelegate(std::shared_ptr<void> delegate, Callback callback);

    // True from the start until run() has returned (or the thread was abandoned).
    bool running() const;
    // Lets the delegate go and forgets the thread: running() turns false at once, the body runs on to its
    // end and no callback follows. Does nothing while the callback runs.
    void abandonThread();

protected:
    // The thread body.
    virtual void run() {}
    // The running thread's dictionary: without a running thread a write is dropped and a read gives none.
    void setThreadObject(std::any value, const std::string& key);
    std::any threadObjectForKey(const std::string& key) const;

private:
    void open(std::uint64_t token);
    void finish(std::uint64_t token);

    mutable std::mutex threadLock_;
    std::shared_ptr<mac::ThreadDictionary> bgThread_;
    std::shared_ptr<void> delegate_;
    Callback callback_;
    // The start the thread belongs to (0: none runs); a body and a completion only act for their own.
    std::uint64_t runningToken_ = 0;
    std::uint64_t startToken_ = 0;
    std::uint64_t nextToken_ = 1;
    std::atomic<bool> finishing_{false};
};

// Whether a wired adapter of the Mac has a router address; the instructions page chooses its next page
// by it.
class VazavevAduroroWiredDetectionThread : public BackgroundThread {
public:
    bool isWiredLAN() const { return wiredLAN_.load(); }

protected:
    void run() override;

private:
    std::atomic<bool> wiredLAN_{false};
};
