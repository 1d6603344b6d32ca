/*
 * Runs a subclass's run() on a thread of its own and then delivers the completion on the main
 * thread. Each start gets a token, which travels through open() to finish(), so a body or
 * completion left over from an abandoned start recognises that it is stale. threadLock_ guards the
 * tokens, delegate, callback and dictionary, but is not held during run(), which may therefore use
 * the thread dictionary.
 */
#include "services/BackgroundThread.h"

#include "mac/Clock.h"
#include "mac/MainLoop.h"
#include "mac/ProgramThreads.h"
#include "platform/network/TeskLibAdapterInfo.h"

void BackgroundThread::startWithDelegate(std::shared_ptr<void> delegate, Callback callback) {
    std::uint64_t token = 0;
    {
        std::lock_guard<std::mutex> g(threadLock_);
        delegate_ = std::move(delegate);
        callback_ = std::move(callback);
        // With a body already running, only the delegate and callback are replaced; that body's
        // completion then goes to the new pair.
        if (runningToken_ != 0)
            return;
        // Marked running here rather than by the new thread, so that running() holds from the start
        // and a second start in quick succession starts no second body.
        token = runningToken_ = startToken_ = nextToken_++;
    }
    // The program joins the thread when its body has returned (a short one: nothing stops it early).
    mac::ProgramThreads::start([self = shared_from_this(), token] { self->open(token); });
}

bool BackgroundThread::running() const {
    std::lock_guard<std::mutex> g(threadLock_);
    return runningToken_ != 0;
}

void BackgroundThread::abandonThread() {
    // finish() holds threadLock_ around the callback and the mutex is not recursive, so a call
    // from within the callback has to return before locking.
    if (finishing_.load())
        return;
    // Declared before the guard so that it is destroyed after the unlock: if this was the last
    // reference, the delegate's destructor runs without threadLock_ held.
    std::shared_ptr<void> delegate;
    std::lock_guard<std::mutex> g(threadLock_);
    delegate = std::move(delegate_);
    callback_ = nullptr;
    runningToken_ = 0;
    startToken_ = 0;
    bgThread_.reset();
}

void BackgroundThread::setThreadObject(std::any value, const std::string& key) {
    std::lock_guard<std::mutex> g(threadLock_);
    if (bgThread_)
        bgThread_->set(key, std::move(value));
}

std::any BackgroundThread::threadObjectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> g(threadLock_);
    return bgThread_ ? bgThread_->get(key) : std::any();
}

void BackgroundThread::open(std::uint64_t token) {
    {
        std::lock_guard<std::mutex> g(threadLock_);
        // After start 1, abandon and start 2, body 1 finds token 2 here and leaves the dictionary
        // alone.
        if (runningToken_ == token)
            bgThread_ = mac::ThreadDictionary::current();
    }
    run();
    {
        std::lock_guard<std::mutex> g(threadLock_);
        // Only runningToken_ is cleared; startToken_ stays, as finish() still has to match it.
        if (runningToken_ == token) {
            runningToken_ = 0;
            bgThread_.reset();
        }
    }
    mac::MainLoop::performOnMain([self = shared_from_this(), token] { self->finish(token); }, false);
}

void BackgroundThread::finish(std::uint64_t token) {
    finishing_ = true;
    {
        std::lock_guard<std::mutex> g(threadLock_);
        if (delegate_ && callback_ && startToken_ == token)
            callback_(this);
    }
    finishing_ = false;
}

void VazavevAduroroWiredDetectionThread::run() {
    wiredLAN_ = false;
    for (const TeskLibAdapterInfoRef& adapter : TeskLibAdapterInfo::enumerateWiredAdapters()) {
        const std::optional<std::string>& router = adapter->routerIP();
        if (router && *router != "0.0.0.0") {
            wiredLAN_ = true;
            break;
        }
    }
    // The result is already stored; the pause keeps the thread running, and its completion
    // waiting, for at least a second.
    mac::Clock::sleepMs(1000);
}
