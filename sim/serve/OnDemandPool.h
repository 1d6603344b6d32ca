#pragma once
// A cpp-httplib task queue that starts its worker threads as requests need them, up to a cap, and
// keeps them for later requests. httplib's own pool starts all of its threads with the server: a
// router with room for 64 slow clients started 64 threads though a test or the demo keeps two or three
// busy, and every thread costs its stack and, under the sanitizers, a fake stack and its shadow.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace simserve {

class OnDemandPool : public httplib::TaskQueue {
public:
    explicit OnDemandPool(std::size_t maxThreads);
    ~OnDemandPool() override;

    OnDemandPool(const OnDemandPool&) = delete;
    OnDemandPool& operator=(const OnDemandPool&) = delete;

    // Queues the task; a new thread starts when no started one is free and the cap allows. Past the
    // cap, tasks wait for the next free thread, as in httplib's pool.
    void enqueue(std::function<void()> task) override;
    // Runs what is queued, then ends and joins every thread. Tasks queued afterwards are dropped.
    void shutdown() override;

    std::size_t threadCount() const;
    // Started threads waiting for a task.
    std::size_t idleThreads() const;

private:
    void work();

    const std::size_t maxThreads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace simserve
