// One whole set-up of one scenario (a factory-fresh router over Wi-Fi, the answers of the end-to-end suite's
// factory-fresh-wifi file) two ways, in the end-to-end world the tests use: headless, as the end-to-end suite
// and the terminal front end play it, and through the real wizard on a private Xvfb, launched in-process and
// played by the keyboard as the whole set-ups on screen are, without their screenshot per page (the robot's
// PNGs are the tests' cost, not the pages'). Each side's cost is the process's CPU time over its run: every
// thread (the worker, the simulated router's and the maker's servers, the main loop and GTK); not the stand-in
// tools and the X server, which are processes of their own. Nor, on screen, the robot's own work on the main
// thread, measured and left out as its screenshots are: its look at the element tree after each of GLib's
// iterations, its waits' time-outs and the keys it sends (the answers file the headless run reads stays in).
// Both runs keep the real clock, as the product does: a blocked thread costs no CPU, so the set-up's waits
// (about 14 s) count only as what wakes during them. Virtual time would not measure the product here: the
// worker polls for the page's answer by sleeping, a sleeper moves virtual time by itself, and while the robot
// and the X server take real time it runs days of virtual time ahead, with every timer of the pages and the
// simulated router firing flat out.
// Target: the pages cost under twice the headless run; at 2 or more the benchmark reports an error and the
// program exits with status 1. Both sides play once untimed first (fonts, theme, the shared helper's root).
// Each round also reports the run on screen's main-thread CPU and that thread's wake-ups, where the pages'
// own cost lies (the other threads cost what they cost headless).
// Run it in a tree that builds the tests and the benchmarks, e.g. `build-release/bench/whole_setup_cpu_bench`
// (about a minute and a half a round). After the rounds it measures, on the same display, what a bare window's
// frame costs the main thread, and reports the floor that sets under the run on screen.

#include "setup/endtoendgui/SetupOnScreen.h"

#include "guirobot/XvfbDisplay.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowPeer.h"
#include "macgtk/GtkWindowShelf.h"
#include "support/SharedHelper.h"
#include "wizard/controller/WizardController.h"
#include "wizard/hosts/TeskWizard.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr const char* kScenario = "factory-fresh-wifi";
constexpr const char* kRouterScenario = "factory-fresh.plist";
constexpr double kTargetRatio = 2.0;

