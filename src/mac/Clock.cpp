#include "mac/Clock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mac {

// One deadline virtual time keeps track of. owner is the thread that acts on it; cv is notified
// whenever time moves or the set of deadlines changes (null: the clock's own condition).
struct ClockAlarm::Entry {
    std::int64_t deadlineUs = 0;
    std::thread::id owner;
    std::condition_variable* cv = nullptr;
    bool registered = false;
    std::function<void()> wakeUp;
};

namespace {

using Steady = std::chrono::steady_clock;
using System = std::chrono::system_clock;
using Entry = ClockAlarm::Entry;

constexpr std::int64_t kNeverUs = std::numeric_limits<std::int64_t>::max();
// Condition waits cannot be woken under their own mutex by the clock (that would invert the lock
// order), so a wake-up can slip past one about to block; it looks again after this much real time.
constexpr auto kMissedWakeBackstop = std::chrono::milliseconds(1);
// Real waits are cut into slices so that huge time-outs never overflow the standard clocks.
constexpr std::int64_t kLongestRealSliceUs = 3600LL * 1000 * 1000;

struct State {
    std::mutex lock;
    std::condition_variable changed; // sleepers and advance() wait here
    ClockMode mode = ClockMode::Real;
    double scale = 1.0;
    // The counter read baseUs when the mode was set, at realBase; the wall clock read wallBase.
    std::int64_t baseUs = 0;
    Steady::time_point realBase = Steady::now();
    System::time_point wallBase = System::now();
    std::int64_t virtualUs = 0;
    std::vector<Entry*> entries;
    // The wait each thread is blocked in; its other deadlines cannot hold time meanwhile.
    std::unordered_map<std::thread::id, Entry*> blockedIn;
};

State& state() {
    // Never destroyed: a thread left at work at the exit (one waiting on the terminal) may still read the clock.
    static State* s = new State;
    return *s;
}

std::int64_t msToUs(std::uint64_t ms) {
    if (ms > static_cast<std::uint64_t>(kNeverUs / 1000))
        return kNeverUs;
    return static_cast<std::int64_t>(ms) * 1000;
}

std::int64_t addUs(std::int64_t a, std::int64_t b) {
    return a > kNeverUs - b ? kNeverUs : a + b;
}

std::int64_t nowUsLocked(const State& s) {
    if (s.mode == ClockMode::Virtual)
        return s.virtualUs;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - s.realBase).count();
    if (s.mode == ClockMode::Scaled)
        return s.baseUs + static_cast<std::int64_t>(static_cast<double>(elapsed) * s.scale);
    return s.baseUs + elapsed;
}

System::time_point wallNowLocked(const State& s) {
    if (s.mode == ClockMode::Real)
        return System::now();
    return s.wallBase +
           std::chrono::duration_cast<System::duration>(std::chrono::microseconds(nowUsLocked(s) - s.baseUs));
}

// Real time to wait for clockUs of clock time, at least 1 us so that callers never spin.
std::chrono::microseconds realSliceLocked(const State& s, std::int64_t clockUs) {
    double us = static_cast<double>(std::min(clockUs, kLongestRealSliceUs));
    if (s.mode == ClockMode::Scaled)
        us /= s.scale;
    return std::chrono::microseconds(std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(us))));
}

void notifyAllLocked(State& s) {
    s.changed.notify_all();
    for (Entry* e : s.entries)
        if (e->cv)
            e->cv->notify_all();
}

// An alarm's deadline is read only by whoever moves virtual time: in real or scaled time nobody waits on a change
// of it, and telling every waiting thread of each one would only wake them for nothing.
void alarmChangedLocked(State& s) {
    if (s.mode == ClockMode::Virtual)
        notifyAllLocked(s);
}

void registerLocked(State& s, Entry* e) {
    if (e->registered)
        return;
    s.entries.push_back(e);
    e->registered = true;
}

void unregisterLocked(State& s, Entry* e) {
    if (!e->registered)
        return;
    s.entries.erase(std::find(s.entries.begin(), s.entries.end(), e));
    e->registered = false;
}

void leaveWaitLocked(State& s, std::thread::id self, Entry* e) {
    auto it = s.blockedIn.find(self);
    if (it != s.blockedIn.end() && it->second == e)
        s.blockedIn.erase(it);
}

// A reached deadline holds time while the thread that will act on it is either blocked in exactly
// that wait (it is about to wake) or running (it will come back to it). The mover's own deadlines
// never hold it: it cannot act on them while it moves time.
bool dueDeadlineHoldsLocked(const State& s, std::thread::id mover) {
    for (const Entry* e : s.entries) {
        if (e->owner == mover || e->deadlineUs > s.virtualUs)
            continue;
        auto it = s.blockedIn.find(e->owner);
        if (it == s.blockedIn.end() || it->second == e)
            return true;
    }
    return false;
}

std::int64_t nextDeadlineLocked(const State& s, std::int64_t limitUs) {
    std::int64_t next = limitUs;
    for (const Entry* e : s.entries)
        if (e->deadlineUs > s.virtualUs && e->deadlineUs < next)
            next = e->deadlineUs;
    return next;
}

