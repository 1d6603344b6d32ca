#include "screenshots/SetupWalk.h"

#include "app/delegate/HSApplicationMain.h"
#include "app/state/SetupWizardState.h"
#include "appshell/HSEULAWizard.h"
#include "appshell/HSWindowPresenter.h"
#include "appshell/HSWizardShell.h"
#include "guirobot/GuiRobot.h"
#include "guirobot/XTestInput.h"
#include "mac/Clock.h"
#include "mac/SystemLog.h"
#include "mac/appkit/Application.h"
#include "macgtk/GtkWindowPeer.h"
#include "macgtk/GtkWindowShelf.h"
#include "wizard/controller/WizardController.h"
#include "world/OwnFolder.h"
#include "zinq/element/ZinqElement.h"

#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace screenshots {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStateSuffix = "StateIdentifier";
// Virtual time that passes for each idle turn of the display's loop while a page is waited for (a user
// waits; on a clock that runs by itself nothing is moved).
constexpr std::uint64_t kIdleStepMs = 250;

std::string withoutSuffix(std::string state) {
    const std::string suffix = kStateSuffix;
    if (state.size() > suffix.size() && state.ends_with(suffix))
        state.resize(state.size() - suffix.size());
    return state;
}

// Pages that move on by themselves: the update check, the connecting page while the worker runs, the
// cancelling page while it puts things back.
bool movesOnByItself(const std::string& page) {
    return page == "HotspotPreemptiveUpdatePage" || page == "DidezezingPage" || page == "CancellingPage";
}

bool endsTheSetUp(const std::string& page) {
    return page == "SuccessPage" || page == "FailurePage";
}

// The pane of the window that holds the page: the wizard's pane of the page's name, the licence's own.
constexpr const char* kLicencePane = "EulaPage";
// The text that names the step the set-up is at, on a page that shows its steps.
constexpr const char* kStepText = "ProgressTitle";

// Whether the element itself is folded away (collapsed or invisible), whatever its ancestors are.
bool foldedAway(const std::shared_ptr<ZinqElement>& element) {
    return element->boolPropertyWithName("Collapsed") || !element->boolPropertyWithName("Visible");
}

// Whether the element and every element above it are shown.
bool unfolded(std::shared_ptr<ZinqElement> element) {
    for (; element; element = element->parent())
        if (foldedAway(element))
            return false;
    return true;
}

// The element of that Id within the tree (depth first), or none.
std::shared_ptr<ZinqElement> findIn(const std::shared_ptr<ZinqElement>& element, const std::string& elementId) {
    if (!element)
        return nullptr;
    if (element->elementId() == elementId)
        return element;
    for (const auto& child : element->children())
        if (auto found = findIn(child, elementId))
            return found;
    return nullptr;
}

// A page's heading as it shows: the first bold text of the pane, in tree order, that is not folded away.
std::string headingIn(const std::shared_ptr<ZinqElement>& element) {
    if (foldedAway(element))
        return {};
    if (element->elementName() == "Text" && element->stringPropertyWithName("FontWeight") == "Bold") {
        if (std::string text = element->stringPropertyWithName("Text"); !text.empty())
            return text;
    }
    for (const auto& child : element->children())
        if (std::string text = headingIn(child); !text.empty())
            return text;
    return {};
}

// Why pictures may not be written in the folder open at fd (unfitFolder), or none.
std::optional<std::string> unfitFolder(int fd, const fs::path& folder) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return folder.string() + ": " + std::strerror(errno);
    // Sticky or not: in a sticky folder another user may still plant names (a picture's name taken first).
    return sim::unfitFolder(st, folder.string(), sim::FolderPlace::Itself, "the pictures go");
}

// The application's windows as the walk sees them: the licence while it is open, else the wizard.
class Windows {
public:
    explicit Windows(macgtk::GtkWindowShelf& shelf) : shelf_(shelf) {}

    HSLaunch launch;