// A round that could not be measured or a missed target: the program's status is 1.
bool gFailed = false;

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}
// The calling thread's CPU: the main thread runs the pages, the toolkit and the robot.
double threadCpu() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}
// How often the calling thread has blocked and woken again (a wait in the main loop, a round trip to the X
// server): on a virtual machine each costs more than most of what a frame does.
long wakeUps() {
    FILE* status = std::fopen("/proc/thread-self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long count = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &count) == 1)
            break;
    std::fclose(status);
    return count;
}

// What one round of both runs cost, or why it could not be measured.
struct Round {
    double headlessCpu = 0;
    double pagesCpu = 0;
    // Of the run on screen: the main thread's share, and its wake-ups.
    double pagesMainCpu = 0;
    long mainWakeUps = 0;
    // The robot's own CPU on the main thread, left out of pagesCpu and pagesMainCpu.
    double robotCpu = 0;
    std::size_t pages = 0;
    // The wizard window's layout passes and painted frames over the run on screen.
    int layoutPasses = 0;
    int frames = 0;
    std::string problem;
};

// The whole-set-up fixture of the tests, driven here outside a test: its failures land in GoogleTest's
// record of failures outside any test, read back after each round.
class BothWays : public endtoendgui::SetupOnScreen {
public:
    static void start() { SetUpTestSuite(); }
    static void end() {
        simhelper::SharedHelper::end();
        TearDownTestSuite();
    }

    // The robot's screenshots are the fixture's cost, not the pages'.
    BothWays() { keepPageScreenshots = false; }

    Round play() {
        Round round;
        const int failuresBefore = failureCount();
        SetUp();
        if (!HasFatalFailure()) {
            mac::ScopedClockMode realTime(mac::ClockMode::Real);
            playBoth(round);
        }
        TearDown();
        if (round.problem.empty() && failureCount() != failuresBefore)
            round.problem = failureSince(failuresBefore);
        return round;
    }

private:
    void TestBody() override {}

    void playBoth(Round& round) {
        useRouter(kRouterScenario, endtoend::Link::WiFi);
        const double headlessStart = processCpuSeconds();
        const endtoend::RunOutcome& outcome = EndToEndWorld::play(kScenario);
        round.headlessCpu = processCpuSeconds() - headlessStart;
        const endtoendgui::RunRecord headless = record(outcome.text == "set up", static_cast<int>(outcome.code));
        if (!headless.setUp) {
            round.problem = "the headless run ended " + outcome.text;
            return;
        }
        startAgain();
        attachDisplayAgain();
        useRouter(kRouterScenario, endtoend::Link::WiFi);
        const double pagesStart = processCpuSeconds();
        const double mainStart = threadCpu();
        const long wakeUpsBefore = wakeUps();
        macgtk::test::measureCheckingCpu(true);
        const endtoendgui::ScreenRun& run = playOnScreen(kScenario);
        round.robotCpu = macgtk::test::checkingCpuSeconds();
        macgtk::test::measureCheckingCpu(false);
        round.pagesCpu = processCpuSeconds() - pagesStart - round.robotCpu;
        round.pagesMainCpu = threadCpu() - mainStart - round.robotCpu;
        round.mainWakeUps = wakeUps() - wakeUpsBefore;
        round.pages = run.pages.size();
        if (const auto controller = wizardController(); controller && controller->teskWizard())
            round.layoutPasses = controller->teskWizard()->layoutPasses();
        if (macgtk::GtkWindowPeer* peer = frontPeer())
            round.frames = peer->frames();
        // Both runs must have done the same set-up, or the comparison means nothing.
        if (!run.ended || run.pages.empty() || run.pages.back() != "SuccessPage")
            round.problem = "the run on screen did not reach the success page: " +
                            (run.problem.empty() ? std::string("ended elsewhere") : run.problem);
        else if (record(true, 0).routerCalls != headless.routerCalls)
            round.problem = "the run on screen made other router calls than the headless run";
    }

    static const testing::TestResult& failures() { return testing::UnitTest::GetInstance()->ad_hoc_test_result(); }
    static int failureCount() {
        int count = 0;
        for (int i = 0; i < failures().total_part_count(); ++i)
            count += failures().GetTestPartResult(i).failed() ? 1 : 0;
        return count;
    }
    static std::string failureSince(int before) {
        int seen = 0;
        for (int i = 0; i < failures().total_part_count(); ++i) {
            const testing::TestPartResult& part = failures().GetTestPartResult(i);
            if (part.failed() && seen++ >= before)
                return part.summary();
        }
        return "a check failed";
    }
};

// The toolkit's own cost of a frame on this display, as the floor under the pages' frames: a bare window with one
// drawing area, a strip of it drawn again on a timer at the connecting page's pace (100 ms), nothing of the
// pages. Its main-thread CPU per frame, or a negative value when the window never drew.
double bareFrameCpu(int frames) {
    struct Bare {
        GtkWidget* area = nullptr;
        int drawn = 0;
        int width = 0;
    } bare;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    bare.area = gtk_drawing_area_new();
    gtk_widget_set_size_request(bare.area, 600, 450);
    gtk_container_add(GTK_CONTAINER(window), bare.area);
    g_signal_connect(bare.area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer data) -> gboolean {
                         auto* drawn = static_cast<Bare*>(data);
                         cairo_set_source_rgb(cr, 1, 1, 1);
                         cairo_paint(cr);
                         cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
                         cairo_rectangle(cr, 20, 200, drawn->width, 10);
                         cairo_fill(cr);
                         ++drawn->drawn;
                         return TRUE;
                     }),
                     &bare);
    gtk_widget_show_all(window);
    double cost = -1;
    if (macgtk::test::iterateUntil([&] { return bare.drawn > 0; }, 30000)) {
        const int before = bare.drawn;
        const double start = threadCpu();
        const guint timer = g_timeout_add(
            100,
            +[](gpointer data) -> gboolean {
                auto* ticked = static_cast<Bare*>(data);
                ticked->width = (ticked->width + 4) % 400;
                gtk_widget_queue_draw_area(ticked->area, 20, 200, 400, 10);
                return G_SOURCE_CONTINUE;
            },
            &bare);
        if (macgtk::test::iterateUntil([&] { return bare.drawn - before >= frames; }, 60000))
            cost = (threadCpu() - start) / (bare.drawn - before);
        g_source_remove(timer);
    }
    gtk_widget_destroy(window);
    return cost;
}

