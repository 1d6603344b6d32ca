/*
 * Queues callbacks and timers from many threads and runs them on the one thread that owns the
 * loop. Posting stores work in the shared State under its mutex, then signals the idle wait and an
 * outside driver's wake handler. run, runMode, drain and processPending hold a ModeScope and hand
 * over to iterate, which takes ready work out under the lock and calls it with the lock released.
 * Callbacks, captured objects and handlers are kept clear of the mutex because they may call back
 * into the loop. The first thread to run an unowned loop becomes its owner.
 */
#include "mac/MainLoop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace mac {

namespace {

// A loop whose timers are always due cannot be drained; tests get this many iterations.
constexpr int kDrainIterationLimit = 10000;

// Shared between the timer map and an iteration's list of due timers, so a callback that cancels
// its own timer doesn't destroy itself while it runs.
struct Timer {
    TimerId id = 0;
    std::uint64_t dueMs = 0;
    std::uint64_t intervalMs = 0;
    bool repeats = false;
    bool isPerform = false;
    const void* target = nullptr;
    std::function<void()> callback;
    RunLoopModes modes;
};

// Outcome of a waited-for perform, guarded by the loop's mutex. done with ran false and no error
// means the request was dropped, while an error means fn threw.
struct Completion {
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

struct PerformItem {
    std::function<void()> fn;
    RunLoopModes modes;
    std::shared_ptr<Completion> completion; // set when the performer waits
};

// Saturating sum: with a = kForever - 5 and b = 10 the result is kForever, not a small wrapped
// number that would look overdue.
std::uint64_t addMs(std::uint64_t a, std::uint64_t b) {
    return a > Clock::kForever - b ? Clock::kForever : a + b;
}

} // namespace

struct MainLoop::State {
    mutable std::mutex mutex;
    // Declared before the alarm, which is built from it; members are constructed in this order and
    // destroyed in reverse.
    std::condition_variable wake;      // the loop's idle wait
    std::condition_variable delivered; // performers waiting for delivery
    ClockAlarm alarm{wake};
    // Atomic because ownership is checked without taking the mutex; the default id means that no
    // thread has claimed the loop yet.
    std::atomic<std::thread::id> owner{};
    std::deque<std::shared_ptr<PerformItem>> queue;
    std::map<TimerId, std::shared_ptr<Timer>> timers;
    TimerId nextTimerId = 1;
    // Modes being served, innermost last. It also holds the modes of processPending and drain,
    // which don't count in runDepth.
    std::vector<std::string> modeStack;
    int runDepth = 0;
    // Set by whoever posts work and cleared in the same locked step that collects it, so work
    // posted between that step and the idle wait ends the wait at once.
    bool wakeRequested = false;
    bool stopRequested = false;
    bool shutDown = false;
    std::set<std::string> commonModes;
    std::vector<std::shared_ptr<void>> deferred;
    std::function<void()> wakeHandler;
    // Set while an outside driver serves the loop: the mode it drives, and how a nested run waits.
    std::optional<std::string> drivenMode;
    std::function<void(std::chrono::microseconds)> nestedWait;

    State() { resetCommonModes(); }

    void resetCommonModes() { commonModes = {kDefaultRunLoopMode, kModalPanelRunLoopMode, kEventTrackingRunLoopMode}; }

    // As with the other members ending in Locked, the caller holds the mutex. Work registered for
    // kCommonModes is served in the modal panel mode, for instance, because that mode is in
    // commonModes; work registered for the default mode alone is not.
    bool servesLocked(const RunLoopModes& modes, const std::string& mode) const {
        if (mode == kCommonModes)
            return false; // a set of modes, not one to run in
        for (const auto& m : modes)
            if (m == mode || (m == kCommonModes && commonModes.count(mode)))
                return true;
        return false;
    }

    // The mode the loop serves now, when it runs.
    const std::string* runningModeLocked() const { return runDepth > 0 ? &modeStack.back() : nullptr; }

    // Queued work counts as deadline 0, which has always passed. With timers due at 500 and 300
    // the answer is 300, with a servable perform queued as well it is 0, and with nothing for this
    // mode it is empty.
    std::optional<std::uint64_t> nextDeadlineLocked(const std::string& mode) const {
        for (const auto& item : queue)
            if (servesLocked(item->modes, mode))
                return 0;
        std::optional<std::uint64_t> next;
        for (const auto& [id, t] : timers)
            if (servesLocked(t->modes, mode) && (!next || t->dueMs < *next))
                next = t->dueMs;
        return next;
    }