    std::shared_ptr<HSEULAWizard> licence() const {
        return launch.delegate ? std::dynamic_pointer_cast<HSEULAWizard>(launch.delegate->eulaWizard()) : nullptr;
    }
    std::shared_ptr<wizard::WizardController> wizard() const {
        const auto shell =
            launch.delegate ? std::dynamic_pointer_cast<HSWizardShell>(launch.delegate->wizardController()) : nullptr;
        return shell ? shell->controller() : nullptr;
    }
    // The pane that shows the page ("Licence" for the licence), or none.
    std::shared_ptr<ZinqElement> pane(const std::string& page) const {
        return findIn(root(), page == "Licence" ? kLicencePane : page);
    }
    std::shared_ptr<ZinqElement> root() const {
        if (const auto eula = licence())
            return eula->teskWizard()->rootElement();
        const auto controller = wizard();
        return controller && controller->teskWizard() ? controller->teskWizard()->rootElement() : nullptr;
    }
    macgtk::GtkWindowPeer* peer() const {
        const auto element = root();
        const auto window = element ? element->window() : nullptr;
        return window ? shelf_.peerFor(window.get()) : nullptr;
    }
    GtkWidget* canvas() const {
        macgtk::GtkWindowPeer* front = peer();
        return front ? front->canvas() : nullptr;
    }
    // The page the wizard shows ("" before the wizard).
    std::string page() const {
        const auto controller = wizard();
        const auto state = controller ? controller->currentState() : nullptr;
        return state ? withoutSuffix(state->stateIdentifier()) : std::string();
    }

private:
    macgtk::GtkWindowShelf& shelf_;
};

class Walker {
public:
    Walker(macgtk::GtkWindowShelf& shelf, const headless::AnswersScript& script, const WalkOptions& options)
        : windows_(shelf), script_(script), options_(options) {}

    WalkOutcome run() {
        // As in Setup: the console's lines (a binding without a value, the helper's name) stay in the world's
        // system log; the terminal is the caller's.
        mac::SystemLog::setEchoToStderr(false);
        auto& application = mac::Application::shared();
        windows_.launch = HSApplicationLaunch(options_.arguments, HSMakeShellWizardController, HSMakeLicenceWindow);
        if (windows_.launch.status || !windows_.launch.delegate) {
            outcome_.problem = "Setup ended before its window opened";
            outcome_.status = windows_.launch.status.value_or(1);
            return outcome_;
        }
        if (walkLicence())
            walkPages();
        if (!application.hasTerminated()) {
            application.terminate();
            robot_.waitFor([&] { return application.hasTerminated(); }, options_.pageDeadlineMs);
        }
        outcome_.status = application.hasTerminated() ? HSApplicationEnd() : 1;
        windows_.launch = {};
        return outcome_;
    }

private:
    // Waits for the condition while time moves on for the pages' timers when the display has nothing to do.
    bool waitAsAUser(const std::function<bool()>& condition) {
        return robot_.waitFor(
            [&] {
                if (condition())
                    return true;
                if (!g_main_context_pending(nullptr))
                    mac::Clock::advance(kIdleStepMs);
                return false;
            },
            options_.pageDeadlineMs);
    }

    // The window drawn as it is now: shown, one frame after the change, then nothing left to draw.
    void waitUntilDrawn() {
        robot_.waitFor([&] {
            macgtk::GtkWindowPeer* peer = windows_.peer();
            return peer && gtk_widget_get_mapped(peer->canvas()) && peer->frames() > 0;
        });
        const auto framesBefore = windows_.peer() ? windows_.peer()->frames() : 0;
        robot_.waitFor([&] { return windows_.peer() && windows_.peer()->frames() > framesBefore; }, 5000);
        robot_.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
    }

    // Whether the page is ready for its picture: a page that shows the set-up's steps once its first step shows,
    // any other at once.
    bool readyForItsPicture(const std::string& page) const {
        const auto step = findIn(windows_.pane(page), kStepText);
        return !step || (unfolded(step) && !step->stringPropertyWithName("Text").empty());
    }

    // The page's picture, under its number and page name in the walk's folder, with its heading as shown.
    bool keep(const std::string& page) {
        char name[160];
        std::snprintf(name, sizeof name, "%02zu-%s.png", outcome_.pictures.size() + 1, page.c_str());
        if (options_.picturing)
            options_.picturing(page, robot_);
        const auto pane = windows_.pane(page);
        const std::string title = pane ? headingIn(pane) : std::string();
        const auto shot = robot_.screenshotPng();
        const auto why = shot ? writePicture(options_.folder, name, *shot) : std::optional<std::string>("no window");
        if (why) {
            outcome_.problem =
                "the picture of " + page + " could not be saved in " + options_.folder.string() + ": " + *why;
            return false;
        }
        outcome_.pictures.push_back({page, options_.folder / name, title});
        return true;
    }

    bool press(const std::string& elementId) {
        if (!robot_.waitFor(
                [&] {
                    const auto element = robot_.find(elementId);
                    return element && robot_.isShown(elementId) && !element->boolPropertyWithName("Disabled");
                },
                options_.pageDeadlineMs)) {
            outcome_.problem = "\"" + elementId + "\" was never there to press";
            return false;
        }
        if (!robot_.focusByTab(elementId)) {
            outcome_.problem = robot_.lastProblem();
            return false;
        }
        robot_.key(XK_space);
        return true;
    }

