// The screenshots walk (./run --screenshots): which answers files it can walk, a whole walk through the real
// wizard in the end-to-end world from the licence to the success page, a picture per page and the overview, a
// walk whose success page passes over itself, and how a picture is written: a new file of the user's alone in a folder
// of theirs, never through a planted link.

#include "screenshots/SetupWalk.h"
#include "setup/endtoendgui/SetupOnScreen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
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

class ScreenshotWalkOnScreen : public endtoendgui::SetupOnScreen {
protected:
    // The factory-fresh set-up over Wi-Fi walked with its answers, its pictures in gui-screenshots/<name>.
    screenshots::WalkOutcome walkFactoryFresh(const fs::path& folder) {
        useRouter("factory-fresh.plist", Link::WiFi);
        fs::remove_all(folder);
        fs::create_directories(folder);
        screenshots::WalkOptions options;
        options.arguments = {std::string(workertest::kMedia) + "/Setup.app/Contents/MacOS/Setup"};
        options.folder = folder;
        return screenshots::walkSetup(*shelf_, headless::readAnswersFile(scenarioFile("factory-fresh-wifi")), options);
    }
};

TEST_F(ScreenshotWalkOnScreen, aPicturePerPageFromTheLicenceToTheEndAndAnOverviewOfThem) {
    const fs::path folder = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-factory-fresh-wifi";
    const auto outcome = walkFactoryFresh(folder);
    ASSERT_TRUE(outcome.ended) << outcome.problem << "\n" << log_->text();
    EXPECT_EQ(outcome.endPage, "SuccessPage");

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
    EXPECT_FALSE(screenshots::drawOverview({{"Missing", out.parent_path() / "walk-missing.png"}}, out));
    EXPECT_FALSE(fs::exists(out));
}

// A picture's bytes: a small sheet of one colour.
std::string smallPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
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
        EXPECT_TRUE(screenshots::drawOverview({{"Licence", page}}, overview));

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
        {"world-writable, sticky and the user's", fs::perms::all | fs::perms::sticky_bit, false, nullptr},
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