    // Something new may be due: wake the loop and bring its alarm forward when it serves modes.
    std::function<void()> announceLocked(const RunLoopModes& modes, std::uint64_t dueMs) {
        // Set even if the running mode doesn't serve the new work; the loop then makes one empty
        // pass and waits again. The handler is returned, not called, because the mutex is held
        // here and the handler may come back to the loop.
        wakeRequested = true;
        if (const std::string* mode = runningModeLocked(); mode && servesLocked(modes, *mode))
            alarm.lowerTo(dueMs);
        else if (!mode && drivenMode && servesLocked(modes, *drivenMode))
            alarm.lowerTo(dueMs);
        wake.notify_all();
        return wakeHandler;
    }

    void armForModeLocked(const std::string& mode) { alarm.arm(nextDeadlineLocked(mode).value_or(Clock::kForever)); }

    // Between runs: an outside driver's loop keeps its alarm at the driven mode's next deadline.
    void armBetweenRunsLocked() {
        if (drivenMode && wakeHandler)
            armForModeLocked(*drivenMode);
        else
            alarm.disarm();
    }

    // The idle wait of run and runMode: on the condition variable, or through the outside driver.
    ClockBlocker blockerLocked() {
        if (!nestedWait)
            return nullptr;
        // The lambda holds its own copy of the handler, so replacing or clearing nestedWait during
        // the wait doesn't destroy the function being called. The lock is taken again before
        // returning, as the caller's wait expects to hold it.
        return [wait = nestedWait](std::unique_lock<std::mutex>& lk, std::chrono::microseconds timeout) {
            lk.unlock();
            wait(timeout);
            lk.lock();
        };
    }
    // Empties the queue and the timers; the caller destroys what is returned outside the lock, since
    // a callback's captures may reach back into the loop.
    void dropAllLocked(std::vector<std::shared_ptr<PerformItem>>& items, std::vector<std::shared_ptr<Timer>>& dropped) {
        for (auto& item : queue) {
            // ran stays false, so the thread waiting in perform wakes and returns false.
            if (item->completion)
                item->completion->done = true;
            items.push_back(std::move(item));
        }
        queue.clear();
        for (auto& [id, t] : timers)
            dropped.push_back(std::move(t));
        timers.clear();
        delivered.notify_all();
        wake.notify_all();
    }
};

namespace {

// Owns a thread's own loop and shuts it down when the thread ends, releasing anyone waiting on it.
struct ThreadLoopHolder {
    std::shared_ptr<MainLoop> loop;
    ~ThreadLoopHolder() {
        if (loop)
            loop->shutdown();
    }
};

// Destroyed at thread exit. Others may still share the loop then, so the holder shuts it down
// explicitly and doesn't rely on the last reference going away.
thread_local ThreadLoopHolder t_threadLoop;

std::shared_ptr<MainLoop>& mainLoopPointer() {
    // Never destroyed: a thread left at work at the exit (one waiting on the terminal) may still post to it.
    static auto* loop = new std::shared_ptr<MainLoop>(std::make_shared<MainLoop>());
    return *loop;
}

// Marks the loop as running in a mode for the duration of a run, runMode or iteration.
class ModeScope {
public:
    // With running false only the mode is recorded: runDepth and the alarm stay as they were. As a
    // scope object it also restores the stack when a callback's exception leaves the run.
    ModeScope(MainLoop::State& s, const std::string& mode, bool running) : s_(s), running_(running) {
        std::lock_guard<std::mutex> g(s_.mutex);
        s_.modeStack.push_back(mode);
        if (running_) {
            ++s_.runDepth;
            s_.armForModeLocked(mode);
        }
    }
    ~ModeScope() {
        std::lock_guard<std::mutex> g(s_.mutex);
        s_.modeStack.pop_back();
        if (!running_)
            return;
        // After a nested run the alarm must go back to the outer mode's deadline, since the inner
        // mode may have served other timers.
        if (--s_.runDepth == 0)
            s_.armBetweenRunsLocked();
        else
            s_.armForModeLocked(s_.modeStack.back());
    }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    MainLoop::State& s_;
    bool running_;
};

// Claims an unowned loop for the caller. When the exchange fails it writes the present owner into
// none, so the second test accepts a thread that already owns the loop.
void checkLoopThread(MainLoop::State& s) {
    auto self = std::this_thread::get_id();
    std::thread::id none;
    if (s.owner.compare_exchange_strong(none, self) || none == self)
        return;
    throw std::logic_error("run loop run from a thread that does not own it");
}

// One iteration; returns how many performs and timers ran. The caller holds a ModeScope for mode.
std::size_t iterate(MainLoop::State& s, const std::string& mode) {
    std::vector<std::shared_ptr<PerformItem>> performs;
    std::vector<std::shared_ptr<Timer>> due;
    std::uint64_t now;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        s.wakeRequested = false;
        // Takes only what this mode serves and leaves the rest in order: from A (default), B
        // (modal), C (default), a default pass takes A and C and keeps B for later.
        for (auto it = s.queue.begin(); it != s.queue.end();) {
            if (s.servesLocked((*it)->modes, mode)) {
                performs.push_back(std::move(*it));
                it = s.queue.erase(it);
            } else {
                ++it;
            }
        }
        // Read after taking the queue: work posted once time reached a timer finds that timer due.
        now = Clock::monotonicMs();
        for (const auto& [id, t] : s.timers)
            if (t->dueMs <= now && s.servesLocked(t->modes, mode))
                due.push_back(t);
    }
    std::sort(due.begin(), due.end(),
              [](const auto& a, const auto& b) { return a->dueMs != b->dueMs ? a->dueMs < b->dueMs : a->id < b->id; });

