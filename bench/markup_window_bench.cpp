// First showing of a 200-element markup page in a real window (load the file, lay it out, make the views,
// show the window and paint it once) against GtkBuilder loading an equivalent .ui file, showing its window and
// painting it once (target: the markup page within 1.5x). The page: a vertical panel of 20 horizontal panels of
// nine coloured blocks each, the last one short (200 elements); the .ui file: a vertical box of 20 horizontal
// boxes of drawing areas of the same sizes, each painted in one colour. Both sides alternate in one run; run it in a
// release tree under an X server, e.g. `xvfb-run -a build/bench/markup_window_bench`. Each side is shown once untimed
// first (fonts, theme).

#include "markupview/MarkupWindow.h"

#include "markupview/MarkupScratchRoot.h"

#include "BuilderBlocks.h"
#include "ThreadCpuClock.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace builderblocks;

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
            markupBlock(out, blockWidth(i), blockHeight(i));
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
            builderBlock(out, blockWidth(i), blockHeight(i), "<property name=\"valign\">end</property>");
        }
        out << "</object></child>\n";
    }
    out << "</object>\n</child>\n</object>\n</interface>\n";
    return out.str();
}

// GTK and the toolkit set up once; the page file in a folder of its own that becomes the platform root.
struct Screen {
    bool ready = false;
    std::unique_ptr<MarkupScratchRoot> root;
    std::string ui;

    Screen() {
        if (!openDisplay())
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
        startToolkitQuietly();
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
    BuilderWindow shown(screen().ui, kBlocks);
}

template <typename Clock> void measure(benchmark::State& state, const std::string& suffix) {
    if (!screen().ready) {
        state.SkipWithError(kNoDisplay);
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
    reportAgainstBuilder(state, markupTime, builderTime, "markup_vs_builder" + suffix, "markup_ms" + suffix,
                         "builder_ms" + suffix);
}

const bool registered =
    registerOnBothClocks("BM_FirstShowing", 40, measure<ThreadCpuClock>, measure<std::chrono::steady_clock>, "");

} // namespace

BENCHMARK_MAIN();
