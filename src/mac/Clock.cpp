#include "mac/Clock.h"

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace mac {

namespace {
using Steady = std::chrono::steady_clock;
using System = std::chrono::system_clock;

struct State {
    std::mutex lock;
    std::condition_variable changed;
    ClockMode mode = ClockMode::Real;
    double scale = 1.0;
    // Counter value (ms, as a double for Scaled mode) at the moment the mode was set.
    double baseMs = 0;
    Steady::time_point realBase = Steady::now();
    System::time_point wallBase = System::now();
    std::uint64_t virtualMs = 0;
    std::multiset<std::uint64_t> sleepers; // deadlines of virtual sleepers
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

State& state() {
    static State s;
    return s;
}

double realElapsedMs(const State& s) {
    return std::chrono::duration<double, std::milli>(Steady::now() - s.realBase).count();
}

double nowMsLocked(const State& s) {
    switch (s.mode) {
    case ClockMode::Real:
        return s.baseMs + realElapsedMs(s);
    case ClockMode::Scaled:
        return s.baseMs + realElapsedMs(s) * s.scale;
    case ClockMode::Virtual:
        return static_cast<double>(s.virtualMs);
    }
    return 0;
}

void notifyListeners() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> g(state().lock);
        for (auto& [id, fn] : state().listeners)
            copy.push_back(fn);
    }
    for (auto& fn : copy)
        fn();
}
} // namespace

void Clock::setMode(ClockMode mode, double scale) {
    auto& s = state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        double now = nowMsLocked(s);
        auto wallNowLocked = s.wallBase + std::chrono::duration_cast<System::duration>(
                                              std::chrono::duration<double, std::milli>(now - s.baseMs));
        if (s.mode == ClockMode::Real)
            wallNowLocked = System::now();
        s.mode = mode;
        s.scale = scale > 0 ? scale : 1.0;
        s.baseMs = now;
        s.realBase = Steady::now();
        s.wallBase = mode == ClockMode::Real ? System::now() : wallNowLocked;
        s.virtualMs = static_cast<std::uint64_t>(now);
        s.sleepers.clear();
    }
    s.changed.notify_all();
    notifyListeners();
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
    return static_cast<std::uint64_t>(nowMsLocked(state()));
}

double Clock::monotonicSeconds() {
    std::lock_guard<std::mutex> g(state().lock);
    return nowMsLocked(state()) / 1000.0;
}

System::time_point Clock::wallNow() {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.mode == ClockMode::Real)
        return System::now();
    double elapsed = nowMsLocked(s) - s.baseMs;
    return s.wallBase + std::chrono::duration_cast<System::duration>(std::chrono::duration<double, std::milli>(elapsed));
}

void Clock::setVirtualWallStart(System::time_point start) {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.wallBase = start - std::chrono::duration_cast<System::duration>(
                             std::chrono::duration<double, std::milli>(nowMsLocked(s) - s.baseMs));
}

void Clock::sleepMs(std::uint64_t ms) {
    auto& s = state();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.mode == ClockMode::Real) {
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    if (s.mode == ClockMode::Scaled) {
        double realMs = static_cast<double>(ms) / s.scale;
        g.unlock();
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(realMs));
        return;
    }
    std::uint64_t deadline = s.virtualMs + ms;
    auto it = s.sleepers.insert(deadline);
    bool moved = false;
    while (s.mode == ClockMode::Virtual && s.virtualMs < deadline) {
        if (*s.sleepers.begin() == deadline) {
            s.virtualMs = deadline;
            moved = true;
            s.changed.notify_all();
            break;
        }
        s.changed.wait(g);
    }
    if (s.mode == ClockMode::Virtual && s.sleepers.find(deadline) != s.sleepers.end())
        s.sleepers.erase(s.sleepers.find(deadline));
    (void)it;
    s.changed.notify_all();
    g.unlock();
    if (moved)
        notifyListeners();
}

void Clock::advance(std::uint64_t ms) {
    auto& s = state();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.mode != ClockMode::Virtual)
            return;
        s.virtualMs += ms;
    }
    s.changed.notify_all();
    notifyListeners();
}

bool Clock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t timeoutMs,
                      const std::function<bool()>& pred) {
    ClockMode m = mode();
    if (m == ClockMode::Real)
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
    if (m == ClockMode::Scaled)
        return cv.wait_for(lock, std::chrono::duration<double, std::milli>(timeoutMs / scale()), pred);
    std::uint64_t deadline = monotonicMs() + timeoutMs;
    while (!pred()) {
        if (monotonicMs() >= deadline)
            return pred();
        // Virtual time moves on other threads; look again shortly.
        cv.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
}

int Clock::addAdvanceListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> g(state().lock);
    int id = state().nextListener++;
    state().listeners[id] = std::move(listener);
    return id;
}

void Clock::removeAdvanceListener(int id) {
    std::lock_guard<std::mutex> g(state().lock);
    state().listeners.erase(id);
}

} // namespace mac