    // The licence, unless it was accepted before: its picture, the acceptance box ticked and OK.
    bool walkLicence() {
        auto& application = mac::Application::shared();
        if (!waitAsAUser([&] {
                return application.hasTerminated() || robot_.isShown("AcceptedEula") || !windows_.page().empty();
            })) {
            outcome_.problem = "neither the licence nor the wizard opened";
            return false;
        }
        if (application.hasTerminated() || !windows_.licence())
            return !application.hasTerminated();
        waitUntilDrawn();
        if (!keep("Licence") || !press("AcceptedEula") || !press("OkButton"))
            return false;
        return true;
    }

    void walkPages() {
        auto& application = mac::Application::shared();
        std::size_t nextAnswer = 0;
        std::string shown;
        while (static_cast<int>(outcome_.pictures.size()) < options_.maxPages) {
            if (!waitAsAUser([&] {
                    const std::string page = windows_.page();
                    return application.hasTerminated() || (!page.empty() && page != shown);
                })) {
                outcome_.problem = "no page came after " + (shown.empty() ? std::string("the licence") : shown);
                return;
            }
            if (application.hasTerminated()) {
                // The success page passes over itself once the management tool started: Setup ended there.
                if (endsTheSetUp(windows_.page())) {
                    outcome_.ended = true;
                    outcome_.endPage = windows_.page();
                    return;
                }
                outcome_.problem = "Setup ended on " + shown;
                return;
            }
            shown = windows_.page();
            // A page that moves on by itself may go before its first step showed, or while it is drawn: it is then
            // not pictured (time moves on only while a step is awaited).
            const std::string page = shown;
            const auto stillShown = [&] {
                const auto pane = windows_.pane(page);
                return !application.hasTerminated() && windows_.page() == page && pane && unfolded(pane);
            };
            if (!readyForItsPicture(page) && !waitAsAUser([&] { return !stillShown() || readyForItsPicture(page); })) {
                outcome_.problem = "no step showed on " + page;
                return;
            }
            if (!stillShown())
                continue;
            waitUntilDrawn();
            if (!stillShown())
                continue;
            if (!keep(shown))
                return;
            if (endsTheSetUp(shown)) {
                outcome_.ended = true;
                outcome_.endPage = shown;
                return;
            }
            if (movesOnByItself(shown))
                continue;
            // A question's page takes the script's next answer; any other page is passed with Next.
            headless::AnswerAction action = headless::AnswerAction::Answer;
            if (nextAnswer < script_.answers.size() &&
                withoutSuffix(SetupWizardState::questionPage(script_.answers[nextAnswer].question)) == shown)
                action = script_.answers[nextAnswer++].action;
            const char* button = action == headless::AnswerAction::Cancel ? "CancelButton"
                                 : action == headless::AnswerAction::Back ? "BackButton"
                                                                          : "NextButton";
            if (!press(button))
                return;
        }
        outcome_.problem = "more than " + std::to_string(options_.maxPages) + " pages";
    }

    Windows windows_;
    const headless::AnswersScript& script_;
    const WalkOptions& options_;
    WalkOutcome outcome_;
    testsupport::GuiRobot robot_{[this] { return windows_.root(); }, [this] { return windows_.canvas(); }};
};

} // namespace

std::optional<std::string> unwalkable(const headless::AnswersScript& script) {
    if (!script.ok())
        return script.error;
    if (!script.presses.empty())
        return "the walk presses no button at a notification's page (\"press\" lines)";
    for (const auto& answer : script.answers) {
        if (!answer.values.empty())
            return "the walk types no values (the answer to " + answer.question + " has some)";
        if (answer.action == headless::AnswerAction::Quit)
            return "the walk does not quit (\"quit " + answer.question + "\")";
        if (SetupWizardState::questionPage(answer.question).empty())
            return "no page asks " + answer.question;
    }
    return std::nullopt;
}

WalkOutcome walkSetup(macgtk::GtkWindowShelf& shelf, const headless::AnswersScript& script,
                      const WalkOptions& options) {
    if (const auto why = unwalkable(script)) {
        WalkOutcome refused;
        refused.problem = *why;
        refused.status = 2;
        return refused;
    }
    return Walker(shelf, script, options).run();
}