    std::size_t ran = 0;
    // A callback that throws doesn't stop the others. The first exception nobody waits for is kept
    // and rethrown once all the work and the deferred releases are done; later ones are dropped.
    std::exception_ptr firstError;
    for (auto& item : performs) {
        std::exception_ptr error;
        try {
            item->fn();
        } catch (...) {
            error = std::current_exception();
        }
        ++ran;
        if (item->completion) {
            // The waiter reads these fields under the same mutex, so it sees the result complete
            // once done is true.
            std::lock_guard<std::mutex> g(s.mutex);
            item->completion->done = true;
            item->completion->ran = !error;
            item->completion->error = error;
            s.delivered.notify_all();
        } else if (error && !firstError) {
            firstError = error;
        }
    }
    // Captures are destroyed here, on the loop's thread and without the lock, before any timer
    // fires.
    performs.clear();

    for (auto& t : due) {
        {
            std::lock_guard<std::mutex> g(s.mutex);
            auto it = s.timers.find(t->id);
            if (it == s.timers.end())
                continue; // cancelled by an earlier callback of this iteration
            // Done before the callback, so that a repeating timer can cancel itself from inside
            // it. Due at 100 with interval 30 and now 175, it moves on by 30 * (75 / 30 + 1) = 90
            // to 190: one fire stands for the missed ones and the rhythm is kept.
            if (t->repeats)
                t->dueMs = addMs(t->dueMs, t->intervalMs * ((now - t->dueMs) / t->intervalMs + 1));
            else
                s.timers.erase(it);
        }
        try {
            t->callback();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
        ++ran;
    }
    due.clear();

    // Swapped out first because a destructor may call deferRelease again, which needs the mutex;
    // such an object goes into the emptied list and waits for a later pass.
    std::vector<std::shared_ptr<void>> released;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        released.swap(s.deferred);
    }
    released.clear();

    if (firstError)
        std::rethrow_exception(firstError);
    return ran;
}

} // namespace

MainLoop::MainLoop() : s_(std::make_unique<State>()) {}

MainLoop::~MainLoop() {
    shutdown();
}

MainLoop& MainLoop::main() {
    return *mainLoopPointer();
}

// Until the main loop has an owner no thread counts as the main one, so a caller gets a loop of
// its own.
MainLoop& MainLoop::current() {
    if (isMainThread())
        return main();
    if (!t_threadLoop.loop) {
        t_threadLoop.loop = std::make_shared<MainLoop>();
        // Owned from the start, so a waited-for perform from this thread runs directly and doesn't
        // wait for a loop that the same thread would have to run.
        t_threadLoop.loop->s_->owner = std::this_thread::get_id();
    }
    return *t_threadLoop.loop;
}

