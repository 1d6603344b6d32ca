#include "markupview/MarkupViewer.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "markupview/MarkupScratchRoot.h"
#include "markupview/MarkupWindow.h"
#include "zinq/parser/ZinqInitialize.h"

namespace {

// Ends the viewer when its window closes.
class ClosingEndsTheViewer : public mac::WindowDelegate {
public:
    void windowWillClose(mac::Window&) override { closed = true; }
    bool closed = false;
};

// What the page's load wrote to the console (the scratch root's system log): one line with how many messages there
// were and the first of them (an assertion's description rather than its heading); empty when there were none.
std::string consoleSummary(const std::string& fileName) {
    const mac::SystemLog::Messages messages = mac::SystemLog::messages();
    if (messages.count == 0)
        return {};
    return fileName + " loaded with " + std::to_string(messages.count) +
           (messages.count == 1 ? " message" : " messages") + " of the toolkit; the first: " + messages.first;
}

// A language's direction: Arabic, Hebrew, Persian and Urdu (the primary language of the identifier) read from the
// right.
bool readsFromTheRight(int lcid) {
    const int primary = lcid & 0x3ff;
    return primary == 0x01 || primary == 0x0d || primary == 0x29 || primary == 0x20;
}

// What the command line asks for; none, with the usage line said, when it is not understood.
struct ViewerArguments {
    std::string file;
    std::optional<std::filesystem::path> resources;
    int lcid = kMarkupViewerDefaultLcid;
};

std::optional<ViewerArguments> readArguments(const std::vector<std::string>& args) {
    ViewerArguments read;
    bool lcidGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "--resources" || arg == "--lcid") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (arg == "--resources") {
                read.resources = std::filesystem::path(value);
                continue;
            }
            std::size_t used = 0;
            try {
                read.lcid = std::stoi(value, &used);
            } catch (const std::exception&) {
                return std::nullopt;
            }
            if (used != value.size() || read.lcid <= 0)
                return std::nullopt;
            lcidGiven = true;
        } else if (arg.starts_with("--") || !read.file.empty()) {
            return std::nullopt;
        } else {
            read.file = arg;
        }
    }
    if (read.file.empty() || (lcidGiven && !read.resources))
        return std::nullopt;
    return read;
}

bool hasDisplaySetting() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

} // namespace

MarkupPageSource markupPageSource(const std::filesystem::path& file,
                                  const std::optional<std::filesystem::path>& resources, int lcid) {
    MarkupPageSource page{file, {}, {}};
    if (!resources)
        return page;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(*resources, ec);
    const std::filesystem::path built = folder / "lcid" / std::to_string(lcid) / file.filename();
    if (ec || !std::filesystem::is_regular_file(built, ec))
        return page;
    page.file = built;
    page.alsoFrom.push_back(folder / "pictures");
    page.bindings["layout_direction"] = readsFromTheRight(lcid) ? "RightToLeft" : "LeftToRight";
    return page;
}

int runMarkupViewer(const std::vector<std::string>& args, std::ostream& err) {
    const std::string program = args.empty() ? "markup-view" : std::filesystem::path(args[0]).filename().string();
    const std::optional<ViewerArguments> arguments = readArguments(args);
    if (!arguments) {
        err << "usage: " << program << " [--resources DIR [--lcid N]] FILE.xml\n";
        return kMarkupViewerUsage;
    }
    const std::string& named = arguments->file;
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(named, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        err << program << ": no markup file at " << named << "\n";
        return kMarkupViewerUsage;
    }
    const MarkupPageSource page = markupPageSource(file, arguments->resources, arguments->lcid);
    if (!hasDisplaySetting()) {
        err << program << ": no display to show " << named
            << " on: DISPLAY is not set (run it in a desktop session, or under an X server such as Xvfb)\n";
        return kMarkupViewerNoDisplay;
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        err << program << ": cannot open the display " << (display ? display : "") << " to show " << named << "\n";
        return kMarkupViewerNoDisplay;
    }

    // The toolkit's console lines (assertions, a binding without a value) go to the scratch root's system log: the
    // terminal gets one line of them once the page shows, or the one reason it cannot be shown.
    mac::SystemLog::setEchoToStderr(false);
    // A copy of the file's folder is the viewer's whole world: the file and whatever it includes beside it.
    std::string error;
    std::unique_ptr<MarkupScratchRoot> root =
        MarkupScratchRoot::make(page.file, error, std::filesystem::temp_directory_path(), page.alsoFrom);
    if (!root) {
        err << program << ": " << error << "\n";
        return kMarkupViewerNothingToShow;
    }
    mac::MainLoop::setMainThread();
    mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
    ZinqInitialize();
    int status = 0;
    {
        macgtk::GLibLoopDriver driver(mac::MainLoop::main());
        auto host = std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder, page.bindings);
        if (auto window = MarkupWindow::open(root->location(), host, error)) {
            auto delegate = std::make_shared<ClosingEndsTheViewer>();
            window->window()->setDelegate(delegate);
            window->show();
            // Interrupted or told to end, it ends as if closed, so its scratch folder goes.
            const auto end = [](gpointer closed) -> gboolean {
                *static_cast<bool*>(closed) = true;
                return G_SOURCE_CONTINUE;
            };
            const guint interrupted = g_unix_signal_add(SIGINT, end, &delegate->closed);
            const guint terminated = g_unix_signal_add(SIGTERM, end, &delegate->closed);
            while (!delegate->closed && window->peer().frames() == 0)
                g_main_context_iteration(nullptr, TRUE);
            if (const std::string summary = consoleSummary(file.filename().string()); !summary.empty())
                err << program << ": " << summary << std::endl;
            while (!delegate->closed)
                g_main_context_iteration(nullptr, TRUE);
            g_source_remove(interrupted);
            g_source_remove(terminated);
        } else {
            // The file as the user named it, not its copy in the scratch root.
            if (const std::size_t at = error.find(root->location()); at != std::string::npos)
                error.replace(at, root->location().size(), named);
            err << program << ": " << error << "\n";
            status = kMarkupViewerNothingToShow;
        }
    }
    ZinqTerminate();
    mac::Backend::setCurrent(nullptr);
    return status;
}
