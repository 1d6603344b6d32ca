// The wizard's windows against GtkBuilder (target: the wizard within 1.5x of each):
// - switching panes: from the Next (or Back) hit to the next page painted, against switching a GtkStack of the
//   same two pages built with GtkBuilder and the new page painted;
// - the first window: the toolkit started, the wizard controller made, its window loaded, shown and painted once,
//   against GtkBuilder loading the same window (both pages, the second hidden), showing and painting it once.
// - a page at rest with a moving bar: the set-up's connecting page (the build's markup and pictures) whose bar
//   shows a value that a 100 ms main-loop timer moves on 3.5 times a second, published and the page updated only when
//   it moves, as the set-up's progress timer does: the main thread's CPU per second, against a plain GTK window of
//   the page's texts and picture over a drawing area that paints the same bar picture, on a GLib timer of the same
//   period, drawn again after the same ticks as the page was (the same frame rate). The medians of rounds of both
//   sides, one after the other. Target: at most 1.0x.
// A page: a vertical panel of three texts and 24 coloured blocks in rows of six; the .ui file has labels and
// drawing areas of the same sizes. Run it in a release tree under an X server, e.g.
// `xvfb-run -a build-release/bench/wizard_window_bench`. Each side runs once untimed first (fonts, theme).

#include "BuilderBlocks.h"
#include "ThreadCpuClock.h"
#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkWindowPeer.h"
#include "support/PanePage.h"
#include "wizard/bindings/Bindings.h"
#include "wizard/controller/WizardController.h"
#include "wizard/hosts/TeskWizard.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace builderblocks;
using testsupport::PanePage;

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
            markupBlock(out, blockWidth(i), blockHeight(i));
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
            builderBlock(out, blockWidth(i), blockHeight(i), "<property name=\"halign\">start</property>");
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

// The set-up's connecting page as the build writes it (English), in its shipped frame, with the values the set-up
// gives its buttons and texts; its bar shows "ProgressBarProgress".
const char* const kConnectingPane = "DidezezingPage";
const std::map<std::string, std::string> kConnectingValues = {{"AllowUserToClose", "true"},
                                                              {"layout_direction", "LeftToRight"},
                                                              {"CancelButtonText", "Cancel"},
                                                              {"CancelButtonEnabled", "true"},
                                                              {"CancelButtonIsDefault", "false"},
                                                              {"BackButtonText", "Back"},
                                                              {"BackButtonVisible", "true"},
                                                              {"BackButtonCollapsed", "false"},
                                                              {"BackButtonEnabled", "false"},
                                                              {"NextButtonText", "Next"},
                                                              {"NextButtonVisible", "true"},
                                                              {"NextButtonCollapsed", "false"},
                                                              {"NextButtonEnabled", "false"},
                                                              {"BackNextButtonsVisible", "true"},
                                                              {"ProgressBarTextVisible", "true"},
                                                              {"ProgressBarTitleText", "Looking for the router"},
                                                              {"ProgressBarProgress", "200"},
                                                              {"ProgressBarPercentageText", "20"},
                                                              {"Working", "true"},
                                                              {"DownloadingUpdate", "false"},
                                                              {"ProblemStillNotFixed", "false"}};
// The plain window's texts: the page's.
const char* const kConnectingTexts[] = {"Setting up your router",
                                        "This takes a few minutes. Leave the router switched on and keep its "
                                        "cables plugged in.",
                                        "Looking for the router"};

class BenchDelegate : public wizard::WizardDelegate {
public:
    BenchDelegate() = default;
    // A wizard of the one page that shows the pane.
    BenchDelegate(std::string frameName, std::string contentName, std::string pane,
                  const std::map<std::string, std::string>& values)
        : frame(std::move(frameName)), content(std::move(contentName)) {
        states = StateMap{{"Only", std::make_shared<PanePage>("Only", std::move(pane), std::nullopt)}};
        initial = "Only";
        initialValues = std::make_shared<wizard::Bindings>();
        initialValues->setValuesForBindings(values);
    }
    std::shared_ptr<wizard::ResourceLoader> resourceLoader() override { return loader; }
    std::shared_ptr<wizard::Bindings> bindings() override { return initialValues; }
    std::optional<std::string> zinqFrameFile() override { return loader->urlForResource(frame, "zinq"); }
    std::optional<std::string> zinqContentFile() override { return loader->urlForResource(content, "zinq"); }
    std::optional<bool> shouldInstallButtonBindings() override { return false; }
    std::optional<mac::ObjectModel> reversibleObjectModel() override { return model(); }
    std::optional<mac::ObjectModel> persistentObjectModel() override { return model(); }
    std::optional<std::string> reversibleObjectEntityName() override { return std::string("Data"); }
    std::optional<std::string> persistentObjectEntityName() override { return std::string("Data"); }
    std::optional<StateMap> registeredStates() override { return states; }
    std::optional<std::string> initialStateIdentifier() override { return initial; }

