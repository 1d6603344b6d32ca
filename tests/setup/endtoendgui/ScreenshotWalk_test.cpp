// The screenshots walk (./run --screenshots): which answers files it can walk, a whole walk through the real
// wizard in the end-to-end world from the licence to the success page, a picture per page (the connecting page once
// it shows its first step) each with the page's heading (one size on every page), the overview, nothing of the
// application's console on the terminal, a walk whose success page passes over itself, and how a picture is written: a
// new file of the user's alone in a folder of theirs, never through a planted link.

#include "guirobot/GuiRobot.h"
#include "mac/SystemLog.h"
#include "screenshots/SetupWalk.h"
#include "setup/endtoendgui/SetupOnScreen.h"
#include "zinq/element/ZinqElement.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using endtoend::Link;
namespace fs = std::filesystem;

struct WalkableCase {
    const char* answers;
    bool walkable;
};

TEST(ScreenshotWalkScripts, theWalkTakesButtonsOnlyAndRefusesWhatItCannotDo) {
    const WalkableCase cases[] = {
        {"answer HSCEditGeneratedSettings\n", true},
        {"", true},
        {"cancel HSCNeedPPPoECreds\nback HSCUpdateSettings\n", true},
        {"answer HSCNeedPPPoECreds PPPoEUsername=ann PPPoEPassword=secret\n", false},
        {"quit HSCEditGeneratedSettings\n", false},
        {"press HSCEditGeneratedSettings 1 cancel\n", false},
        // The DSL settings are asked over several pages, none of them the question's own.
        {"cancel HSCNeedDSLSettings\n", false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.answers);
        const headless::AnswersScript script = headless::parseAnswers(one.answers);
        ASSERT_TRUE(script.ok()) << script.error;
        const auto why = screenshots::unwalkable(script);
        EXPECT_EQ(!why, one.walkable) << why.value_or("");
    }
}

