#include "macgtk/GLibLoopDriver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <vector>

namespace macgtk {

namespace {

// GLib time-outs are ints of milliseconds; longer waits are looked at again after this.
constexpr int kLongestTimeoutMs = 60000;
// At most this many of the loop's iterations per dispatch (see dispatch).
constexpr int kIterationsPerDispatch = 4;

// The hooks of addDispatchEndHook, by their id (growing: in the order they were added); main thread only.
std::map<std::uint64_t, std::function<void()>>& dispatchEndHooks() {
    static std::map<std::uint64_t, std::function<void()>> hooks;
    return hooks;
}
std::uint64_t gNextHookId = 1;

void runDispatchEndHooks() {
    auto& hooks = dispatchEndHooks();
    if (hooks.empty())
        return;
    std::vector<std::uint64_t> ids;
    ids.reserve(hooks.size());
    for (const auto& [id, hook] : hooks)
        ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = hooks.find(id);
        if (found == hooks.end())
            continue; // removed by a hook before it
        // A copy: the hook may remove itself while it runs.
        const std::function<void()> hook = found->second;
        hook();
    }
}

} // namespace

std::uint64_t addDispatchEndHook(std::function<void()> hook) {
    const std::uint64_t id = gNextHookId++;
    dispatchEndHooks().emplace(id, std::move(hook));
    return id;
}

void removeDispatchEndHook(std::uint64_t id) {
    dispatchEndHooks().erase(id);
}

struct GLibLoopDriver::Source {
    GSource base;
    GLibLoopDriver* driver;
    std::optional<std::uint64_t> deadline;
    std::atomic<bool> woken;
    // Set while a nested run of the loop iterates GLib: the run serves the loop itself, and GLib waits at
    // most nestedTimeoutMs.
    bool nested;
    int nestedTimeoutMs;
    // Main thread only: set while the source serves the loop; and set when the main thread queued work outside
    // that (while GTK handled an event), for the event work source.
    bool dispatching;
    bool eventWork;
};

// Serves the loop before GTK's next event when the handling of an event queued work (a text change that moves
// the focus on): of two keys typed in quick succession, the second goes where the first's work sent the focus.
struct GLibLoopDriver::EventWorkSource {
    GSource base;
    Source* main;
};

GLibLoopDriver::GLibLoopDriver(mac::MainLoop& loop, std::string mode) : loop_(loop), mode_(std::move(mode)) {
    static GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(Source));
    auto* source = reinterpret_cast<Source*>(source_);
    source->driver = this;
    new (&source->deadline) std::optional<std::uint64_t>(0); // serve whatever is queued at once
    new (&source->woken) std::atomic<bool>(false);
    source->nested = false;
    source->nestedTimeoutMs = -1;
    source->dispatching = false;
    source->eventWork = false;
    // A nested run started from this source's own dispatch iterates GLib again: the source must take part.
    g_source_set_can_recurse(source_, TRUE);
    g_source_attach(source_, nullptr);
    // Above GTK's events (GDK_PRIORITY_EVENTS is the default priority): in an iteration where it is ready, GTK's
    // next event waits for the next iteration.
    static GSourceFuncs eventWorkFuncs = {prepareEventWork, checkEventWork, dispatchEventWork,
                                          nullptr,          nullptr,        nullptr};
    eventWorkSource_ = g_source_new(&eventWorkFuncs, sizeof(EventWorkSource));
    reinterpret_cast<EventWorkSource*>(eventWorkSource_)->main = source;
    g_source_set_priority(eventWorkSource_, G_PRIORITY_HIGH);
    g_source_attach(eventWorkSource_, nullptr);
    // The handler may be called by a thread that copied it just before the driver went: it keeps the source.
    std::shared_ptr<GSource> kept(g_source_ref(source_), g_source_unref);
    loop_.setWakeHandler(
        [kept] {
            auto* source = reinterpret_cast<Source*>(kept.get());
            source->woken = true;
            // The thread iterating the context is not waiting in it: its next iteration prepares the source
            // again and finds it woken. Only another thread, or this one between iterations, must interrupt
            // GLib's wait (a write the next iteration reads back, two system calls per wake).
            GMainContext* context = g_source_get_context(kept.get());
            if (!g_main_context_is_owner(context))
                g_main_context_wakeup(context);
            else if (!source->dispatching && !source->nested)
                source->eventWork = true; // queued by GTK's handling of an event, or by another source of GLib
        },
        mode_);
    loop_.setNestedWaitHandler([this](std::chrono::microseconds timeout) { iterateNested(timeout); });
}