void MainLoop::setMainThread() {
    State& s = *main().s_;
    std::lock_guard<std::mutex> g(s.mutex);
    auto self = std::this_thread::get_id();
    // Rebinding during a run would leave two threads believing that they may serve the loop.
    if (s.runDepth > 0 && s.owner.load() != self)
        throw std::logic_error("the main loop is running on another thread");
    s.owner = self;
}

bool MainLoop::isMainThread() {
    return main().s_->owner.load() == std::this_thread::get_id();
}

bool MainLoop::performOnMain(std::function<void()> fn, bool waitUntilDone, RunLoopModes modes) {
    return main().perform(std::move(fn), waitUntilDone, std::move(modes));
}

void MainLoop::deferRelease(std::shared_ptr<void> object) {
    if (!object)
        return;
    // Creates the thread's loop if it has none yet, so the object always has a list to wait in.
    State& s = *current().s_;
    std::lock_guard<std::mutex> g(s.mutex);
    s.deferred.push_back(std::move(object));
}

bool MainLoop::isLoopThread() const {
    return s_->owner.load() == std::this_thread::get_id();
}

std::thread::id MainLoop::loopThread() const {
    return s_->owner.load();
}

std::optional<std::string> MainLoop::currentMode() const {
    std::lock_guard<std::mutex> g(s_->mutex);
    if (s_->modeStack.empty())
        return std::nullopt;
    return s_->modeStack.back();
}

void MainLoop::addCommonMode(const std::string& mode) {
    std::lock_guard<std::mutex> g(s_->mutex);
    s_->commonModes.insert(mode);
    // Work registered for kCommonModes may become servable in the mode now running, so the idle
    // loop has to look again.
    s_->wakeRequested = true;
    s_->wake.notify_all();
}

void MainLoop::run() {
    State& s = *s_;
    checkLoopThread(s);
    ModeScope scope(s, kDefaultRunLoopMode, true);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(s.mutex);
            if (s.shutDown)
                return;
            // Checked before each pass: a stop that is already pending returns without running
            // anything, and one made by a callback takes effect after the current pass. Clearing
            // the flag means that one stop ends one run, the innermost.
            if (s.stopRequested) {
                s.stopRequested = false;
                return;
            }
        }
        if (iterate(s, kDefaultRunLoopMode) > 0)
            continue;
        std::unique_lock<std::mutex> lk(s.mutex);
        // Computed under the lock that the wait then uses, so no new timer can slip in between the
        // two.
        auto next = s.nextDeadlineLocked(kDefaultRunLoopMode).value_or(Clock::kForever);
        Clock::waitUntilDeadline(
            lk, s.wake, next, [&] { return s.wakeRequested || s.stopRequested || s.shutDown; }, ClockWait::Passive,
            &s.alarm, s.blockerLocked());
    }
}

bool MainLoop::runMode(const std::string& mode, std::uint64_t untilMs) {
    State& s = *s_;
    checkLoopThread(s);
    ModeScope scope(s, mode, true);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(s.mutex);
            if (s.shutDown)
                return false;
        }
        // Comes before the date check, so a date already past, such as 0, still gets one pass over
        // what is ready.
        if (iterate(s, mode) > 0)
            return true;
        std::unique_lock<std::mutex> lk(s.mutex);
        if (s.shutDown || Clock::monotonicMs() >= untilMs)
            return false;
        auto next = std::min(s.nextDeadlineLocked(mode).value_or(Clock::kForever), untilMs);
        // Without an end date the wait is passive, as in run; with one it counts as a sleep
        // towards that date.
        Clock::waitUntilDeadline(
            lk, s.wake, next, [&] { return s.wakeRequested || s.shutDown; },
            untilMs == Clock::kForever ? ClockWait::Passive : ClockWait::Sleep, &s.alarm, s.blockerLocked());
    }
}

// runMode returns after each pass that did something, hence the loop. Unlike runMode, a date
// already past runs nothing.
void MainLoop::runUntil(std::uint64_t untilMs, const std::string& mode) {
    while (!isShutDown() && Clock::monotonicMs() < untilMs)
        runMode(mode, untilMs);
}

