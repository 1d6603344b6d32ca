// Runs Setup's wizard in this process on a private Xvfb (never the user's display) and walks it as a user
// does, through XTest: the licence accepted, then Next on every page that offers it, until the application
// ends. Each page shown is saved as DIR/NN-<page>.png, and all of them side by side as DIR/overview.png.
// The exit status is the set-up's. The platform root and the simulators are the caller's (./run).
//   setup-screenshots DIR

#include "app/delegate/HSApplicationMain.h"
#include "app/shell/HSEULAWizard.h"
#include "app/shell/HSWindowPresenter.h"
#include "app/shell/HSWizardShell.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkDisplaySession.h"
#include "macgtk/GtkWindowPeer.h"
#include "macgtk/GtkWindowShelf.h"
#include "macgtk/XTestInput.h"
#include "support/GuiRobot.h"
#include "support/XvfbDisplay.h"
#include "wizard/controller/WizardController.h"
#include "zinq/element/ZinqElement.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A whole page's wait: some pages work for a while (the simulated clock runs faster, the machine may be loaded).
constexpr int kPageDeadlineMs = 10 * 60 * 1000;

struct Walk {
    macgtk::GtkWindowShelf* shelf = nullptr;
    HSLaunch launch;

    std::shared_ptr<HSEULAWizard> licence() const {
        return launch.delegate ? std::dynamic_pointer_cast<HSEULAWizard>(launch.delegate->eulaWizard()) : nullptr;
    }
    std::shared_ptr<wizard::WizardController> controller() const {
        const auto shell =
            launch.delegate ? std::dynamic_pointer_cast<HSWizardShell>(launch.delegate->wizardController()) : nullptr;
        return shell ? shell->controller() : nullptr;
    }
    std::shared_ptr<ZinqElement> root() const {
        if (const auto eula = licence())
            return eula->teskWizard()->rootElement();
        const auto wizard = controller();
        return wizard && wizard->teskWizard() ? wizard->teskWizard()->rootElement() : nullptr;
    }
    macgtk::GtkWindowPeer* peer() const {
        const auto element = root();
        const auto window = element ? element->window() : nullptr;
        return window ? shelf->peerFor(window.get()) : nullptr;
    }
    GtkWidget* canvas() const {
        macgtk::GtkWindowPeer* p = peer();
        return p ? p->canvas() : nullptr;
    }
    // The page the wizard shows now ("" before the wizard and after it).
    std::string page() const {
        const auto wizard = controller();
        const auto state = wizard ? wizard->currentState() : nullptr;
        if (!state)
            return {};
        std::string name = state->stateIdentifier();
        const std::string suffix = "StateIdentifier";
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.erase(name.size() - suffix.size());
        return name;
    }
};

bool nextOffered(const testsupport::GuiRobot& robot) {
    const auto next = robot.find("NextButton");
    return next && robot.isShown("NextButton") && !next->boolPropertyWithName("Disabled");
}

// Every page's picture in rows of four, scaled to a third, on white.
bool writeOverview(const std::vector<fs::path>& pages, const fs::path& out) {
    if (pages.empty())
        return false;
    constexpr int kColumns = 4, kGap = 8;
    constexpr double kScale = 1.0 / 3;
    std::vector<cairo_surface_t*> images;
    int cellWidth = 1, cellHeight = 1;
    for (const auto& page : pages) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(page.c_str());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            continue;
        }
        cellWidth = std::max(cellWidth, static_cast<int>(std::ceil(cairo_image_surface_get_width(image) * kScale)));
        cellHeight = std::max(cellHeight, static_cast<int>(std::ceil(cairo_image_surface_get_height(image) * kScale)));
        images.push_back(image);
    }
    const int count = static_cast<int>(images.size());
    const int columns = std::min(kColumns, std::max(count, 1));
    const int rows = (count + columns - 1) / columns;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kGap + columns * (cellWidth + kGap),
                                                        kGap + std::max(rows, 1) * (cellHeight + kGap));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (int i = 0; i < count; ++i) {
        cairo_save(cr);
        cairo_translate(cr, kGap + (i % columns) * (cellWidth + kGap), kGap + (i / columns) * (cellHeight + kGap));
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_surface(cr, images[i], 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(images[i]);
    }
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(sheet, out.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    return written && count > 0;
}

// The robot keeps its pictures in its own folder: each is moved to DIR under the page's name.
bool keep(const testsupport::GuiRobot& robot, const fs::path& folder, int number, const std::string& page,
          std::vector<fs::path>& kept) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", number);
    const std::string name = prefix + (page.empty() ? std::string("Licence") : page) + ".png";
    const auto shot = robot.screenshot("setup-screenshots-" + name);
    if (!shot)
        return false;
    std::error_code error;
    fs::copy_file(*shot, folder / name, fs::copy_options::overwrite_existing, error);
    fs::remove(*shot, error);
    kept.push_back(folder / name);
    std::printf("%s\n", (folder / name).c_str());
    return true;
}

