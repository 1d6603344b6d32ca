#include "mac/ProgramThreads.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace mac {

namespace {

struct Entry {
    std::thread thread;
    std::function<void()> stop;
    bool stoppable = false; // it came with a stop function
    bool ended = false;     // the work has returned; what is left is the thread's own end
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::thread::id, Entry> entries;
    bool exitHookRegistered = false;
    pid_t process = 0; // whose threads these are: a forked child has none of them
};

// Never destroyed: the exit handler and threads that end during the exit use it.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

void joinAtExit() {
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> g(r.lock);
        if (r.process != ::getpid())
            return;
    }
    ProgramThreads::joinAll();
}

// Takes the entries whose work has returned, but the calling thread's own; the caller joins them
// without the lock.
std::vector<std::thread> takeEnded(Registry& r) {
    std::vector<std::thread> ended;
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = r.entries.begin(); it != r.entries.end();) {
        if (it->second.ended && it->first != self) {
            ended.push_back(std::move(it->second.thread));
            it = r.entries.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

void joinEach(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

} // namespace

std::thread::id ProgramThreads::start(std::function<void()> work, std::function<void()> stop) {
    joinEnded();
    Registry& r = registry();
    // The lock is held until the entry is recorded, so the new thread finds it when its work returns.
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.exitHookRegistered) {
        r.process = ::getpid();
        r.exitHookRegistered = std::atexit(joinAtExit) == 0;
    }
    std::thread thread([work = std::move(work)]() mutable {
        work();
        work = nullptr; // what the work kept goes on this thread, before anyone may join it
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.entries.find(std::this_thread::get_id());
        if (it != r.entries.end()) {
            it->second.ended = true;
            it->second.stop = nullptr;
        }
        r.changed.notify_all();
    });
    const std::thread::id id = thread.get_id();
    const bool stoppable = static_cast<bool>(stop);
    r.entries.emplace(id, Entry{std::move(thread), std::move(stop), stoppable, false});
    return id;
}

void ProgramThreads::joinEnded() {
    Registry& r = registry();
    std::vector<std::thread> ended;
    {
        std::lock_guard<std::mutex> g(r.lock);
        ended = takeEnded(r);
    }
    joinEach(ended);
}

bool ProgramThreads::join(std::thread::id id) {
    if (id == std::thread::id{} || id == std::this_thread::get_id())
        return false;
    Registry& r = registry();
    std::thread thread;
    {
        std::unique_lock<std::mutex> g(r.lock);
        r.changed.wait(g, [&] {
            const auto it = r.entries.find(id);
            return it == r.entries.end() || it->second.ended;
        });
        const auto it = r.entries.find(id);
        if (it == r.entries.end())
            return false;
        thread = std::move(it->second.thread);
        r.entries.erase(it);
    }
    if (thread.joinable())
        thread.join();
    return true;
}

bool ProgramThreads::joinAll(std::chrono::milliseconds grace) {
    Registry& r = registry();
    const std::thread::id self = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Only a thread that was asked to stop is waited for; one that nothing stops would only hold up the exit.
    const auto stoppedEnded = [&] {
        for (const auto& [id, entry] : r.entries)
            if (!entry.ended && entry.stoppable && id != self)
                return false;
        return true;
    };
    for (;;) {
        // Each thread still at work is asked once to stop, without the lock: a stop function may take
        // locks of its own that its thread holds while it ends.
        std::vector<std::function<void()>> stops;
        {
            std::lock_guard<std::mutex> g(r.lock);
            for (auto& [id, entry] : r.entries)
                if (!entry.ended && entry.stop)
                    stops.push_back(std::exchange(entry.stop, nullptr));
        }
        for (const std::function<void()>& stop : stops)
            stop();
        std::vector<std::thread> ended;
        bool done = false;
        {
            std::unique_lock<std::mutex> g(r.lock);
            const bool returned = r.changed.wait_until(g, deadline, stoppedEnded);
            ended = takeEnded(r);
            // Another round only for a stoppable thread started meanwhile, within the grace.
            bool startedMeanwhile = false;
            for (const auto& [id, entry] : r.entries)
                startedMeanwhile = startedMeanwhile || (entry.stop && !entry.ended);
            done = !returned || !startedMeanwhile;
        }
        joinEach(ended);
        if (done || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    std::lock_guard<std::mutex> g(r.lock);
    return r.entries.size() == (r.entries.count(self) ? 1u : 0u);
}

std::size_t ProgramThreads::count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.entries.size();
}

} // namespace mac