void MainLoop::stop() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(s_->mutex);
        s_->stopRequested = true;
        s_->wake.notify_all();
        handler = s_->wakeHandler;
    }
    if (handler)
        handler();
}

TimerId MainLoop::addTimer(std::uint64_t intervalMs, bool repeats, std::function<void()> callback, RunLoopModes modes) {
    if (!callback)
        return 0;
    auto t = std::make_shared<Timer>();
    // The minimum of 1 also keeps iterate from dividing by zero when it reschedules the timer.
    t->intervalMs = repeats ? std::max<std::uint64_t>(intervalMs, 1) : intervalMs;
    t->repeats = repeats;
    t->callback = std::move(callback);
    t->modes = std::move(modes);
    // From the next whole millisecond, so that a timer never fires early; without a delay it is due at once (the
    // next whole millisecond would hold a perform after the current event back by up to a millisecond, and a
    // driver waiting in whole milliseconds by one more).
    const std::uint64_t nowUs = Clock::monotonicUs();
    // At 5200 us with interval 10, now rounds up to 6 and the timer is due at 16 ms; rounding down
    // would give 15 ms, only 9.8 ms later. With interval 0 it is due at 5 ms, which has already
    // been reached.
    t->dueMs = t->intervalMs == 0 ? nowUs / 1000 : addMs((nowUs + 999) / 1000, t->intervalMs);
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(s_->mutex);
        if (s_->shutDown)
            return 0;
        t->id = s_->nextTimerId++;
        s_->timers[t->id] = t;
        handler = s_->announceLocked(t->modes, t->dueMs);
    }
    if (handler)
        handler();
    return t->id;
}

// A repeating timer is still in the map during its own callback, so this returns true there; a
// one-shot has already been erased and gives false.
bool MainLoop::cancelTimer(TimerId id) {
    std::shared_ptr<Timer> dropped;
    std::lock_guard<std::mutex> g(s_->mutex);
    auto it = s_->timers.find(id);
    if (it == s_->timers.end())
        return false;
    dropped = std::move(it->second); // destroyed after the lock is let go
    s_->timers.erase(it);
    return true;
}

TimerId MainLoop::performAfterDelay(std::uint64_t delayMs, std::function<void()> fn, RunLoopModes modes,
                                    const void* target) {
    TimerId id = addTimer(delayMs, false, std::move(fn), std::move(modes));
    if (id == 0)
        return 0;
    std::lock_guard<std::mutex> g(s_->mutex);
    // The lock was released after addTimer, so the loop may already have fired and erased the
    // timer; the id is returned all the same.
    if (auto it = s_->timers.find(id); it != s_->timers.end()) {
        it->second->isPerform = true;
        it->second->target = target;
    }
    return id;
}

void MainLoop::cancelPerforms(const void* target) {
    // Declared before the lock guard and so destroyed after it: the captures die with the mutex
    // released.
    std::vector<std::shared_ptr<Timer>> dropped;
    std::lock_guard<std::mutex> g(s_->mutex);
    for (auto it = s_->timers.begin(); it != s_->timers.end();) {
        if (it->second->isPerform && (!target || it->second->target == target)) {
            dropped.push_back(std::move(it->second));
            it = s_->timers.erase(it);
        } else {
            ++it;
        }
    }
}

bool MainLoop::perform(std::function<void()> fn, bool waitUntilDone, RunLoopModes modes) {
    if (!fn)
        return false;
    // Queued, this request would block the very thread that has to serve it. Run directly, it
    // ignores modes, and an exception goes straight to the caller.
    if (waitUntilDone && isLoopThread()) {
        fn();
        return true;
    }
    auto item = std::make_shared<PerformItem>();
    item->fn = std::move(fn);
    item->modes = std::move(modes);
    if (waitUntilDone)
        item->completion = std::make_shared<Completion>();
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(s_->mutex);
        // Tested under the lock that shutdown holds while it empties the queue, so no request can
        // enter afterwards and leave its performer waiting.
        if (s_->shutDown)
            return false;
        s_->queue.push_back(item);
        handler = s_->announceLocked(item->modes, 0);
    }
    if (handler)
        handler();
    if (!waitUntilDone)
        return true;
    std::shared_ptr<Completion> completion = item->completion;
    item.reset(); // the loop owns the request now; its captures die where it ran or was dropped
    std::unique_lock<std::mutex> lk(s_->mutex);
    Clock::waitUntil(lk, s_->delivered, Clock::kForever, [&] { return completion->done; });
    if (completion->error)
        std::rethrow_exception(completion->error);
    // False here means that shutdown or reset dropped the request before it ran.
    return completion->ran;
}

