// First showing of a 200-element markup page in a real window (load the file, lay it out, make the views,
// show the window and paint it once) against GtkBuilder loading an equivalent .ui file, showing its window and
// painting it once (target: the markup page within 1.5x). The page: a vertical panel of 20 horizontal panels of
// nine coloured blocks each, the last one short (200 elements); the .ui file: a vertical box of 20 horizontal
// boxes of drawing areas of the same sizes, each painted in one colour. Both sides alternate in one run; run it in a
// release tree under an X server, e.g. `xvfb-run -a build/bench/markup_window_bench`. Each side is shown once untimed
// first (fonts, theme).

#include "markupview/MarkupWindow.h"

#include "markupview/MarkupScratchRoot.h"

#include "ThreadCpuClock.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GtkBackend.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/util/ZinqAssertion.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kRows = 20;
constexpr int kColumns = 9;
// The last row one block short: 1 + 20 + 179 = 200 elements.
constexpr int kBlocks = kRows * kColumns - 1;

int blockWidth(int i) {
    return 20 + i % 7;
}
int blockHeight(int i) {
    return 10 + i % 5;
}

std::string markupPage() {
    std::ostringstream out;
    out << "<VerticalPanel PaddingBetweenChildren=\"2\">\n";
    for (int row = 0; row < kRows; ++row) {
        out << "  <HorizontalPanel PaddingBetweenChildren=\"2\">\n";
        for (int column = 0; column < kColumns && row * kColumns + column < kBlocks; ++column) {
            const int i = row * kColumns + column;
            out << "    <ColoredBlock MaxWidth=\"" << blockWidth(i) << "\" MaxHeight=\"" << blockHeight(i) << "\"/>\n";
        }
        out << "  </HorizontalPanel>\n";
    }
    out << "</VerticalPanel>\n";
    return out.str();
}

std::string builderFile() {
    std::ostringstream out;
    out << "<interface>\n<object class=\"GtkWindow\" id=\"window\">\n<child>\n"
           "<object class=\"GtkBox\"><property name=\"orientation\">vertical</property>"
           "<property name=\"spacing\">2</property>\n";
    for (int row = 0; row < kRows; ++row) {
        out << "<child><object class=\"GtkBox\"><property name=\"orientation\">horizontal</property>"
               "<property name=\"spacing\">2</property>\n";
        for (int column = 0; column < kColumns && row * kColumns + column < kBlocks; ++column) {
            const int i = row * kColumns + column;
            out << "<child><object class=\"GtkDrawingArea\"><property name=\"width-request\">" << blockWidth(i)
                << "</property><property name=\"height-request\">" << blockHeight(i)
                << "</property><property name=\"valign\">end</property>"
                   "<signal name=\"draw\" handler=\"paint_block\"/></object></child>\n";
        }
        out << "</object></child>\n";
    }
    out << "</object>\n</child>\n</object>\n</interface>\n";
    return out.str();
}

int gBlocksPainted = 0;

gboolean paintBlock(GtkWidget* widget, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 0.5, 0);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_fill(cr);
    ++gBlocksPainted;
    return TRUE;
}

void iterateUntil(const std::function<bool()>& done) {
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// GTK and the toolkit set up once; the page file in a folder of its own that becomes the platform root.
struct Screen {
    bool ready = false;
    std::unique_ptr<MarkupScratchRoot> root;
    std::string ui;

    Screen() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !gtk_init_check(nullptr, nullptr))
            return;
        const auto folder =
            std::filesystem::temp_directory_path() / ("markup-window-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Page.zinq") << markupPage();
        std::string error;
        root = MarkupScratchRoot::make(folder / "Page.zinq", error);
        std::filesystem::remove_all(folder);
        if (!root)
            return;
        ui = builderFile();
        mac::MainLoop::setMainThread();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        // Quiet about the kinds the catalogue names but this build does not have yet.
        ZinqAssertion::Reporter previous = ZinqAssertion::setReporter([](const auto&...) {});
        ZinqInitialize();
        ZinqAssertion::setReporter(std::move(previous));
        ready = true;
    }
};

Screen& screen() {
    static Screen instance;
    return instance;
}

void showMarkupPage() {
    std::string error;
    auto page = MarkupWindow::open(screen().root->location(),
                                   std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder), error);
    if (!page)
        std::abort();
    page->show();
    iterateUntil([&] { return page->peer().frames() > 0; });
}

void showBuilderPage() {
    GtkBuilder* builder = gtk_builder_new();
    gtk_builder_add_callback_symbol(builder, "paint_block", G_CALLBACK(paintBlock));
    if (!gtk_builder_add_from_string(builder, screen().ui.c_str(), -1, nullptr))
        std::abort();
    gtk_builder_connect_signals(builder, nullptr);
    GtkWidget* window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
    gBlocksPainted = 0;
    gtk_widget_show_all(window);
    iterateUntil([] { return gBlocksPainted >= kBlocks; });
    gtk_widget_destroy(window);
    g_object_unref(builder);
}

template <typename Clock> void measure(benchmark::State& state, const char* suffix) {
    if (!screen().ready) {
        state.SkipWithError("no display: run under an X server (xvfb-run -a ...)");
        return;
    }
    // Once each untimed: fonts, theme and the toolkit's caches are loaded the first time.
    showMarkupPage();
    showBuilderPage();
    typename Clock::duration markupTime{}, builderTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        showMarkupPage();
        const auto between = Clock::now();
        showBuilderPage();
        const auto end = Clock::now();
        markupTime += between - start;
        builderTime += end - between;
    }
    using std::chrono::nanoseconds;
    state.counters[std::string("markup_vs_builder") + suffix] =
        static_cast<double>(nanoseconds(markupTime).count()) / static_cast<double>(nanoseconds(builderTime).count());
    state.counters[std::string("markup_ms") + suffix] =
        static_cast<double>(nanoseconds(markupTime).count()) / 1e6 / static_cast<double>(state.iterations());
    state.counters[std::string("builder_ms") + suffix] =
        static_cast<double>(nanoseconds(builderTime).count()) / 1e6 / static_cast<double>(state.iterations());
}

// The thread's own CPU time leaves out what the X server and other processes take; the wall time includes it.
void BM_FirstShowingCpu(benchmark::State& state) {
    measure<ThreadCpuClock>(state, "");
}
BENCHMARK(BM_FirstShowingCpu)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FirstShowingWall(benchmark::State& state) {
    measure<std::chrono::steady_clock>(state, "_wall");
}
BENCHMARK(BM_FirstShowingWall)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