// What the process writes to the terminal (standard output and error) while it lives, caught in a file.
class TerminalCatch {
public:
    explicit TerminalCatch(fs::path file) : file_(std::move(file)) {
        std::fflush(stdout);
        std::fflush(stderr);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        out_ = ::dup(STDOUT_FILENO);
        err_ = ::dup(STDERR_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TerminalCatch() { text(); }
    // What was written; the terminal is the process's own again.
    std::string text() {
        if (out_ >= 0) {
            std::fflush(stdout);
            std::fflush(stderr);
            ::dup2(out_, STDOUT_FILENO);
            ::dup2(err_, STDERR_FILENO);
            ::close(out_);
            ::close(err_);
            out_ = err_ = -1;
        }
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path file_;
    int out_ = -1, err_ = -1;
};

class ScreenshotWalkOnScreen : public endtoendgui::SetupOnScreen {
protected:
    // The factory-fresh set-up over Wi-Fi walked with its answers, its pictures in gui-screenshots/<name>.
    screenshots::WalkOutcome walkFactoryFresh(const fs::path& folder, screenshots::WalkOptions options = {}) {
        useRouter("factory-fresh.plist", Link::WiFi);
        fs::remove_all(folder);
        fs::create_directories(folder);
        options.arguments = {std::string(workertest::kMedia) + "/Setup.app/Contents/MacOS/Setup"};
        options.folder = folder;
        return screenshots::walkSetup(*shelf_, headless::readAnswersFile(scenarioFile("factory-fresh-wifi")), options);
    }
};

// A page's heading as it shows: the first bold text of the pane, in tree order, that is shown.
std::shared_ptr<ZinqElement> shownHeading(const std::shared_ptr<ZinqElement>& element) {
    if (!element || element->boolPropertyWithName("Collapsed"))
        return nullptr;
    if (element->elementName() == "Text" && element->stringPropertyWithName("FontWeight") == "Bold" &&
        !element->stringPropertyWithName("Text").empty())
        return element;
    for (const auto& child : element->children())
        if (auto heading = shownHeading(child))
            return heading;
    return nullptr;
}

// The lines of the system console ("2024-05-01 10:00:00 Setup[42] ...") in a text.
std::vector<std::string> consoleLines(const std::string& text) {
    static const std::regex console(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} [^\[ ]+\[\d+\] .*)");
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, console))
            lines.push_back(line);
    return lines;
}

TEST_F(ScreenshotWalkOnScreen, aPicturePerPageFromTheLicenceToTheEndAndAnOverviewOfThem) {
    const fs::path folder = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-factory-fresh-wifi";
    // What the connecting page showed as it was pictured: its step's text, when it was shown.
    std::optional<std::string> step;
    // Each page's heading as laid out on the screen: its font size and the height of its one line.
    std::vector<std::pair<std::string, std::pair<float, int>>> headings;
    screenshots::WalkOptions options;
    options.picturing = [&](const std::string& page, const testsupport::GuiRobot& robot) {
        if (const auto heading = shownHeading(robot.find(page == "Licence" ? "EulaPage" : page))) {
            const auto frame = robot.frameOf(heading);
            headings.push_back({page, {heading->floatPropertyWithName("FontSize"), frame ? frame->height : -1}});
        }
        if (page != "DidezezingPage")
            return;
        const auto text = robot.find("ProgressTitle");
        step = text && robot.isShown("ProgressTitle") ? text->stringPropertyWithName("Text") : std::string();
    };
    // A program starts with the console on its terminal; the walk keeps it to the system log, as Setup does.
    mac::SystemLog::setEchoToStderr(true);
    TerminalCatch terminal(fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-terminal.txt");
    const auto outcome = walkFactoryFresh(folder, options);
    const std::string onTerminal = terminal.text();
    mac::SystemLog::setEchoToStderr(false);
    ASSERT_TRUE(outcome.ended) << outcome.problem << "\n" << log_->text();
    EXPECT_EQ(outcome.endPage, "SuccessPage");
    EXPECT_EQ(consoleLines(onTerminal), std::vector<std::string>{}) << onTerminal;
    EXPECT_NE(root_->readFile(mac::SystemLog::logFileMacPath()).find("No value for binding"), std::string::npos)
        << "the console's lines are in the system log";
    // The connecting page is pictured with its first step, not before it.
    ASSERT_TRUE(step.has_value());
    EXPECT_NE(*step, "") << "the connecting page was pictured before its first step showed";

    std::vector<std::string> pages;
    std::set<fs::path> expected;
    for (const auto& picture : outcome.pictures) {
        pages.push_back(picture.page);
        expected.insert(picture.file);
        // A page may show what was typed: the user's alone.
        EXPECT_EQ(fs::status(picture.file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << picture.file;
        cairo_surface_t* image = cairo_image_surface_create_from_png(picture.file.c_str());
        EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << picture.file;
        EXPECT_GT(cairo_image_surface_get_width(image), 400) << picture.file;
        cairo_surface_destroy(image);
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"Licence", "HotspotPreemptiveUpdatePage", "HotspotInstructionsPage",
                                               "DidezezingPage", "EditGeneratedSettingsPage", "SuccessPage"}));
    // Each named by its heading as the page showed it.
    std::vector<std::string> titles;
    for (const auto& picture : outcome.pictures)
        titles.push_back(picture.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Licence agreement", "Checking for updates", "Before you begin",
                                                "Setting up your router", "Your new wireless network",
                                                "Your router is set up"}));
    // One heading size on every page: the same font, one line of the same height.
    ASSERT_EQ(headings.size(), outcome.pictures.size());
    for (const auto& [page, heading] : headings) {
        SCOPED_TRACE(page);
        EXPECT_EQ(heading.first, headings.front().second.first);
        EXPECT_GT(heading.second, 0);
        EXPECT_EQ(heading.second, headings.front().second.second);
    }
    EXPECT_EQ(outcome.pictures.front().file.filename(), "01-Licence.png");
    EXPECT_EQ(outcome.pictures.back().file.filename(), "06-SuccessPage.png");