std::optional<std::uint64_t> MainLoop::processPending(const std::string& mode) {
    State& s = *s_;
    checkLoopThread(s);
    {
        // The inner block ends the scope before the lock below is taken; the scope's destructor
        // locks the same mutex and would deadlock otherwise.
        ModeScope scope(s, mode, false);
        iterate(s, mode);
    }
    std::lock_guard<std::mutex> g(s.mutex);
    // Inside a nested run the alarm belongs to the running mode, so the driven mode is neither
    // changed nor armed.
    if (s.wakeHandler && s.runDepth == 0) {
        s.drivenMode = mode;
        s.armForModeLocked(mode);
    }
    return s.nextDeadlineLocked(mode);
}

std::size_t MainLoop::drain(const std::string& mode) {
    State& s = *s_;
    checkLoopThread(s);
    ModeScope scope(s, mode, false);
    std::size_t total = 0;
    // Repeated because work queued by a callback is only collected by the next pass; the limit
    // ends the loop even if callbacks keep posting.
    for (int i = 0; i < kDrainIterationLimit; ++i) {
        std::size_t ran = iterate(s, mode);
        if (ran == 0)
            break;
        total += ran;
    }
    return total;
}

void MainLoop::setWakeHandler(std::function<void()> handler, const std::string& drivenMode) {
    std::function<void()> old;
    std::lock_guard<std::mutex> g(s_->mutex);
    // The old handler is moved out and destroyed after the lock is released, since its captures
    // may reach the loop.
    old = std::move(s_->wakeHandler);
    s_->wakeHandler = std::move(handler);
    s_->alarm.setWakeUp(s_->wakeHandler);
    if (s_->wakeHandler)
        s_->drivenMode = drivenMode;
    else
        s_->drivenMode.reset();
    // During a run the alarm keeps serving the running mode; the scope sets it for the driver when
    // the run ends.
    if (s_->runDepth == 0)
        s_->armBetweenRunsLocked();
}

void MainLoop::setNestedWaitHandler(std::function<void(std::chrono::microseconds)> wait) {
    std::function<void(std::chrono::microseconds)> old;
    std::lock_guard<std::mutex> g(s_->mutex);
    old = std::move(s_->nestedWait);
    s_->nestedWait = std::move(wait);
}

void MainLoop::shutdown() {
    std::vector<std::shared_ptr<PerformItem>> items;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<void>> released;
    {
        std::lock_guard<std::mutex> g(s_->mutex);
        // Set in the same locked step that empties the queue and timers, so work is either dropped
        // here or refused by perform and addTimer.
        s_->shutDown = true;
        s_->dropAllLocked(items, timers);
        // If a run is active, its ModeScope settles the alarm on the way out.
        if (s_->runDepth == 0)
            s_->alarm.disarm(); // nothing is left for a driven loop to hold time for
        released.swap(s_->deferred);
    }
}

bool MainLoop::isShutDown() const {
    std::lock_guard<std::mutex> g(s_->mutex);
    return s_->shutDown;
}

void MainLoop::reset() {
    std::vector<std::shared_ptr<PerformItem>> items;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<void>> released;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> g(s_->mutex);
        if (s_->runDepth > 0)
            throw std::logic_error("a run loop cannot be reset while it runs");
        // The owner thread and nextTimerId are kept: the loop stays bound to its thread, and an id
        // from before the reset can't match a new timer.
        s_->dropAllLocked(items, timers);
        released.swap(s_->deferred);
        handler = std::move(s_->wakeHandler);
        s_->wakeHandler = nullptr;
        s_->alarm.setWakeUp(nullptr);
        s_->drivenMode.reset();
        s_->nestedWait = nullptr;
        s_->alarm.disarm();
        s_->shutDown = false;
        s_->stopRequested = false;
        s_->wakeRequested = false;
        s_->resetCommonModes();
    }
}

} // namespace mac
