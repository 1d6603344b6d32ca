// The wizard's windows against GtkBuilder (target: the wizard within 1.5x of each):
// - switching panes: from the Next (or Back) hit to the next page painted, against switching a GtkStack of the
//   same two pages built with GtkBuilder and the new page painted;
// - the first window: the toolkit started, the wizard controller made, its window loaded, shown and painted once,
//   against GtkBuilder loading the same window (both pages, the second hidden), showing and painting it once.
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
#include "wizard/controller/WizardController.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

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
        return StateMap{{"One", std::make_shared<PanePage>("One", "PaneOne", "Two")},
                        {"Two", std::make_shared<PanePage>("Two", "PaneTwo", std::nullopt)}};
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
        if (!openDisplay())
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

const bool registered = registerOnBothClocks("BM_PaneSwitch", 60, measurePaneSwitch<ThreadCpuClock>,
                                             measurePaneSwitch<std::chrono::steady_clock>, "switch") &&
                        registerOnBothClocks("BM_FirstWindow", 30, measureFirstWindow<ThreadCpuClock>,
                                             measureFirstWindow<std::chrono::steady_clock>, "first");

} // namespace

BENCHMARK_MAIN();