    // Six pages: two rows of the sheet's four columns.
    const fs::path overview = folder / "overview.png";
    ASSERT_TRUE(screenshots::drawOverview(outcome.pictures, overview));
    expected.insert(overview);
    EXPECT_EQ(fs::status(overview).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    cairo_surface_t* sheet = cairo_image_surface_create_from_png(overview.c_str());
    ASSERT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(cairo_image_surface_get_width(sheet), cairo_image_surface_get_height(sheet));
    cairo_surface_destroy(sheet);
    std::set<fs::path> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path());
    EXPECT_EQ(written, expected);
}

// Where the management tool starts and the Internet answers, the success page passes over itself and Setup ends
// with the tool started (as in ./run's world): the walk ended with the set-up, the last question's page its last
// picture.
TEST_F(ScreenshotWalkOnScreen, aSuccessPageThatPassesOverItselfEndsTheWalk) {
    // The set-up key's application carries the management tool (signed with the bundle); the installation copies it.
    helper_->installWrapper(std::string(workertest::kMedia) + "/Setup.app/Contents/MacOS/Lantrove", "/bin/true");
    helper_->signBundle();
    const auto outcome = walkFactoryFresh(fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-tool-started");
    ASSERT_TRUE(outcome.ended) << outcome.problem << "\n" << log_->text();
    EXPECT_EQ(outcome.endPage, "SuccessPage");
    EXPECT_EQ(outcome.status, 0);
    ASSERT_FALSE(outcome.pictures.empty());
    EXPECT_EQ(outcome.pictures.back().page, "EditGeneratedSettingsPage");
    EXPECT_NE(log_->text().find("launchApplication reported success launching Lantrove"), std::string::npos)
        << log_->text();
}

TEST(ScreenshotWalkOverview, noReadablePictureDrawsNoSheet) {
    const fs::path out = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-no-overview.png";
    fs::remove(out);
    EXPECT_FALSE(screenshots::drawOverview({}, out));
    EXPECT_FALSE(screenshots::drawOverview({{"Missing", out.parent_path() / "walk-missing.png", ""}}, out));
    EXPECT_FALSE(fs::exists(out));
}

// A picture's bytes: a small sheet of one colour.
std::string smallPng(int width = 40, int height = 30) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* into, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    return png;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many pixels of the rectangle of the sheet are dark (text), as a sheet's white ground and a page's blue are not.
int darkPixels(cairo_surface_t* sheet, int x0, int y0, int width, int height) {
    cairo_surface_flush(sheet);
    const unsigned char* data = cairo_image_surface_get_data(sheet);
    const int stride = cairo_image_surface_get_stride(sheet);
    int dark = 0;
    for (int y = std::max(0, y0); y < std::min(y0 + height, cairo_image_surface_get_height(sheet)); ++y)
        for (int x = std::max(0, x0); x < std::min(x0 + width, cairo_image_surface_get_width(sheet)); ++x) {
            const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            const int red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            dark += red + green + blue < 3 * 160 && blue < 160;
        }
    return dark;
}

// The leftmost and rightmost columns of the rectangle that hold a dark pixel; {-1, -1} when none does.
std::pair<int, int> darkColumns(cairo_surface_t* sheet, int x0, int y0, int width, int height) {
    std::pair<int, int> columns{-1, -1};
    for (int x = x0; x < x0 + width; ++x)
        if (darkPixels(sheet, x, y0, 1, height) > 0) {
            columns.first = columns.first < 0 ? x : columns.first;
            columns.second = x;
        }
    return columns;
}

// The overview names each page by its heading in the wizard's language (its page name when it showed none) with the
// page's name small beneath, at the side the heading starts from (the right under a Hebrew one); a heading wider than
// its cell ends within the cell. The sheets are kept as
// gui-screenshots/walk-overview-<language>.png.
TEST(ScreenshotWalkOverview, eachPageIsNamedByItsHeadingWithItsNameSmallBeneath) {
    const fs::path folder = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-overview";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // Pages of 500 by 300 points: cells of 200 by 120 on the sheet, 16 apart, under a caption of 39.
    constexpr int kGap = 16, kCellWidth = 200, kCaption = 39;
    ASSERT_EQ(screenshots::writePicture(folder, "page.png", smallPng(500, 300)), std::nullopt);
    const struct {
        const char* language;
        std::vector<std::string> titles;
    } cases[] = {
        {"en", {"Licence agreement", "Setting up your router", "Your new wireless network and the password it takes"}},
        {"de",
         {"Lizenzvereinbarung", "Ihr Router wird jetzt eingerichtet", "Ihr neues Drahtlosnetzwerk und sein Passwort"}},
        {"he", {"הסכם רישיון", "הנתב שלכם מוגדר כעת", "הרשת האלחוטית החדשה שלכם והסיסמה שלה, שמורה היטב"}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.language);
        std::vector<screenshots::PagePicture> pictures;
        for (const std::string& title : one.titles)
            pictures.push_back({"SomePage", folder / "page.png", title});
        pictures.push_back({"UntitledPage", folder / "page.png", ""});
        const fs::path out =
            fs::path(RS_BINARY_DIR) / "gui-screenshots" / (std::string("walk-overview-") + one.language + ".png");
        ASSERT_TRUE(screenshots::drawOverview(pictures, out));
        cairo_surface_t* sheet = cairo_image_surface_create_from_png(out.c_str());
        ASSERT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(sheet), kGap + 4 * (kCellWidth + kGap));
        for (int cell = 0; cell < 4; ++cell) {
            SCOPED_TRACE(cell);
            const int x = kGap + cell * (kCellWidth + kGap);
            // The heading's line, and the page's name in smaller letters beneath it.
            const int title = darkPixels(sheet, x, kGap, kCellWidth, 20);
            const int name = darkPixels(sheet, x, kGap + 20, kCellWidth, 15);
            EXPECT_GT(title, 40);
            EXPECT_GT(name, 20);
            EXPECT_LT(name, title);
            // The name lines up with its heading: both at the left edge, or both at the right under Hebrew (the
            // untitled cell's caption is its page name, read from the left).
            const bool rightToLeft = std::string(one.language) == "he" && cell < 3;
            const auto titleInk = darkColumns(sheet, x, kGap, kCellWidth, 20);
            const auto nameInk = darkColumns(sheet, x, kGap + 20, kCellWidth, 15);
            if (rightToLeft) {
                EXPECT_GE(titleInk.second, x + kCellWidth - 4);
                EXPECT_GE(nameInk.second, x + kCellWidth - 4)
                    << "the name ends " << x + kCellWidth - nameInk.second << " pixels short of the cell's right edge";
                EXPECT_GT(nameInk.first, x + 40);
            } else {
                EXPECT_LE(titleInk.first, x + 3);
                EXPECT_LE(nameInk.first, x + 3);
            }
            // Nothing runs into the gap to the next cell.
            EXPECT_EQ(darkPixels(sheet, x + kCellWidth + 1, 0, kGap - 2, kGap + kCaption), 0);
        }
        cairo_surface_destroy(sheet);
    }
    fs::remove_all(folder);
}