    static mac::ObjectModel model() {
        mac::ObjectModel made;
        made.addEntity("Data", {{"trail", {mac::AttributeType::String, mac::Value("")}}});
        return made;
    }
    std::shared_ptr<wizard::ResourceLoader> loader = std::make_shared<wizard::ResourceLoader>();
    std::string frame = "Frame";
    std::string content = "Content";
    StateMap states{{"One", std::make_shared<PanePage>("One", "PaneOne", "Two")},
                    {"Two", std::make_shared<PanePage>("Two", "PaneTwo", std::nullopt)}};
    std::string initial = "One";
    std::shared_ptr<wizard::Bindings> initialValues;
};

// The wizard on screen: its controller, the peer of its current window and a control that says "Next" or "Back".
struct ShownWizard {
    std::shared_ptr<BenchDelegate> delegate;
    std::shared_ptr<wizard::WizardController> controller;
    std::unique_ptr<macgtk::GtkWindowPeer> peer;
    std::shared_ptr<ZinqElement> next, back;

    explicit ShownWizard(std::shared_ptr<BenchDelegate> shown = std::make_shared<BenchDelegate>())
        : delegate(std::move(shown)) {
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

// The connecting page's files from the build: its English markup and the drawn pictures, among the resources.
bool copyShippedPages(const std::filesystem::path& resources) {
    std::error_code ec;
    const std::filesystem::path markup = std::filesystem::path(RS_BUILT_RESOURCES) / "lcid/1033";
    for (const char* name : {"TeskDialogFrame.zinq", "VazavevAduroro.zinq"})
        if (!std::filesystem::copy_file(markup / name, resources / name, ec))
            return false;
    for (const auto& picture : std::filesystem::directory_iterator(RS_PICTURES_DIR, ec))
        std::filesystem::copy_file(picture.path(), resources / picture.path().filename(), ec);
    return std::filesystem::exists(resources / "progressbar.png");
}

struct Screen {
    bool ready = false;
    std::filesystem::path folder;
    std::string ui;
    // The bench's resources: its markup and the build's connecting page and pictures.
    std::filesystem::path resources;
    // Whether the build's markup and pictures are there (the idle page's case needs them).
    bool shippedPages = false;
    std::unique_ptr<macgtk::GLibLoopDriver> driver;

    Screen() {
        if (!openDisplay())
            return;
        folder = std::filesystem::temp_directory_path() / ("wizard-window-bench-" + std::to_string(getpid()));
        resources = folder / "Bench.app/Contents/Resources";
        std::filesystem::create_directories(resources);
        std::ofstream(resources / "Frame.zinq") << kFrame;
        std::ofstream(resources / "Content.zinq")
            << "<TeskWizard Title=\"Bench\">\n" + markupPane("PaneOne") + markupPane("PaneTwo") + "</TeskWizard>\n";
        shippedPages = copyShippedPages(resources);
        mac::PlatformRoot::setPath(folder);
        mac::Bundle::setMainBundlePath("/Bench.app");
        ui = builderFile();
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

// The GtkBuilder window of both pages in a stack, the first one shown.
struct StackWindow : BuilderWindow {
    GtkStack* stack = GTK_STACK(gtk_builder_get_object(builder, "stack"));

    StackWindow() : BuilderWindow(screen().ui, kBlocks) {}
    void switchTo(const char* page) {
        blocksPainted = 0;
        gtk_stack_set_visible_child_name(stack, page);
        iterateUntil([] { return blocksPainted >= kBlocks; });
    }
};

void firstWizardWindow() {
    startToolkitQuietly();
    { ShownWizard shown; }
    mac::MainLoop::main().drain();
    ZinqTerminate();
}

template <typename Duration>
void ratio(benchmark::State& state, Duration wizardTime, Duration builderTime, const std::string& name) {
    reportAgainstBuilder(state, wizardTime, builderTime, name + "_wizard_vs_builder", name + "_wizard_ms",
                         name + "_builder_ms");
}

template <typename Clock> void measurePaneSwitch(benchmark::State& state, const std::string& name) {
    if (!screen().ready) {
        state.SkipWithError(kNoDisplay);
        return;
    }
    startToolkitQuietly();
    {
        ShownWizard wizardShown;
        StackWindow builder;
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
        ratio(state, wizardTime, builderTime, name);
    }
    mac::MainLoop::main().drain();
    ZinqTerminate();
}

template <typename Clock> void measureFirstWindow(benchmark::State& state, const std::string& name) {
    if (!screen().ready) {
        state.SkipWithError(kNoDisplay);
        return;
    }
    firstWizardWindow();
    { StackWindow once; }
    typename Clock::duration wizardTime{}, builderTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        firstWizardWindow();
        const auto between = Clock::now();
        { StackWindow shown; }
        const auto end = Clock::now();
        wizardTime += between - start;
        builderTime += end - between;
    }
    ratio(state, wizardTime, builderTime, name);
}

// The value the bar shows after a tick: 3.5 changes in 10 ticks, one tenth of a percent each.
int barValueAtTick(int tick) {
    return 200 + tick * 7 / 20;
}

constexpr std::chrono::milliseconds kTick{100};

// A run of one side: the main thread's CPU time and the seconds it ran.
struct TickedRun {
    std::chrono::nanoseconds cpu{};
    double seconds = 0;
};

// A plain GTK window of the page's texts and picture over a drawing area of the bar's size that paints the bar's
// picture: the track stretched over the whole area, the fill over the part the value gives.
struct PlainBarWindow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* area = gtk_drawing_area_new();
    cairo_surface_t* picture;
    int width;
    int value = 0;
    int frames = 0;

    PlainBarWindow(const std::filesystem::path& resources, int barWidth)
        : picture(cairo_image_surface_create_from_png((resources / "progressbar.png").c_str())), width(barWidth) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
        for (const char* text : kConnectingTexts) {
            GtkWidget* label = gtk_label_new(text);
            gtk_label_set_xalign(GTK_LABEL(label), 0);
            gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
            gtk_container_add(GTK_CONTAINER(box), label);
            if (text == kConnectingTexts[1])
                gtk_container_add(GTK_CONTAINER(box), gtk_image_new_from_file((resources / "wifi.png").c_str()));
        }
        gtk_widget_set_size_request(area, width, 13);
        gtk_widget_set_halign(area, GTK_ALIGN_START);
        g_signal_connect(area, "draw", G_CALLBACK(paint), this);
        gtk_container_add(GTK_CONTAINER(box), area);
        gtk_container_add(GTK_CONTAINER(window), box);
        gtk_widget_show_all(window);
        iterateUntil([this] { return frames > 0; });
    }
    ~PlainBarWindow() {
        gtk_widget_destroy(window);
        cairo_surface_destroy(picture);
    }
    PlainBarWindow(const PlainBarWindow&) = delete;
    PlainBarWindow& operator=(const PlainBarWindow&) = delete;

    static void half(cairo_t* cr, cairo_surface_t* picture, double from, double width) {
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, width, 13);
        cairo_clip(cr);
        cairo_scale(cr, width / 21.0, 1);
        cairo_set_source_surface(cr, picture, -from, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    static gboolean paint(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<PlainBarWindow*>(data);
        half(cr, self->picture, 0, self->width);
        const int fill = self->width * self->value / 1000;
        if (fill > 21)
            half(cr, self->picture, 21, fill);
        ++self->frames;
        return TRUE;
    }
};

// Turns the GLib loop for the time given while the tick runs every period; the thread's CPU time meanwhile.
template <typename StartTicks, typename StopTicks>
TickedRun runTicking(std::chrono::milliseconds length, StartTicks start, StopTicks stop) {
    bool over = false;
    g_timeout_add(
        static_cast<guint>(length.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &over);
    const auto wallStart = std::chrono::steady_clock::now();
    const auto cpuStart = ThreadCpuClock::now();
    start();
    while (!over)
        g_main_context_iteration(nullptr, TRUE);
    stop();
    TickedRun run;
    run.cpu = ThreadCpuClock::now() - cpuStart;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return run;
}

// The page on the wizard's own timer (a main-loop timer, as the set-up's progress has), each tick's paints noted.
TickedRun runPage(ShownWizard& page, std::chrono::milliseconds length, std::vector<bool>& paintedAfterTick) {
    int tick = 0;
    int framesBefore = page.peer->frames();
    paintedAfterTick.clear();
    mac::TimerId timer = 0;
    const auto onTick = [&] {
        const int frames = page.peer->frames();
        if (tick > 0)
            paintedAfterTick.push_back(frames > framesBefore);
        framesBefore = frames;
        // As the set-up's progress timer does: the value published, and the page asked to update, only when the
        // tick moved it.
        if (tick == 0 || barValueAtTick(tick) != barValueAtTick(tick - 1)) {
            const int value = barValueAtTick(tick);
            page.controller->globalBindings()->setValueForBinding(std::to_string(value), "ProgressBarProgress");
            page.controller->globalBindings()->setValueForBinding(std::to_string(value / 10),
                                                                  "ProgressBarPercentageText");
            page.controller->teskWizard()->scheduleBindingsUpdate();
        }
        ++tick;
    };
    TickedRun run = runTicking(
        length, [&] { timer = mac::MainLoop::main().addTimer(kTick.count(), true, onTick); },
        [&] { mac::MainLoop::main().cancelTimer(timer); });
    paintedAfterTick.push_back(page.peer->frames() > framesBefore);
    return run;
}

// The plain window on a GLib timer of the same period, drawn again after the ticks the page was painted after.
TickedRun runPlain(PlainBarWindow& plain, std::chrono::milliseconds length, const std::vector<bool>& paintedAfterTick) {
    struct Ticking {
        PlainBarWindow* plain;
        const std::vector<bool>* painted;
        std::size_t tick = 0;
    } ticking{&plain, &paintedAfterTick};
    guint timer = 0;
    return runTicking(
        length,
        [&] {
            timer = g_timeout_add(
                static_cast<guint>(kTick.count()),
                [](gpointer data) -> gboolean {
                    auto* state = static_cast<Ticking*>(data);
                    state->plain->value = barValueAtTick(static_cast<int>(state->tick));
                    if (state->tick < state->painted->size() && (*state->painted)[state->tick])
                        gtk_widget_queue_draw(state->plain->area);
                    ++state->tick;
                    return G_SOURCE_CONTINUE;
                },
                &ticking);
        },
        [&] { g_source_remove(timer); });
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void measureIdleBar(benchmark::State& state) {
    if (!screen().ready) {
        state.SkipWithError(kNoDisplay);
        return;
    }
    if (!screen().shippedPages) {
        state.SkipWithError("no built pages: build the markup and pictures targets");
        return;
    }
    constexpr std::chrono::milliseconds kRun{2000};
    startToolkitQuietly();
    {
        ShownWizard page(
            std::make_shared<BenchDelegate>("TeskDialogFrame", "VazavevAduroro", kConnectingPane, kConnectingValues));
        const auto bar = std::dynamic_pointer_cast<ZinqBaseElement>(
            page.controller->teskWizard()->findElementWithId("SetupProgress"));
        const int barWidth = bar ? static_cast<int>(bar->elementSize().width) : 0;
        if (barWidth <= 0) {
            state.SkipWithError("the connecting page shows no bar");
            return;
        }
        PlainBarWindow plain(screen().resources, barWidth);
        std::vector<bool> painted;
        // Untimed first: each side a while, so that both have drawn the bar at a few widths.
        runPage(page, kRun / 4, painted);
        runPlain(plain, kRun / 4, painted);
        // Each round's two sides one after the other; the medians of the rounds, so that a round the loaded machine
        // slowed on one side only does not decide.
        std::vector<double> pageRates, plainRates, ratios, pageFrames, plainFrames;
        for (auto _ : state) {
            settle();
            const int framesBefore = page.peer->frames();
            const TickedRun ours = runPage(page, kRun, painted);
            const int framesOurs = page.peer->frames() - framesBefore;
            settle();
            const int plainBefore = plain.frames;
            const TickedRun theirs = runPlain(plain, kRun, painted);
            const double pageRate = std::chrono::duration<double, std::milli>(ours.cpu).count() / ours.seconds;
            const double plainRate = std::chrono::duration<double, std::milli>(theirs.cpu).count() / theirs.seconds;
            pageRates.push_back(pageRate);
            plainRates.push_back(plainRate);
            ratios.push_back(pageRate / plainRate);
            pageFrames.push_back(framesOurs / ours.seconds);
            plainFrames.push_back((plain.frames - plainBefore) / theirs.seconds);
        }
        state.counters["idle_bar_page_ms_per_s"] = median(pageRates);
        state.counters["idle_bar_gtk_ms_per_s"] = median(plainRates);
        state.counters["idle_bar_page_vs_gtk"] = median(ratios);
        state.counters["idle_bar_page_frames_per_s"] = median(pageFrames);
        state.counters["idle_bar_gtk_frames_per_s"] = median(plainFrames);
    }
    mac::MainLoop::main().drain();
    ZinqTerminate();
}

const bool registered = registerOnBothClocks("BM_PaneSwitch", 60, measurePaneSwitch<ThreadCpuClock>,
                                             measurePaneSwitch<std::chrono::steady_clock>, "switch") &&
                        registerOnBothClocks("BM_FirstWindow", 30, measureFirstWindow<ThreadCpuClock>,
                                             measureFirstWindow<std::chrono::steady_clock>, "first") &&
                        benchmark::RegisterBenchmark("BM_IdleBarPageCpu", measureIdleBar)
                            ->Unit(benchmark::kMillisecond)
                            ->Iterations(9)
                            ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
