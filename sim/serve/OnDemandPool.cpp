/*
 * Workers share one queue, guarded by one mutex together with the idle count and the stop flag. A
 * task goes to a waiting worker or causes a new one to start, and a worker returns only when
 * stopping is set and the queue is empty.
 */
#include "serve/OnDemandPool.h"

namespace simserve {

// With a cap of 0 no thread would ever start and queued tasks would wait forever.
OnDemandPool::OnDemandPool(std::size_t maxThreads) : maxThreads_(maxThreads == 0 ? 1 : maxThreads) {}

OnDemandPool::~OnDemandPool() {
    shutdown();
}

void OnDemandPool::enqueue(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    if (stopping_)
        return;
    tasks_.push_back(std::move(task));
    // Every idle thread takes one queued task; start another only for a task none of them will take.
    if (tasks_.size() > idle_ && threads_.size() < maxThreads_)
        threads_.emplace_back([this] { work(); });
    else
        wake_.notify_one();
}

void OnDemandPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        // Joining happens outside the lock, which the workers need to finish. A second call, such
        // as the destructor's, finds no threads to join.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& thread : threads)
        thread.join();
}

std::size_t OnDemandPool::threadCount() const {
    std::unique_lock lock(mutex_);
    return threads_.size();
}

std::size_t OnDemandPool::idleThreads() const {
    std::unique_lock lock(mutex_);
    return idle_;
}

void OnDemandPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
        --idle_;
        if (tasks_.empty())
            return; // stopping, nothing left to run
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Released while the task runs, so other workers and enqueue can go on.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace simserve