// A pictures folder of the test's own and a file outside it, on one file system (a hard link reaches it).
class ScreenshotWalkPictures : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = fs::path(RS_BINARY_DIR) / "gui-screenshots" / ("walk-folder-" + std::to_string(::getpid()));
        fs::remove_all(top_);
        folder_ = top_ / "pictures";
        fs::create_directories(folder_);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace);
        outside_ = top_ / "outside.txt";
        std::ofstream(outside_) << "the user's own file";
    }
    void TearDown() override { fs::remove_all(top_); }

    fs::path top_, folder_, outside_;
};

TEST_F(ScreenshotWalkPictures, aLinkPlantedAtAPicturesNameIsReplacedNeverWrittenThrough) {
    const std::string png = smallPng();
    const fs::path nowhere = top_ / "made-through-the-link.png";
    const struct {
        const char* plant;
        std::function<void(const fs::path&)> planted;
    } plants[] = {
        {"a link to a file elsewhere", [&](const fs::path& at) { fs::create_symlink(outside_, at); }},
        {"a link to where nothing is yet", [&](const fs::path& at) { fs::create_symlink(nowhere, at); }},
        {"a hard link to a file elsewhere", [&](const fs::path& at) { fs::create_hard_link(outside_, at); }},
    };
    for (const auto& plant : plants) {
        SCOPED_TRACE(plant.plant);
        // A page's picture, and the overview drawn from it.
        const fs::path page = folder_ / "01-Licence.png", overview = folder_ / "overview.png";
        fs::remove(page);
        fs::remove(overview);
        plant.planted(page);
        plant.planted(overview);
        EXPECT_EQ(screenshots::writePicture(folder_, "01-Licence.png", png), std::nullopt);
        EXPECT_TRUE(screenshots::drawOverview({{"Licence", page, ""}}, overview));

        EXPECT_TRUE(fileText(outside_) == "the user's own file") << "the file outside the folder was written";
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        for (const fs::path& picture : {page, overview}) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture))) << picture;
            EXPECT_EQ(fs::hard_link_count(picture), 1u) << picture;
            EXPECT_EQ(fs::status(picture).permissions(), fs::perms::owner_read | fs::perms::owner_write) << picture;
        }
        EXPECT_TRUE(fileText(page) == png) << "the page's picture is not the one written";
        // Nothing else: no file half written.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    }
}

