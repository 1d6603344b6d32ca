// The wizard's windows against GtkBuilder (target: the wizard within 1.5x of each):
// - switching panes: from the Next (or Back) hit to the next page painted, against switching a GtkStack of the
//   same two pages built with GtkBuilder and the new page painted;
// - the first window: the toolkit started, the wizard controller made, its window loaded, shown and painted once,
//   against GtkBuilder loading the same window (both pages, the second hidden), showing and painting it once.
// A page: a vertical panel of three texts and 24 coloured blocks in rows of six; the .ui file has labels and
// drawing areas of the same sizes. Run it in a release tree under an X server, e.g.
// `xvfb-run -a build-release/bench/wizard_window_bench`. Each side runs once untimed first (fonts, theme).

#include "ThreadCpuClock.h"
#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "wizard/controller/WizardController.h"
#include "wizard/state/WizardState.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"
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

constexpr int kBlocks = 24;
constexpr int kPerRow = 6;
const char* const kTexts[] = {"Connect the router", "Plug the cable into the port marked Internet.",
                              "Then press Next."};

int blockWidth(int i) {
    return 30 + i % 7;
}
int blockHeight(int i) {
    return 14 + i % 5;
}

std::string markupPane(const char* paneId) {
    std::ostringstream out;
    out << "<VerticalPanel Id=\"" << paneId << "\" PaddingBetweenChildren=\"4\">\n";
    for (const char* text : kTexts)
        out << "  <Text Text=\"" << text << "\"/>\n";
    for (int row = 0; row < kBlocks / kPerRow; ++row) {
        out << "  <HorizontalPanel PaddingBetweenChildren=\"2\">\n";
        for (int column = 0; column < kPerRow; ++column) {
            const int i = row * kPerRow + column;
            out << "    <ColoredBlock MaxWidth=\"" << blockWidth(i) << "\" MaxHeight=\"" << blockHeight(i) << "\"/>\n";
        }
        out << "  </HorizontalPanel>\n";
    }
    out << "</VerticalPanel>\n";
    return out.str();
}

const char* const kFrame = R"(<Window Title="Wizard">
  <OverlapPanel>
    <VerticalPanel Id="MainLayer">
      <OverlapPanel Id="DialogContent"/>
      <HorizontalPanel Id="DialogButtons"/>
    </VerticalPanel>
    <OverlapPanel Id="PopupLayer" Collapsed="true"><OverlapPanel Id="PopupContainer"/></OverlapPanel>
  </OverlapPanel>
</Window>)";

std::string builderPage(const char* name) {
    std::ostringstream out;
    out << "<child><object class=\"GtkBox\"><property name=\"orientation\">vertical</property>"
           "<property name=\"spacing\">4</property>\n";
    for (const char* text : kTexts)
        out << "<child><object class=\"GtkLabel\"><property name=\"label\">" << text
            << "</property><property name=\"xalign\">0</property></object></child>\n";
    for (int row = 0; row < kBlocks / kPerRow; ++row) {
        out << "<child><object class=\"GtkBox\"><property name=\"orientation\">horizontal</property>"
               "<property name=\"spacing\">2</property>\n";
        for (int column = 0; column < kPerRow; ++column) {
            const int i = row * kPerRow + column;
            out << "<child><object class=\"GtkDrawingArea\"><property name=\"width-request\">" << blockWidth(i)
                << "</property><property name=\"height-request\">" << blockHeight(i)
                << "</property><property name=\"halign\">start</property>"
                   "<signal name=\"draw\" handler=\"paint_block\"/></object></child>\n";
        }
        out << "</object></child>\n";
    }
    out << "</object><packing><property name=\"name\">" << name << "</property></packing></child>\n";
    return out.str();
}

