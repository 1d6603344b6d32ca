// The screenshots walk (./run --screenshots): which answers files it can walk, and a whole walk through the real
// wizard in the end-to-end world from the licence to the success page, a picture per page and the overview.

#include "screenshots/SetupWalk.h"
#include "setup/endtoendgui/SetupOnScreen.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <set>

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

class ScreenshotWalkOnScreen : public endtoendgui::SetupOnScreen {};

TEST_F(ScreenshotWalkOnScreen, aPicturePerPageFromTheLicenceToTheEndAndAnOverviewOfThem) {
    useRouter("factory-fresh.plist", Link::WiFi);
    const fs::path folder = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-factory-fresh-wifi";
    fs::remove_all(folder);
    fs::create_directories(folder);
    screenshots::WalkOptions options;
    options.arguments = {std::string(workertest::kMedia) + "/Setup.app/Contents/MacOS/Setup"};
    options.folder = folder;
    const auto outcome =
        screenshots::walkSetup(*shelf_, headless::readAnswersFile(scenarioFile("factory-fresh-wifi")), options);
    ASSERT_TRUE(outcome.ended) << outcome.problem << "\n" << log_->text();

    std::vector<std::string> pages;
    std::set<fs::path> expected;
    for (const auto& picture : outcome.pictures) {
        pages.push_back(picture.page);
        expected.insert(picture.file);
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
    cairo_surface_t* sheet = cairo_image_surface_create_from_png(overview.c_str());
    ASSERT_EQ(cairo_surface_status(sheet), CAIRO_STATUS_SUCCESS);
    EXPECT_GT(cairo_image_surface_get_width(sheet), cairo_image_surface_get_height(sheet));
    cairo_surface_destroy(sheet);
    std::set<fs::path> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path());
    EXPECT_EQ(written, expected);
}

TEST(ScreenshotWalkOverview, noReadablePictureDrawsNoSheet) {
    const fs::path out = fs::path(RS_BINARY_DIR) / "gui-screenshots" / "walk-no-overview.png";
    fs::remove(out);
    EXPECT_FALSE(screenshots::drawOverview({}, out));
    EXPECT_FALSE(screenshots::drawOverview({{"Missing", out.parent_path() / "walk-missing.png"}}, out));
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