TEST_F(ScreenshotWalkPictures, aFolderOtherUsersMayWriteToOrOwnIsRefused) {
    constexpr uid_t kAnotherUser = 65534;
    const struct {
        const char* folder;
        fs::perms mode;
        bool anotherUsers;
        const char* refusal; // in the reason; none when the folder is fit
    } cases[] = {
        {"the user's own", fs::perms::owner_all, false, nullptr},
        {"world-writable", fs::perms::all, false, "may be written by other users"},
        {"group-writable", fs::perms::owner_all | fs::perms::group_all, false, "may be written by other users"},
        {"world-writable, sticky and the user's", fs::perms::all | fs::perms::sticky_bit, false,
         "may be written by other users"},
        {"the user's, its group may read", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, false,
         nullptr},
        {"another user's",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
             fs::perms::others_exec,
         true, "belongs to another user"},
        {"another user's, world-writable and sticky", fs::perms::all | fs::perms::sticky_bit, true,
         "belongs to another user"},
    };
    const std::string png = smallPng();
    for (const auto& one : cases) {
        SCOPED_TRACE(one.folder);
        if (one.anotherUsers && ::geteuid() != 0) {
            std::printf("Not checked, as only root can make a folder another user's: %s.\n", one.folder);
            continue;
        }
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        fs::permissions(folder_, one.mode, fs::perm_options::replace);
        if (one.anotherUsers)
            ASSERT_EQ(::chown(folder_.c_str(), kAnotherUser, kAnotherUser), 0);
        const auto unfit = screenshots::unfitFolder(folder_);
        const auto written = screenshots::writePicture(folder_, "01-Licence.png", png);
        if (!one.refusal) {
            EXPECT_EQ(unfit, std::nullopt);
            EXPECT_EQ(written, std::nullopt);
            continue;
        }
        ASSERT_TRUE(unfit);
        EXPECT_NE(unfit->find(folder_.string() + " "), std::string::npos) << *unfit;
        EXPECT_NE(unfit->find(one.refusal), std::string::npos) << *unfit;
        EXPECT_EQ(written, unfit);
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

} // namespace
