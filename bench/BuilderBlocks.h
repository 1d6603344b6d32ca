#pragma once
// What the benchmarks of our windows against GtkBuilder's share: GTK on the X display that DISPLAY names (with the
// GTK backend and the main loop on this thread), the GLib loop turned until a condition holds, the markup and .ui
// text of one coloured block, a GtkBuilder window whose blocks count their paints, and the two sides' times reported
// as counters, each measurement on both clocks.

#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GtkBackend.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/util/ZinqAssertion.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace builderblocks {

// The message of a benchmark that finds no display.
inline constexpr const char* kNoDisplay = "no display: run under an X server (xvfb-run -a ...)";

// GTK started on the display, the main loop bound to this thread and the GTK backend current; false without a display.
inline bool openDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !gtk_init_check(nullptr, nullptr))
        return false;
    mac::MainLoop::setMainThread();
    mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
    return true;
}

// The toolkit started, quiet about the kinds the catalogue names but this build does not have.
inline void startToolkitQuietly() {
    ZinqAssertion::Reporter previous = ZinqAssertion::setReporter([](const auto&...) {});
    ZinqInitialize();
    ZinqAssertion::setReporter(std::move(previous));
}

inline void iterateUntil(const std::function<bool()>& done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// One block of the markup side, and the same block on the GtkBuilder side: a drawing area of that size, placed by
// the property given (valign or halign), painted by paint_block.
inline void markupBlock(std::ostream& out, int width, int height) {
    out << "    <ColoredBlock MaxWidth=\"" << width << "\" MaxHeight=\"" << height << "\"/>\n";
}
inline void builderBlock(std::ostream& out, int width, int height, const char* placement) {
    out << "<child><object class=\"GtkDrawingArea\"><property name=\"width-request\">" << width
        << "</property><property name=\"height-request\">" << height << "</property>" << placement
        << "<signal name=\"draw\" handler=\"paint_block\"/></object></child>\n";
}

// The blocks the GtkBuilder side has painted since it was last set to 0.
inline int blocksPainted = 0;

inline gboolean paintBlock(GtkWidget* widget, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 0.5, 0);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_fill(cr);
    ++blocksPainted;
    return TRUE;
}

// A GtkBuilder window loaded from .ui text (its top-level object "window"), shown and painted once: every one of its
// blocks has painted. Destroyed with the object.
struct BuilderWindow {
    GtkBuilder* builder = gtk_builder_new();
    GtkWidget* window = nullptr;

    BuilderWindow(const std::string& ui, int blocks) {
        gtk_builder_add_callback_symbol(builder, "paint_block", G_CALLBACK(paintBlock));
        if (!gtk_builder_add_from_string(builder, ui.c_str(), -1, nullptr))
            std::abort();
        gtk_builder_connect_signals(builder, nullptr);
        window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
        blocksPainted = 0;
        gtk_widget_show_all(window);
        iterateUntil([blocks] { return blocksPainted >= blocks; });
    }
    ~BuilderWindow() {
        gtk_widget_destroy(window);
        g_object_unref(builder);
    }
    BuilderWindow(const BuilderWindow&) = delete;
    BuilderWindow& operator=(const BuilderWindow&) = delete;
};

// Our side against GtkBuilder's: the ratio of the two times, and each side's milliseconds per iteration.
template <typename Duration>
void reportAgainstBuilder(benchmark::State& state, Duration ours, Duration builder, const std::string& ratioName,
                          const std::string& oursName, const std::string& builderName) {
    using std::chrono::nanoseconds;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters[ratioName] =
        static_cast<double>(nanoseconds(ours).count()) / static_cast<double>(nanoseconds(builder).count());
    state.counters[oursName] = static_cast<double>(nanoseconds(ours).count()) / 1e6 / iterations;
    state.counters[builderName] = static_cast<double>(nanoseconds(builder).count()) / 1e6 / iterations;
}

// A measurement, run with a label for its counters.
using Measurement = void (*)(benchmark::State& state, const std::string& label);

// Registers a measurement on the thread's own CPU time as NAMECpu (it leaves out what the X server and other
// processes take; counters labelled LABEL) and on the wall time, which includes it, as NAMEWall (LABEL_wall).
inline bool registerOnBothClocks(const std::string& name, int iterations, Measurement onCpu, Measurement onWall,
                                 const std::string& label) {
    benchmark::RegisterBenchmark((name + "Cpu").c_str(), onCpu, label)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark((name + "Wall").c_str(), onWall, label + "_wall")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->UseRealTime();
    return true;
}

} // namespace builderblocks