int walk(const fs::path& folder) {
    macgtk::GtkDisplaySession display;
    if (!display.attached()) {
        std::fprintf(stderr, "setup-screenshots: the private display could not be used\n");
        return 1;
    }
    macgtk::GtkWindowShelf shelf;
    HSSetWindowPresenter([&shelf](const std::shared_ptr<mac::Window>& window) { shelf.present(window); });
    Walk walk;
    walk.shelf = &shelf;
    testsupport::GuiRobot robot{[&] { return walk.root(); }, [&] { return walk.canvas(); }};
    walk.launch = HSApplicationLaunch({"Setup"}, HSMakeShellWizardController, HSMakeLicenceWindow);
    auto& application = mac::Application::shared();
    // The application and the loop are torn down while the windows' shelf and the display still exist.
    const auto end = [&](int status) {
        HSSetWindowPresenter(nullptr);
        walk.launch = {};
        application.reset();
        mac::MainLoop::main().reset();
        return status;
    };
    if (walk.launch.status) {
        std::fprintf(stderr, "setup-screenshots: Setup ended before its wizard opened (status %d)\n",
                     *walk.launch.status);
        return end(*walk.launch.status ? *walk.launch.status : 1);
    }
    const auto painted = [&] {
        macgtk::GtkWindowPeer* peer = walk.peer();
        return peer && gtk_widget_get_mapped(peer->canvas()) && peer->frames() > 0;
    };
    std::vector<fs::path> kept;
    int number = 1;
    bool stuck = false;
    // The licence, unless it was accepted before.
    if (robot.waitFor([&] { return robot.isShown("AcceptedEula") || !walk.page().empty(); }) && walk.licence()) {
        robot.waitFor(painted);
        keep(robot, folder, number++, "", kept);
        robot.waitFor([&] { return robot.isShown("AcceptedEula"); });
        const GdkRectangle box = robot.frameOnCanvas("AcceptedEula").value_or(GdkRectangle{});
        macgtk::test::clickAt(walk.canvas(), box.x + box.height / 2, box.y + box.height / 2);
        if (!robot.waitFor([&] { return !robot.find("OkButton")->boolPropertyWithName("Disabled"); }) ||
            !robot.click("OkButton"))
            stuck = true;
    }
    std::string shown;
    while (!stuck && !application.hasTerminated()) {
        // A new page, or Next offered on this one, or the end.
        if (!robot.waitFor(
                [&] {
                    return application.hasTerminated() || (!walk.page().empty() && walk.page() != shown) ||
                           nextOffered(robot);
                },
                kPageDeadlineMs)) {
            stuck = true;
            break;
        }
        if (application.hasTerminated())
            break;
        if (walk.page() != shown) {
            shown = walk.page();
            robot.waitFor(painted);
            // The page's own texts and pictures come with its first frames.
            const int frames = walk.peer() ? walk.peer()->frames() : 0;
            robot.waitFor([&] { return !walk.peer() || walk.peer()->frames() > frames; }, 1000);
            keep(robot, folder, number++, shown, kept);
            continue;
        }
        const std::string before = shown;
        if (!robot.click("NextButton")) {
            stuck = true;
            break;
        }
        // The click was taken once the page changed, Next was withdrawn or the application ended.
        robot.waitFor([&] { return application.hasTerminated() || walk.page() != before || !nextOffered(robot); },
                      kPageDeadlineMs);
    }
    if (stuck) {
        std::fprintf(stderr, "setup-screenshots: the wizard stopped on %s: %s\n",
                     shown.empty() ? "the licence" : shown.c_str(), robot.lastProblem().c_str());
        application.terminate();
        robot.waitFor([&] { return application.hasTerminated(); });
    }
    int status = HSApplicationEnd();
    if (!writeOverview(kept, folder / "overview.png")) {
        std::fprintf(stderr, "setup-screenshots: no overview could be drawn\n");
        status = status ? status : 1;
    } else {
        std::printf("%s\n", (folder / "overview.png").c_str());
    }
    return end(stuck && !status ? 1 : status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup-screenshots DIR\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "setup-screenshots: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 2;
    }
    if (!macgtk::test::XvfbDisplay::ensure()) {
        std::fprintf(stderr, "setup-screenshots: %s\n", macgtk::test::XvfbDisplay::why().c_str());
        return 1;
    }
    return walk(folder);
}
