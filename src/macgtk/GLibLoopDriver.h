#pragma once
// Drives a mac::MainLoop from GLib's default main context: a GLib source whose time-out is the loop's next
// deadline (converted from the clock's time to real time: scaled time divides by the scale), woken at once when
// work is queued from another thread. GTK's own events and drawing run in the same GLib iterations.

#include <glib.h>

#include "mac/MainLoop.h"

namespace macgtk {

class GLibLoopDriver {
public:
    // Attaches to the default main context; the loop must belong to the calling thread.
    explicit GLibLoopDriver(mac::MainLoop& loop, std::string mode = mac::kDefaultRunLoopMode);
    ~GLibLoopDriver();
    GLibLoopDriver(const GLibLoopDriver&) = delete;
    GLibLoopDriver& operator=(const GLibLoopDriver&) = delete;

    // Real milliseconds until the clock reaches deadlineMs from nowMs: -1 for none, capped so that a virtual
    // clock moved by another thread is looked at again soon.
    static int realTimeoutMs(std::optional<std::uint64_t> deadlineMs, std::uint64_t nowMs);

private:
    struct Source;
    static gboolean prepare(GSource* source, gint* timeout);
    static gboolean check(GSource* source);
    static gboolean dispatch(GSource* source, GSourceFunc, gpointer);

    mac::MainLoop& loop_;
    std::string mode_;
    GSource* source_;
};

} // namespace macgtk
