#pragma once
// Drives a mac::MainLoop from GLib's default main context: a GLib source whose time-out is the loop's next
// deadline (converted from the clock's time to real time: scaled time divides by the scale), woken at once when
// work is queued from another thread and, in virtual time, when the clock reaches the loop's next deadline.
// GTK's own events and drawing run in the same GLib iterations, also while the loop runs nested on the main
// thread (a modal wait, the HNAP call lock's wait): such a run iterates GLib instead of blocking.

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "mac/MainLoop.h"

namespace macgtk {

class GLibLoopDriver {
public:
    // Attaches to the default main context; the loop must belong to the calling thread.
    explicit GLibLoopDriver(mac::MainLoop& loop, std::string mode = mac::kDefaultRunLoopMode);
    ~GLibLoopDriver();
    GLibLoopDriver(const GLibLoopDriver&) = delete;
    GLibLoopDriver& operator=(const GLibLoopDriver&) = delete;

    // Real milliseconds until the clock reaches deadlineMs from nowMs: -1 for none, and in virtual time for a
    // deadline still ahead (the clock wakes the loop when time gets there).
    static int realTimeoutMs(std::optional<std::uint64_t> deadlineMs, std::uint64_t nowMs);

private:
    struct Source;
    struct EventWorkSource;
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean check(GSource* source);
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);
    static gboolean prepareEventWork(GSource* source, gint* timeout);
    static gboolean checkEventWork(GSource* source);
    static gboolean dispatchEventWork(GSource* source, GSourceFunc, gpointer);
    // One GLib iteration for a nested run of the loop, blocking at most timeout.
    void iterateNested(std::chrono::microseconds timeout);

    mac::MainLoop& loop_;
    std::string mode_;
    GSource* source_;
    GSource* eventWorkSource_;
};

// Work GTK would do in its next iteration because of what the loop's work changed (a window's native widgets
// brought in step with its views), done instead at the end of the dispatch that made the change: one GLib
// iteration, with its look at every source and at the X connection, fewer. The hooks run on the main thread after
// every dispatch of the loop's work, in the order they were added; a hook may remove itself or others.
std::uint64_t addDispatchEndHook(std::function<void()> hook);
void removeDispatchEndHook(std::uint64_t id);

} // namespace macgtk