// One step of virtual time towards limitUs: to the next deadline on the way, or nothing when a
// reached deadline still holds time. Returns whether time moved.
bool stepTowardsLocked(State& s, std::thread::id mover, std::int64_t limitUs) {
    if (s.virtualUs >= limitUs || dueDeadlineHoldsLocked(s, mover))
        return false;
    s.virtualUs = nextDeadlineLocked(s, limitUs);
    notifyAllLocked(s);
    for (Entry* e : s.entries)
        if (e->wakeUp && e->deadlineUs <= s.virtualUs)
            e->wakeUp();
    return true;
}

std::int64_t sleepUntilUs(std::int64_t deadlineUs) {
    auto& s = state();
    auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lk(s.lock);
    for (;;) {
        std::int64_t now = nowUsLocked(s);
        if (now >= deadlineUs)
            return now;
        if (s.mode != ClockMode::Virtual) {
            // On the clock's condition, so that a mode change re-plans the rest of the sleep.
            s.changed.wait_for(lk, realSliceLocked(s, deadlineUs - now));
            continue;
        }
        Entry e;
        e.deadlineUs = deadlineUs;
        e.owner = self;
        registerLocked(s, &e);
        s.blockedIn[self] = &e;
        notifyAllLocked(s);
        while (s.mode == ClockMode::Virtual && s.virtualUs < deadlineUs) {
            if (!stepTowardsLocked(s, self, deadlineUs))
                s.changed.wait(lk);
        }
        leaveWaitLocked(s, self, &e);
        unregisterLocked(s, &e);
        notifyAllLocked(s);
    }
}

// Leaves the virtual bookkeeping of a condition wait however the wait ends (pred may throw).
class ConditionWaitScope {
public:
    ConditionWaitScope(State& s, Entry* entry, bool temporary)
        : s_(s), entry_(entry), temporary_(temporary), self_(std::this_thread::get_id()) {}
    ~ConditionWaitScope() {
        std::lock_guard<std::mutex> g(s_.lock);
        leaveLocked();
    }
    // Enters (or re-enters after a mode change) with the given deadline.
    void enterLocked(std::int64_t deadlineUs) {
        // Only a change is announced: waiters that wake each other for nothing would never rest.
        if (entered_ && entry_->registered && entry_->deadlineUs == deadlineUs)
            return;
        if (!entry_->registered)
            entry_->owner = self_;
        entry_->deadlineUs = deadlineUs;
        registerLocked(s_, entry_);
        s_.blockedIn[self_] = entry_;
        entered_ = true;
        notifyAllLocked(s_);
    }
    void leaveLocked() {
        if (!entered_)
            return;
        leaveWaitLocked(s_, self_, entry_);
        if (temporary_)
            unregisterLocked(s_, entry_);
        entered_ = false;
        notifyAllLocked(s_);
    }
    bool entered() const { return entered_; }
    std::thread::id self() const { return self_; }

private:
    State& s_;
    Entry* entry_;
    bool temporary_;
    bool entered_ = false;
    std::thread::id self_;
};

bool conditionWaitUntilUs(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::int64_t deadlineUs,
                          const std::function<bool()>& pred, ClockWait style, ClockAlarm::Entry* alarm,
                          const ClockBlocker& blocker) {
    const auto block = [&](std::chrono::microseconds timeout) {
        if (blocker)
            blocker(lock, timeout);
        else if (timeout == std::chrono::microseconds::max())
            cv.wait(lock);
        else
            cv.wait_for(lock, timeout);
    };
    auto& s = state();
    Entry temporary;
    temporary.cv = &cv;
    ConditionWaitScope scope(s, alarm ? alarm : &temporary, alarm == nullptr);
    for (;;) {
        if (pred())
            return true;
        std::unique_lock<std::mutex> sl(s.lock);
        std::int64_t now = nowUsLocked(s);
        if (now >= deadlineUs) {
            sl.unlock();
            return pred();
        }
        if (s.mode != ClockMode::Virtual) {
            scope.leaveLocked();
            auto slice = realSliceLocked(s, deadlineUs - now);
            sl.unlock();
            block(deadlineUs == kNeverUs ? std::chrono::microseconds::max() : slice);
            continue;
        }
        scope.enterLocked(deadlineUs);
        if (style == ClockWait::Sleep && deadlineUs != kNeverUs && stepTowardsLocked(s, scope.self(), deadlineUs))
            continue;
        sl.unlock();
        // Without a deadline only a notification (or a mode change) can end it.
        block(deadlineUs == kNeverUs ? std::chrono::microseconds::max()
                                     : std::chrono::duration_cast<std::chrono::microseconds>(kMissedWakeBackstop));
    }
}

} // namespace

void Clock::setMode(ClockMode mode, double scale) {
    if (mode == ClockMode::Scaled && (!std::isfinite(scale) || scale <= 0))
        throw std::invalid_argument("clock scale must be positive and finite");
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::int64_t now = nowUsLocked(s);
    System::time_point wall = wallNowLocked(s);
    if (mode == ClockMode::Virtual)
        now = (now + 999) / 1000 * 1000; // whole milliseconds from here on, as everything moves it by those
    s.mode = mode;
    s.scale = mode == ClockMode::Scaled ? scale : 1.0;
    s.baseUs = now;
    s.realBase = Steady::now();
    s.wallBase = wall;
    s.virtualUs = now;
    notifyAllLocked(s);
}