bool drawOverview(const std::vector<PagePicture>& pictures, const std::filesystem::path& out) {
    // Each cell: the number and title on one line, the page's name small beneath, then the picture.
    constexpr int kColumns = 4, kGap = 16, kTitleLine = 20, kNameLine = 15, kCaption = kTitleLine + kNameLine + 4;
    constexpr double kScale = 0.4;
    struct Cell {
        cairo_surface_t* image;
        std::string caption;
        std::string page;
    };
    std::vector<Cell> cells;
    int cellWidth = 1, cellHeight = 1;
    for (const auto& picture : pictures) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(picture.file.c_str());
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            continue;
        }
        cellWidth = std::max(cellWidth, static_cast<int>(std::ceil(cairo_image_surface_get_width(image) * kScale)));
        cellHeight = std::max(cellHeight, static_cast<int>(std::ceil(cairo_image_surface_get_height(image) * kScale)));
        const std::string& title = picture.title.empty() ? picture.page : picture.title;
        cells.push_back({image, std::to_string(cells.size() + 1) + ". " + title, picture.page});
    }
    if (cells.empty())
        return false;
    const int count = static_cast<int>(cells.size());
    const int columns = std::min(kColumns, count);
    const int rows = (count + columns - 1) / columns;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kGap + columns * (cellWidth + kGap),
                                                        kGap + rows * (kCaption + cellHeight + kGap));
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Pango lays the captions out: a title in Hebrew reads right to left, and one wider than its cell ends in "...".
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_width(layout, cellWidth * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    PangoFontDescription* titleFont = pango_font_description_from_string("DejaVu Sans Bold 10");
    PangoFontDescription* nameFont = pango_font_description_from_string("DejaVu Sans 7.5");
    // A paragraph is aligned at the side its own text starts from, or at the right where it is asked to stand
    // there whatever it reads.
    const auto caption = [&](const std::string& text, PangoFontDescription* font, double x, double y,
                             bool atTheRight = false) {
        pango_layout_set_alignment(layout, atTheRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, text.c_str(), -1);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    };
    for (int i = 0; i < count; ++i) {
        const double x = kGap + (i % columns) * (cellWidth + kGap);
        const double y = kGap + (i / columns) * (kCaption + cellHeight + kGap);
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
        caption(cells[i].caption, titleFont, x, y);
        // A heading that reads from the right stands at the right: the page's name beneath it stands there too.
        const PangoLayoutLine* titleLine = pango_layout_get_line_readonly(layout, 0);
        const bool rightToLeft = titleLine && titleLine->resolved_dir == PANGO_DIRECTION_RTL;
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
        caption(cells[i].page, nameFont, x, y + kTitleLine, rightToLeft);
        cairo_save(cr);
        cairo_translate(cr, x, y + kCaption);
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_surface(cr, cells[i].image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        // A thin frame, so a page with a white edge still stands apart from the sheet.
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.65);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, x - 0.5, y + kCaption - 0.5, cairo_image_surface_get_width(cells[i].image) * kScale + 1,
                        cairo_image_surface_get_height(cells[i].image) * kScale + 1);
        cairo_stroke(cr);
        cairo_surface_destroy(cells[i].image);
    }
    pango_font_description_free(titleFont);
    pango_font_description_free(nameFont);
    g_object_unref(layout);
    cairo_destroy(cr);
    std::string png;
    const bool drawn = cairo_surface_write_to_png_stream(
                           sheet,
                           [](void* into, const unsigned char* data, unsigned int length) {
                               static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
                               return CAIRO_STATUS_SUCCESS;
                           },
                           &png) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    return drawn && !writePicture(out.has_parent_path() ? out.parent_path() : ".", out.filename().string(), png);
}

std::optional<std::string> unfitFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folder.string() + ": " + std::strerror(errno);
    auto why = unfitFolder(fd, folder);
    ::close(fd);
    return why;
}

std::optional<std::string> writePicture(const fs::path& folder, const std::string& name, std::string_view png) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return "\"" + name + "\" is not a file name";
    // Everything below goes through the folder opened once: its checks hold for the folder written into.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return folder.string() + ": " + std::strerror(errno);
    std::optional<std::string> why = unfitFolder(dir, folder);
    std::string temporary;
    int fd = -1;
    if (!why) {
        // A name of our own that nothing stands at yet (O_EXCL), never a link followed (O_NOFOLLOW).
        std::random_device random;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = "." + name + "." + std::to_string(random()) + ".part";
            fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            why = "cannot make a new file in " + folder.string() + ": " + std::strerror(errno);
    }
    if (fd >= 0) {
        std::size_t done = 0;
        while (done < png.size()) {
            const ssize_t wrote = ::write(fd, png.data() + done, png.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                break;
            done += static_cast<std::size_t>(wrote);
        }
        const bool closed = ::close(fd) == 0;
        if (done != png.size() || !closed)
            why = "cannot write " + (folder / name).string() + ": " + std::strerror(errno);
        else if (::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0)
            why = "cannot put the picture at " + (folder / name).string() + ": " + std::strerror(errno);
        if (why)
            ::unlinkat(dir, temporary.c_str(), 0);
    }
    ::close(dir);
    return why;
}

} // namespace screenshots