void BM_WholeSetUpCpu(benchmark::State& state) {
    // The robot waits for the wizard's own events: it looks at its conditions after each, and otherwise once a
    // second for its deadlines only, so its waiting is not counted as the pages' wake-ups.
    macgtk::test::setIteratePollMs(1000);
    BothWays::start();
    if (const Round warm = BothWays().play(); !warm.problem.empty()) {
        gFailed = true;
        state.SkipWithError(warm.problem.c_str());
        BothWays::end();
        return;
    }
    double headlessCpu = 0, pagesCpu = 0;
    std::size_t pages = 0;
    double layoutPasses = 0, frames = 0, mainCpu = 0, mainWakeUps = 0, robotCpu = 0;
    for (auto _ : state) {
        const Round round = BothWays().play();
        if (!round.problem.empty()) {
            gFailed = true;
            state.SkipWithError(round.problem.c_str());
            break;
        }
        std::printf("[ cpu ] headless %.3f s, through the pages %.3f s, of it the main thread %.3f s (%zu pages, %d "
                    "layout passes, %d frames, %ld main-thread wake-ups; the robot's own %.3f s left out)\n",
                    round.headlessCpu, round.pagesCpu, round.pagesMainCpu, round.pages, round.layoutPasses,
                    round.frames, round.mainWakeUps, round.robotCpu);
        headlessCpu += round.headlessCpu;
        pagesCpu += round.pagesCpu;
        pages = round.pages;
        layoutPasses += round.layoutPasses;
        mainCpu += round.pagesMainCpu;
        mainWakeUps += static_cast<double>(round.mainWakeUps);
        robotCpu += round.robotCpu;
        frames += round.frames;
        state.SetIterationTime(round.pagesCpu);
    }
    const double bareFrame = state.error_occurred() ? -1 : bareFrameCpu(100);
    BothWays::end();
    if (state.error_occurred())
        return;
    const double rounds = static_cast<double>(state.iterations());
    const double ratio = pagesCpu / headlessCpu;
    if (bareFrame > 0) {
        // The floor: the run on screen's other threads, and its frames at what a bare window's frame costs.
        const double floor = (pagesCpu - mainCpu + frames * bareFrame) / rounds;
        std::printf("[ cpu ] a bare window's frame costs %.3f ms of the main thread; with the pages' frames at that "
                    "cost and nothing else on the main thread, the run on screen would cost %.3f s, %.2fx the "
                    "headless run\n",
                    bareFrame * 1000, floor, floor * rounds / headlessCpu);
        state.counters["bare_frame_ms"] = bareFrame * 1000;
        state.counters["floor_vs_headless"] = floor * rounds / headlessCpu;
    }
    state.counters["headless_cpu_s"] = headlessCpu / rounds;
    state.counters["pages_cpu_s"] = pagesCpu / rounds;
    state.counters["pages_vs_headless"] = ratio;
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["layout_passes"] = layoutPasses / rounds;
    state.counters["frames"] = frames / rounds;
    state.counters["pages_main_cpu_s"] = mainCpu / rounds;
    state.counters["main_wake_ups"] = mainWakeUps / rounds;
    state.counters["robot_cpu_s"] = robotCpu / rounds;
    if (ratio >= kTargetRatio) {
        gFailed = true;
        char why[160];
        std::snprintf(why, sizeof why,
                      "the pages cost %.3f s of CPU, %.1fx the headless run's %.3f s (target: under %.0fx)",
                      pagesCpu / rounds, ratio, headlessCpu / rounds, kTargetRatio);
        state.SkipWithError(why);
    }
}
// The reported time is the run on screen's CPU time.
BENCHMARK(BM_WholeSetUpCpu)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed ? 1 : 0;
}
