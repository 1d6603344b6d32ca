#include "macgtk/GLibLoopDriver.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace macgtk {

namespace {

// Virtual time moves only when some thread advances it, which does not wake GLib: a driven loop looks again
// this often (real time) while it has a timer pending.
constexpr int kVirtualPollMs = 10;

} // namespace

struct GLibLoopDriver::Source {
    GSource base;
    GLibLoopDriver* driver;
    std::optional<std::uint64_t> deadline;
    std::atomic<bool> woken;
};

GLibLoopDriver::GLibLoopDriver(mac::MainLoop& loop, std::string mode) : loop_(loop), mode_(std::move(mode)) {
    static GSourceFuncs funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};
    source_ = g_source_new(&funcs, sizeof(Source));
    auto* source = reinterpret_cast<Source*>(source_);
    source->driver = this;
    new (&source->deadline) std::optional<std::uint64_t>(0); // serve whatever is queued at once
    new (&source->woken) std::atomic<bool>(false);
    g_source_attach(source_, nullptr);
    loop_.setWakeHandler([source] {
        source->woken = true;
        g_main_context_wakeup(nullptr);
    });
}

GLibLoopDriver::~GLibLoopDriver() {
    loop_.setWakeHandler(nullptr);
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
        return static_cast<int>(std::min(left, 60000.0));
    case mac::ClockMode::Scaled:
        return static_cast<int>(std::min(std::ceil(left / mac::Clock::scale()), 60000.0));
    case mac::ClockMode::Virtual:
        return kVirtualPollMs;
    }
    return -1;
}

gboolean GLibLoopDriver::prepare(GSource* base, gint* timeout) {
    const auto* source = reinterpret_cast<Source*>(base);
    // Work queued since the last iteration (the wake handler) is ready at once.
    *timeout = source->woken ? 0 : realTimeoutMs(source->deadline, mac::Clock::monotonicMs());
    return *timeout == 0;
}

gboolean GLibLoopDriver::check(GSource* base) {
    const auto* source = reinterpret_cast<Source*>(base);
    return source->woken || (source->deadline && *source->deadline <= mac::Clock::monotonicMs());
}

gboolean GLibLoopDriver::dispatch(GSource* base, GSourceFunc, gpointer) {
    auto* source = reinterpret_cast<Source*>(base);
    source->woken = false;
    source->deadline = source->driver->loop_.processPending(source->driver->mode_);
    return G_SOURCE_CONTINUE;
}

} // namespace macgtk