std::string builderFile() {
    return std::string("<interface>\n<object class=\"GtkWindow\" id=\"window\">\n<child>\n"
                       "<object class=\"GtkStack\" id=\"stack\"><property name=\"transition-type\">none</property>\n") +
           builderPage("one") + builderPage("two") + "</object>\n</child>\n</object>\n</interface>\n";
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

// Untimed between the two sides: work either side left queued runs now, and more than a frame's time passes, so
// neither window's frame clock is still holding back its next paint when the other side's timing starts (without
// this the side timed right after its own window's last paint waits most of a frame in wall time).
void settle() {
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    g_usleep(20000);
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

class BenchPage : public wizard::WizardState {
public:
    BenchPage(std::string identifier, std::string pane, std::optional<std::string> next)
        : WizardState(std::move(identifier)), pane_(std::move(pane)), next_(std::move(next)) {}
    std::optional<std::string> zinqViewID() override { return pane_; }
    std::optional<std::string> nextStateIdentifier() override { return next_; }

private:
    std::string pane_;
    std::optional<std::string> next_;
};

class BenchDelegate : public wizard::WizardDelegate {
public:
    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override { return loader; }
    std::optional<std::string> zinqFrameFile() override { return loader->urlForResource("Frame", "zinq"); }
    std::optional<std::string> zinqContentFile() override { return loader->urlForResource("Content", "zinq"); }
    std::optional<bool> shouldInstallButtonBindings() override { return false; }
    std::optional<mac::ObjectModel> reversibleObjectModel() override { return model(); }
    std::optional<mac::ObjectModel> persistentObjectModel() override { return model(); }
    std::optional<std::string> reversibleObjectEntityName() override { return std::string("Data"); }
    std::optional<std::string> persistentObjectEntityName() override { return std::string("Data"); }
    std::optional<StateMap> registeredStates() override {
        return StateMap{{"One", std::make_shared<BenchPage>("One", "PaneOne", "Two")},
                        {"Two", std::make_shared<BenchPage>("Two", "PaneTwo", std::nullopt)}};
    }
    std::optional<std::string> initialStateIdentifier() override { return std::string("One"); }

    static mac::ObjectModel model() {
        mac::ObjectModel made;
        made.addEntity("Data", {{"trail", {mac::AttributeType::String, mac::Value("")}}});
        return made;
    }
    std::shared_ptr<wizard::ResourceLoader> loader = std::make_shared<wizard::ResourceLoader>();
};

// The wizard on screen: its controller, the peer of its current window and a control that says "Next" or "Back".
struct ShownWizard {
    std::shared_ptr<BenchDelegate> delegate = std::make_shared<BenchDelegate>();
    std::shared_ptr<wizard::WizardController> controller;
    std::unique_ptr<macgtk::GtkWindowPeer> peer;
    std::shared_ptr<ZinqElement> next, back;

    ShownWizard() {
        controller = wizard::WizardController::createWithDelegate(delegate);
        controller->setWindowShownObserver([this](wizard::TeskWizard& shown) {
            peer = std::make_unique<macgtk::GtkWindowPeer>(shown.window());
            peer->show();
        });
        controller->loadMainWizardUI();
        iterateUntil([&] { return peer && peer->frames() > 0; });
        const auto parser = ZinqParser::parserWithHost(controller);
        next = parser->createElement("Text");
        next->setProperty("Next", "KnownButton");
        back = parser->createElement("Text");
        back->setProperty("Back", "KnownButton");
    }
    ~ShownWizard() { peer.reset(); }
};

struct Screen {
    bool ready = false;
    std::filesystem::path folder;
    std::string ui;
    std::unique_ptr<macgtk::GLibLoopDriver> driver;

    Screen() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !gtk_init_check(nullptr, nullptr))
            return;
        folder = std::filesystem::temp_directory_path() / ("wizard-window-bench-" + std::to_string(getpid()));
        const auto resources = folder / "Bench.app/Contents/Resources";
        std::filesystem::create_directories(resources);
        std::ofstream(resources / "Frame.zinq") << kFrame;
        std::ofstream(resources / "Content.zinq")
            << "<TeskWizard Title=\"Bench\">\n" + markupPane("PaneOne") + markupPane("PaneTwo") + "</TeskWizard>\n";
        mac::PlatformRoot::setPath(folder);
        mac::Bundle::setMainBundlePath("/Bench.app");
        ui = builderFile();
        mac::MainLoop::setMainThread();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        driver = std::make_unique<macgtk::GLibLoopDriver>(mac::MainLoop::main());
        ready = true;
    }
    ~Screen() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Screen& screen() {
    static Screen instance;
    return instance;
}

void startToolkit() {
    // Quiet about the kinds the catalogue names but this build does not have.
    ZinqAssertion::Reporter previous = ZinqAssertion::setReporter([](const auto&...) {});
    ZinqInitialize();
    ZinqAssertion::setReporter(std::move(previous));
}

struct BuilderWindow {
    GtkBuilder* builder = gtk_builder_new();
    GtkWidget* window = nullptr;
    GtkStack* stack = nullptr;

    BuilderWindow() {
        gtk_builder_add_callback_symbol(builder, "paint_block", G_CALLBACK(paintBlock));
        if (!gtk_builder_add_from_string(builder, screen().ui.c_str(), -1, nullptr))
            std::abort();
        gtk_builder_connect_signals(builder, nullptr);
        window = GTK_WIDGET(gtk_builder_get_object(builder, "window"));
        stack = GTK_STACK(gtk_builder_get_object(builder, "stack"));
        gBlocksPainted = 0;
        gtk_widget_show_all(window);
        iterateUntil([] { return gBlocksPainted >= kBlocks; });
    }
    ~BuilderWindow() {
        gtk_widget_destroy(window);
        g_object_unref(builder);
    }
    void switchTo(const char* page) {
        gBlocksPainted = 0;
        gtk_stack_set_visible_child_name(stack, page);
        iterateUntil([] { return gBlocksPainted >= kBlocks; });
    }
};

void firstWizardWindow() {
    startToolkit();
    { ShownWizard shown; }
    mac::MainLoop::main().drain();
    ZinqTerminate();
}

template <typename Clock>
void ratio(benchmark::State& state, typename Clock::duration wizardTime, typename Clock::duration builderTime,
           const std::string& name) {
    using std::chrono::nanoseconds;
    state.counters[name + "_wizard_vs_builder"] =
        static_cast<double>(nanoseconds(wizardTime).count()) / static_cast<double>(nanoseconds(builderTime).count());
    state.counters[name + "_wizard_ms"] =
        static_cast<double>(nanoseconds(wizardTime).count()) / 1e6 / static_cast<double>(state.iterations());
    state.counters[name + "_builder_ms"] =
        static_cast<double>(nanoseconds(builderTime).count()) / 1e6 / static_cast<double>(state.iterations());
}

template <typename Clock> void measurePaneSwitch(benchmark::State& state, const std::string& name) {
    if (!screen().ready) {
        state.SkipWithError("no display: run under an X server (xvfb-run -a ...)");
        return;
    }
    startToolkit();
    {
        ShownWizard wizardShown;
        BuilderWindow builder;
        typename Clock::duration wizardTime{}, builderTime{};
        bool forward = true;
        // Untimed first: each page painted once on each side.
        for (int warm = 0; warm < 2; ++warm) {
            const int before = wizardShown.peer->frames();
            wizardShown.controller->controlHit(forward ? wizardShown.next : wizardShown.back);
            iterateUntil([&] { return wizardShown.peer->frames() > before; });
            builder.switchTo(forward ? "two" : "one");
            forward = !forward;
        }
        for (auto _ : state) {
            settle();
            const auto start = Clock::now();
            const int before = wizardShown.peer->frames();
            wizardShown.controller->controlHit(forward ? wizardShown.next : wizardShown.back);
            iterateUntil([&] { return wizardShown.peer->frames() > before; });
            const auto stopped = Clock::now();
            settle();
            const auto between = Clock::now();
            builder.switchTo(forward ? "two" : "one");
            const auto end = Clock::now();
            wizardTime += stopped - start;
            builderTime += end - between;
            forward = !forward;
        }
        ratio<Clock>(state, wizardTime, builderTime, name);
    }
    mac::MainLoop::main().drain();
    ZinqTerminate();
}

template <typename Clock> void measureFirstWindow(benchmark::State& state, const std::string& name) {
    if (!screen().ready) {
        state.SkipWithError("no display: run under an X server (xvfb-run -a ...)");
        return;
    }
    firstWizardWindow();
    { BuilderWindow once; }
    typename Clock::duration wizardTime{}, builderTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        firstWizardWindow();
        const auto between = Clock::now();
        { BuilderWindow shown; }
        const auto end = Clock::now();
        wizardTime += between - start;
        builderTime += end - between;
    }
    ratio<Clock>(state, wizardTime, builderTime, name);
}

// The thread's own CPU time leaves out what the X server and other processes take; the wall time includes it.
void BM_PaneSwitchCpu(benchmark::State& state) {
    measurePaneSwitch<ThreadCpuClock>(state, "switch");
}
BENCHMARK(BM_PaneSwitchCpu)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_PaneSwitchWall(benchmark::State& state) {
    measurePaneSwitch<std::chrono::steady_clock>(state, "switch_wall");
}
BENCHMARK(BM_PaneSwitchWall)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void BM_FirstWindowCpu(benchmark::State& state) {
    measureFirstWindow<ThreadCpuClock>(state, "first");
}
BENCHMARK(BM_FirstWindowCpu)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FirstWindowWall(benchmark::State& state) {
    measureFirstWindow<std::chrono::steady_clock>(state, "first_wall");
}
BENCHMARK(BM_FirstWindowWall)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
