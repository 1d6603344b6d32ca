#include "wizardreview/ScreenReviewRun.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "mac/Bundle.h"
#include "mac/MainLoop.h"
#include "mac/PlatformRoot.h"
#include "mac/SystemLog.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Window.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "macgtk/GtkWindowPeer.h"
#include "platform/util/TeskAssertionHandler.h"
#include "platform/xml/DyvFile.h"
#include "wizard/hosts/TeskSheet.h"
#include "wizard/hosts/TeskWizard.h"
#include "wizard/resources/ResourceLoader.h"
#include "wizard/review/ShowAllScreensController.h"
#include "wizardreview/LayoutCheck.h"
#include "zinq/parser/ZinqInitialize.h"

namespace fs = std::filesystem;

namespace {

const char* const kReviewBundle = "/Review.app";
const char* const kReviewFileName = "showall.xml";
// The window frame every screen is shown in: at the resources' top, or in a language's folder "lcid/<n>".
const char* const kFrameFile = "TeskDialogFrame.zinq";
// The build's drawn pictures, in their own folder of its resources; the bundle has them beside its other files.
const char* const kPicturesFolder = "pictures";

// Whether the folder holds the markup as the screens are made from it: the frame at its top or in "lcid/<n>", as
// the build lays out each language's markup in its tree's "resources" folder.
bool holdsTheFrame(const fs::path& resources) {
    std::error_code ec;
    if (fs::is_regular_file(resources / kFrameFile, ec))
        return true;
    for (fs::directory_iterator it(resources / "lcid", ec), end; !ec && it != end; it.increment(ec))
        if (fs::is_regular_file(it->path() / kFrameFile, ec))
            return true;
    return false;
}

// A private platform root whose program bundle holds a copy of the resources folder; the previous root comes
// back, and the folder goes, when it ends.
class ReviewRoot {
public:
    static std::unique_ptr<ReviewRoot> make(const fs::path& resources, const fs::path& reviewFile, std::string& error) {
        std::string pattern = (fs::temp_directory_path() / "wizard-review-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            error = "no temporary folder could be made";
            return nullptr;
        }
        auto root = std::unique_ptr<ReviewRoot>(new ReviewRoot(fs::path(name.data())));
        const fs::path target = root->folder_ / (std::string(kReviewBundle).substr(1) + "/Contents/Resources");
        std::error_code ec;
        fs::create_directories(target, ec);
        // Regular files only: a link in the folder must not bring anything from outside into the root.
        for (fs::recursive_directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path relative = fs::relative(it->path(), resources, ec);
            if (it->is_symlink(ec)) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory(ec))
                fs::create_directories(target / relative, ec);
            else if (it->is_regular_file(ec))
                fs::copy_file(it->path(), target / relative, ec);
        }
        // As the bundle is laid out: the build's pictures beside the other files, where the markup finds them.
        // A folder without them (a bundle already laid out) or where a link stands has none to add.
        const fs::path pictures = resources / kPicturesFolder;
        std::error_code absent;
        if (!ec && fs::symlink_status(pictures, absent).type() == fs::file_type::directory)
            for (fs::directory_iterator it(pictures, ec), end; !ec && it != end; it.increment(ec))
                if (!it->is_symlink(ec) && it->is_regular_file(ec))
                    fs::copy_file(it->path(), target / it->path().filename(), fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::copy_file(reviewFile, root->folder_ / kReviewFileName, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "the resources could not be copied: " + ec.message();
            return nullptr;
        }
        mac::PlatformRoot::setPath(root->folder_);
        mac::Bundle::setMainBundlePath(kReviewBundle);
        return root;
    }
    ~ReviewRoot() {
        mac::Bundle::setMainBundlePath({});
        mac::PlatformRoot::setPath(previous_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    ReviewRoot(const ReviewRoot&) = delete;
    ReviewRoot& operator=(const ReviewRoot&) = delete;

private:
    explicit ReviewRoot(fs::path folder) : folder_(std::move(folder)), previous_(mac::PlatformRoot::path()) {}
    fs::path folder_;
    fs::path previous_;
};

// Iterates GLib until done holds; false after the deadline (generous: the machine may be loaded).
bool iterateUntil(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// Puts the review window on screen, waits until it (and its sheet) are painted, and saves it.
bool photograph(const std::shared_ptr<mac::Window>& window, const fs::path& file, std::string& error) {
    if (!window) {
        error = "no window to photograph";
        return false;
    }
    macgtk::GtkWindowPeer peer(window);
    peer.show();
    const bool sheet = window->attachedSheet() != nullptr;
    if (!iterateUntil([&] { return peer.frames() > 0 && (!sheet || peer.sheet()); })) {
        error = "the window was never painted";
        return false;
    }
    peer.setNeedsDisplay();
    const int painted = peer.frames();
    iterateUntil([&] { return peer.frames() > painted; }, std::chrono::seconds(5));
    GdkWindow* shown = gtk_widget_get_window(peer.gtkWindow());
    GdkPixbuf* shot =
        shown ? gdk_pixbuf_get_from_window(shown, 0, 0, gdk_window_get_width(shown), gdk_window_get_height(shown))
              : nullptr;
    if (!shot) {
        error = "the screen could not be read";
        return false;
    }
    GError* saveError = nullptr;
    const bool saved = gdk_pixbuf_save(shot, file.c_str(), "png", &saveError, nullptr);
    if (!saved) {
        error = saveError ? saveError->message : "the file could not be written";
        g_clear_error(&saveError);
    }
    g_object_unref(shot);
    return saved;
}

// The bundle's loader with the language's string table, so the review file's string-table values and the
// markup's texts come from the language shown.
class ReviewResourceLoader : public wizard::ResourceLoader {
public:
    std::optional<std::string> localizedStringForID(unsigned stringId) override {
        return strings_ ? strings_->localizedStringForID(stringId) : std::nullopt;
    }
    std::optional<std::string> controlTitleStringForID(unsigned stringId) override {
        return strings_ ? strings_->controlTitleStringForID(stringId) : std::nullopt;
    }
    void lcidChanged() override {
        const std::optional<std::string> path = pathForResource("resource_strings", "dyv");
        strings_ = path ? DyvFile::initWithPath(*path) : nullptr;
    }

private:
    std::shared_ptr<DyvFile> strings_;
};

// The toolkit's console lines of the run (the review root's system log, "2024-05-01 10:00:00 wizard-review[42] ..."):
// kept whole as the log in the output folder, and summed up in one line (how many messages, the first of them, an
// assertion's description rather than its heading, and where the log is); empty, and no log, when there were none.
std::string keepConsoleLog(const fs::path& output) {
    const fs::path log = output / kConsoleLogName;
    std::error_code ec;
    fs::remove(log, ec);
    const auto console = mac::PlatformRoot::tryMap(mac::SystemLog::logFileMacPath());
    const mac::SystemLog::Messages messages = mac::SystemLog::messages();
    if (!console || messages.count == 0)
        return {};
    const std::string where = fs::copy_file(*console, log, fs::copy_options::overwrite_existing, ec)
                                  ? ", in " + log.string()
                                  : " (not kept: " + log.string() + " could not be written: " + ec.message() + ")";
    return std::to_string(messages.count) + (messages.count == 1 ? " message" : " messages") + " of the toolkit" +
           where + "; the first: " + messages.first;
}

bool hasDisplaySetting() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

} // namespace

std::string screenReviewFileName(const std::string& mode, const std::string& item, const std::string& state) {
    std::string name = mode + "-" + item + "-" + state;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            c = '_';
    return name + ".png";
}

int runScreenReview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string program = args.empty() ? "wizard-review" : fs::path(args[0]).filename().string();
    std::vector<std::string> positional;
    int lcid = 0;
    // The modes whose screens are checked ("--check-layout" alone: both).
    std::string checkLayout;
    bool usage = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--check-layout") {
            checkLayout = "all";
        } else if (args[i].rfind("--check-layout=", 0) == 0) {
            checkLayout = args[i].substr(std::string("--check-layout=").size());
            usage = usage || (checkLayout != "normal" && checkLayout != "pseudo-1.5x");
        } else if (args[i] == "--lcid" && i + 1 < args.size()) {
            const std::string& value = args[++i];
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            usage = usage || value.empty() || *end != '\0' || number <= 0 || number > 0xFFFF;
            lcid = static_cast<int>(number);
        } else if (args[i].rfind("--", 0) == 0) {
            usage = true;
        } else {
            positional.push_back(args[i]);
        }
    }
    if (usage || positional.size() != 3) {
        err << "usage: " << program
            << " [--lcid N] [--check-layout[=normal|=pseudo-1.5x]] RESOURCES-FOLDER REVIEW.xml OUTPUT-FOLDER\n";
        return kScreenReviewUsage;
    }
    std::error_code ec;
    const fs::path resources = fs::absolute(positional[0], ec);
    const fs::path reviewFile = fs::absolute(positional[1], ec);
    const fs::path output = fs::absolute(positional[2], ec);
    if (!fs::is_directory(resources, ec) || !fs::is_regular_file(reviewFile, ec)) {
        err << program << ": no resources folder at " << positional[0] << " or no review file at " << positional[1]
            << "\n";
        return kScreenReviewUsage;
    }
    if (!holdsTheFrame(resources)) {
        err << program << ": " << positional[0] << " holds no " << kFrameFile
            << " (at its top or in lcid/<n>): give the build tree's resources folder (build/resources after ./run),"
               " where the build puts each language's markup\n";
        return kScreenReviewUsage;
    }
    fs::create_directories(output, ec);
    if (!fs::is_directory(output, ec)) {
        err << program << ": the output folder " << positional[2] << " cannot be made\n";
        return kScreenReviewUsage;
    }
    if (!hasDisplaySetting() || !gtk_init_check(nullptr, nullptr)) {
        err << program << ": no display to show the screens on (run it under an X server such as Xvfb)\n";
        return kScreenReviewNoDisplay;
    }
    std::string error;
    std::unique_ptr<ReviewRoot> root = ReviewRoot::make(resources, reviewFile, error);
    if (!root) {
        err << program << ": " << error << "\n";
        return kScreenReviewNothingToReview;
    }
    // The toolkit's console lines (a binding without a value, an assertion) go to the review root's system log, kept
    // in the output folder at the end: the terminal gets the screens saved, the problems and one line of them.
    mac::SystemLog::setEchoToStderr(false);
    mac::MainLoop::setMainThread();
    // As in the application: a review file that names a missing screen is reported and the run goes on.
    TeskAssertionHandler::installForCurrentThread();
    mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
    ZinqInitialize();
    int status = 0;
    {
        macgtk::GLibLoopDriver driver(mac::MainLoop::main());
        auto loader = std::make_shared<ReviewResourceLoader>();
        loader->setLcid(lcid > 0 ? lcid : loader->lcid());
        auto review = wizard::ShowAllScreensController::create(std::string("/") + kReviewFileName, {}, loader);
        if (review->pagesDictionary().empty()) {
            err << program << ": the review file lists no items\n";
            status = kScreenReviewNothingToReview;
        }
        const std::pair<const char*, int> modes[] = {{"normal", wizard::kPseudoLocalizeNone},
                                                     {"pseudo-1.5x", wizard::kPseudoLocalize1_5x}};
        for (const auto& [modeName, mode] : modes) {
            review->setPseudoLocalized(mode);
            for (const auto& [item, states] : review->pagesDictionary()) {
                for (const std::string& state : states) {
                    if (!review->loadItem(item, state)) {
                        err << program << ": " << item << " / " << state << " cannot be looked up\n";
                        status = kScreenReviewScreenFailed;
                        continue;
                    }
                    // The layout pass of the load runs before the window goes on screen.
                    mac::MainLoop::main().drain();
                    const fs::path file = output / screenReviewFileName(modeName, item, state);
                    if (photograph(review->reviewWizard()->window(), file, error)) {
                        out << file.string() << "\n";
                        if (checkLayout == "all" || checkLayout == modeName)
                            for (const std::string& fault : checkWindowLayout(review->reviewWizard()->window())) {
                                err << program << ": layout: " << modeName << " " << item << " / " << state << ": "
                                    << fault << "\n";
                                if (status == 0)
                                    status = kScreenReviewLayoutFault;
                            }
                    } else {
                        err << program << ": " << item << " / " << state << ": " << error << "\n";
                        status = kScreenReviewScreenFailed;
                    }
                }
            }
        }
        review.reset();
        mac::MainLoop::main().drain();
    }
    if (const std::string summary = keepConsoleLog(output); !summary.empty())
        out << program << ": " << summary << std::endl;
    ZinqTerminate();
    mac::Backend::setCurrent(nullptr);
    mac::MainLoop::main().shutdown();
    return status;
}