ClockMode Clock::mode() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().mode;
}

double Clock::scale() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().scale;
}

std::uint64_t Clock::monotonicMs() {
    std::lock_guard<std::mutex> g(state().lock);
    return static_cast<std::uint64_t>(nowUsLocked(state()) / 1000);
}

std::uint64_t Clock::monotonicUs() {
    std::lock_guard<std::mutex> g(state().lock);
    return static_cast<std::uint64_t>(nowUsLocked(state()));
}

double Clock::monotonicSeconds() {
    std::lock_guard<std::mutex> g(state().lock);
    return static_cast<double>(nowUsLocked(state())) / 1e6;
}

System::time_point Clock::wallNow() {
    std::lock_guard<std::mutex> g(state().lock);
    return wallNowLocked(state());
}

void Clock::setVirtualWallStart(System::time_point start) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.mode == ClockMode::Real)
        return;
    s.wallBase =
        start - std::chrono::duration_cast<System::duration>(std::chrono::microseconds(nowUsLocked(s) - s.baseUs));
}

void Clock::sleepMs(std::uint64_t ms) {
    if (ms == 0)
        return;
    std::int64_t now;
    {
        std::lock_guard<std::mutex> g(state().lock);
        now = nowUsLocked(state());
    }
    sleepUntilUs(addUs(now, msToUs(ms)));
}

std::uint64_t Clock::sleepUntilMs(std::uint64_t deadlineMs) {
    return static_cast<std::uint64_t>(sleepUntilUs(msToUs(deadlineMs)) / 1000);
}

void Clock::advance(std::uint64_t ms) {
    auto& s = state();
    auto self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lk(s.lock);
    if (s.mode != ClockMode::Virtual)
        return;
    std::int64_t target = addUs(s.virtualUs, msToUs(ms));
    while (s.mode == ClockMode::Virtual && s.virtualUs < target) {
        if (!stepTowardsLocked(s, self, target))
            s.changed.wait(lk);
    }
    while (s.mode == ClockMode::Virtual && dueDeadlineHoldsLocked(s, self))
        s.changed.wait(lk);
}

bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t timeoutMs,
                      const std::function<bool()>& pred) {
    std::int64_t deadline = kNeverUs;
    if (timeoutMs != kForever) {
        std::lock_guard<std::mutex> g(state().lock);
        deadline = addUs(nowUsLocked(state()), msToUs(timeoutMs));
    }
    return conditionWaitUntilUs(lock, cv, deadline, pred, ClockWait::Passive, nullptr, nullptr);
}

bool Clock::waitUntilDeadline(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t deadlineMs,
                              const std::function<bool()>& pred, ClockWait style, ClockAlarm* alarm,
                              const ClockBlocker& block) {
    return conditionWaitUntilUs(lock, cv, msToUs(deadlineMs), pred, style, alarm ? alarm->entry_.get() : nullptr,
                                block);
}

std::size_t Clock::virtualWaiterCount() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().entries.size();
}

ClockAlarm::ClockAlarm(std::condition_variable& wake) : entry_(std::make_unique<Entry>()) {
    entry_->cv = &wake;
}

ClockAlarm::~ClockAlarm() {
    disarm();
}

void ClockAlarm::arm(std::uint64_t deadlineMs) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!entry_->registered)
        entry_->owner = std::this_thread::get_id();
    entry_->deadlineUs = msToUs(deadlineMs);
    registerLocked(s, entry_.get());
    alarmChangedLocked(s);
}

void ClockAlarm::armFor(std::thread::id owner, std::uint64_t deadlineMs) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (entry_->registered && entry_->owner != owner)
        leaveWaitLocked(s, entry_->owner, entry_.get());
    entry_->owner = owner;
    entry_->deadlineUs = msToUs(deadlineMs);
    registerLocked(s, entry_.get());
    alarmChangedLocked(s);
}

void ClockAlarm::lowerTo(std::uint64_t deadlineMs) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::int64_t deadline = msToUs(deadlineMs);
    if (!entry_->registered || deadline >= entry_->deadlineUs)
        return;
    entry_->deadlineUs = deadline;
    alarmChangedLocked(s);
}

void ClockAlarm::disarm() {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (!entry_->registered)
        return;
    leaveWaitLocked(s, entry_->owner, entry_.get());
    unregisterLocked(s, entry_.get());
    alarmChangedLocked(s);
}

void ClockAlarm::setWakeUp(std::function<void()> wakeUp) {
    std::function<void()> old;
    std::lock_guard<std::mutex> g(state().lock);
    old.swap(entry_->wakeUp); // destroyed after the lock is let go
    entry_->wakeUp = std::move(wakeUp);
}

bool ClockAlarm::armed() const {
    std::lock_guard<std::mutex> g(state().lock);
    return entry_->registered;
}

} // namespace mac
