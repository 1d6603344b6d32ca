// Runs Setup's wizard in this process on a private Xvfb of the world's screen size (never the user's display)
// and walks it with an answers file through XTest, as SetupWalk does: each page shown is saved as
// DIR/NN-<page>.png, and all of them as DIR/overview.png. The platform root and the simulators are the
// caller's (./run --screenshots).
//   setup-screenshots DIR ANSWERS [--time real|N]
//   setup-screenshots DIR ANSWERS --check      only checks the answers (the walk presses buttons alone) and DIR, if
//                                              it is there; nothing is made and no display started (status 0 or 2)
// Each picture is a new file of mode 0600 (a page shows what was typed) renamed over its name, never written
// through a link; DIR must be the user's own and writable by no one else (sticky or not).
// Exit status: 0 when the set-up reached its success or failure page (the success page may pass over itself, the
// management tool started) and every picture was written; 1 with the reason on standard error otherwise (2: a wrong
// command line or answers file, or a DIR that is not fit). A walk that is still going after kOverallDeadline is ended
// with status 1.

#include "appshell/HSWindowPresenter.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/Clock.h"
#include "mac/Host.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowShelf.h"
#include "screenshots/SetupWalk.h"
#include "setup/headless/HeadlessRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Real time, not the clock seam's: the pace the walk runs at must not stretch the deadline that guards it.
constexpr std::chrono::minutes kOverallDeadline{20};

// The private display is as large as the world's main screen, where the application places its windows.
std::pair<int, int> screenSize() {
    const auto screens = mac::Host::screenFrames();
    if (screens.empty())
        return {1440, 900};
    const auto& main = screens.front();
    return {std::clamp(static_cast<int>(main.width), 640, 4096), std::clamp(static_cast<int>(main.height), 480, 4096)};
}

int fail(const std::string& why, int status = 1) {
    std::fprintf(stderr, "setup-screenshots: %s\n", why.c_str());
    return status;
}

int walk(const fs::path& folder, const headless::AnswersScript& script) {
    macgtk::GtkDisplaySession display;
    if (!display.attached())
        return fail("GTK could not use the private display");
    macgtk::GtkWindowShelf shelf;
    HSSetWindowPresenter([&shelf](const std::shared_ptr<mac::Window>& window) { shelf.present(window); });
    screenshots::WalkOptions options;
    options.folder = folder;
    const screenshots::WalkOutcome outcome = screenshots::walkSetup(shelf, script, options);
    // The application and the loop are torn down while the windows' shelf and the display still exist.
    HSSetWindowPresenter(nullptr);
    mac::Application::shared().reset();
    mac::MainLoop::main().reset();

    for (const auto& picture : outcome.pictures)
        std::printf("%s\n", picture.file.c_str());
    const fs::path overview = folder / "overview.png";
    const bool drawn = screenshots::drawOverview(outcome.pictures, overview);
    if (drawn)
        std::printf("%s\n", overview.c_str());
    if (!outcome.ended) {
        const std::string last = outcome.pictures.empty() ? "the start" : outcome.pictures.back().page;
        return fail("the walk stopped at " + last + ": " + outcome.problem, outcome.status == 2 ? 2 : 1);
    }
    if (!drawn)
        return fail("the overview could not be drawn in " + overview.string());
    std::printf("The set-up ended on %s (status %d); %zu pages.\n", outcome.endPage.c_str(), outcome.status,
                outcome.pictures.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: setup-screenshots DIR ANSWERS [--time real|N | --check]";
    const bool check = argc == 4 && std::string(argv[3]) == "--check";
    if (argc != 3 && !check && !(argc == 5 && std::string(argv[3]) == "--time"))
        return fail(usage, 2);
    double scale = headless::kDefaultTimeScale;
    if (argc == 5) {
        // The same choice Setup's headless mode takes, read by its own rules.
        headless::HeadlessOptions timing;
        if (const auto error = headless::parseHeadlessOptions({"Setup", "--headless", "--time", argv[4]}, timing))
            return fail(*error + "\n" + usage, 2);
        scale = timing.timeScale;
    }
    const fs::path folder = argv[1];
    const headless::AnswersScript script = headless::readAnswersFile(argv[2]);
    if (const auto why = screenshots::unwalkable(script))
        return fail(std::string(argv[2]) + ": " + *why, 2);
    std::error_code error;
    if (check) {
        if (!fs::exists(fs::symlink_status(folder, error)))
            return 0;
        const auto why = screenshots::unfitFolder(folder);
        return why ? fail(*why, 2) : 0;
    }
    fs::create_directories(folder, error);
    if (error)
        return fail("cannot make " + folder.string() + ": " + error.message(), 2);
    if (const auto why = screenshots::unfitFolder(folder))
        return fail(*why, 2);
    // Before any thread exists: the whole walk keeps one pace, the simulators' (--time).
    if (scale != 1.0)
        mac::Clock::setMode(mac::ClockMode::Scaled, scale);

    // Never a hang: past the deadline the process ends, and its display with it.
    std::thread([] {
        std::this_thread::sleep_for(kOverallDeadline);
        std::fprintf(stderr, "setup-screenshots: the walk took longer than %d minutes; ended\n",
                     static_cast<int>(kOverallDeadline.count()));
        std::_Exit(1);
    }).detach();

    const auto [width, height] = screenSize();
    if (!macgtk::test::XvfbDisplay::ensure(width, height))
        return fail(macgtk::test::XvfbDisplay::why());
    return walk(folder, script);
}