GLibLoopDriver::~GLibLoopDriver() {
    loop_.setNestedWaitHandler(nullptr);
    loop_.setWakeHandler(nullptr);
    g_source_destroy(eventWorkSource_);
    g_source_unref(eventWorkSource_);
    g_source_destroy(source_);
    g_source_unref(source_);
}

int GLibLoopDriver::realTimeoutMs(std::optional<std::uint64_t> deadlineMs, std::uint64_t nowMs) {
    if (!deadlineMs)
        return -1;
    if (*deadlineMs <= nowMs)
        return 0;
    const double left = static_cast<double>(*deadlineMs - nowMs);
    switch (mac::Clock::mode()) {
    case mac::ClockMode::Real:
        return static_cast<int>(std::min(left, static_cast<double>(kLongestTimeoutMs)));
    case mac::ClockMode::Scaled:
        return static_cast<int>(
            std::min(std::ceil(left / mac::Clock::scale()), static_cast<double>(kLongestTimeoutMs)));
    case mac::ClockMode::Virtual:
        return -1;
    }
    return -1;
}

void GLibLoopDriver::iterateNested(std::chrono::microseconds timeout) {
    auto* source = reinterpret_cast<Source*>(source_);
    const bool outer = source->nested;
    const int outerTimeout = source->nestedTimeoutMs;
    source->nested = true;
    source->nestedTimeoutMs =
        timeout == std::chrono::microseconds::max()
            ? -1
            : static_cast<int>(std::clamp<std::int64_t>((timeout.count() + 999) / 1000, 0, kLongestTimeoutMs));
    g_main_context_iteration(g_source_get_context(source_), TRUE);
    source->nested = outer;
    source->nestedTimeoutMs = outerTimeout;
}

gboolean GLibLoopDriver::prepare(GSource* base, gint* timeout) {
    const auto* source = reinterpret_cast<Source*>(base);
    if (source->woken)
        *timeout = 0; // work queued since the last iteration (the wake handler) is ready at once
    else if (source->nested)
        *timeout = source->nestedTimeoutMs;
    else
        *timeout = realTimeoutMs(source->deadline, mac::Clock::monotonicMs());
    return *timeout == 0;
}

gboolean GLibLoopDriver::check(GSource* base) {
    const auto* source = reinterpret_cast<Source*>(base);
    if (source->woken)
        return TRUE;
    if (source->nested)
        return FALSE; // the nested run looks at its own deadline once GLib returns
    return source->deadline && *source->deadline <= mac::Clock::monotonicMs();
}

gboolean GLibLoopDriver::prepareEventWork(GSource* base, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<EventWorkSource*>(base)->main->eventWork;
}

gboolean GLibLoopDriver::checkEventWork(GSource* base) {
    return reinterpret_cast<EventWorkSource*>(base)->main->eventWork;
}

gboolean GLibLoopDriver::dispatchEventWork(GSource* base, GSourceFunc, gpointer) {
    return dispatch(&reinterpret_cast<EventWorkSource*>(base)->main->base, nullptr, nullptr);
}

gboolean GLibLoopDriver::dispatch(GSource* base, GSourceFunc, gpointer) {
    auto* source = reinterpret_cast<Source*>(base);
    source->woken = false;
    source->eventWork = false;
    if (source->nested) {
        // The nested run serves the loop when this iteration returns; once it ends, the driven mode is looked
        // at again (its work may have been queued meanwhile).
        source->deadline = 0;
        return G_SOURCE_CONTINUE;
    }
    // Work an iteration queued for right after itself (a perform after the current event: the binding update a
    // timer's tick asks for) is served in the same dispatch, a few iterations at most: every GLib iteration
    // looks at each source and at the X connection again, a few system calls. GTK's events wait no longer
    // than those few iterations.
    // A dispatch nested in this one (a modal run's) ends with the outer one still going.
    const bool outer = source->dispatching;
    source->dispatching = true;
    for (int iteration = 0; iteration < kIterationsPerDispatch; ++iteration) {
        // Work queued from here on wakes the source again; what this iteration takes, it serves.
        source->woken = false;
        source->deadline = source->driver->loop_.processPending(source->driver->mode_);
        if (!source->deadline || *source->deadline > mac::Clock::monotonicMs())
            break;
    }
    runDispatchEndHooks();
    source->dispatching = outer;
    return G_SOURCE_CONTINUE;
}

} // namespace macgtk
