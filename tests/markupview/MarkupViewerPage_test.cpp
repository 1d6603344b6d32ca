// One of the wizard's own pages in the viewer, as `./run resources/markup/Eula.zinq` shows it, in each language: the
// build's copy with its texts in place (no string reference left), its buttons in a row under the page at the far
// side (the right, the left in Hebrew), nothing drawn over the heading, and the window centred on the screen as the
// wizard's windows are, wholly on it. Each is kept as gui-screenshots/markup-viewer-eula-<lcid>.png.

#include "markupview/MarkupViewer.h"

#include "markupview/MarkupScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "zinq/element/ZinqElement.h"

namespace {

namespace fs = std::filesystem;

struct PageLanguage {
    int lcid;
    const char* heading; // the page's heading in that language
    bool rightToLeft;
};

class MarkupViewerPageTest : public markupscreen::MarkupScreenTest,
                             public ::testing::WithParamInterface<PageLanguage> {};

// Every text and title the tree shows.
void collectTexts(const std::shared_ptr<ZinqElement>& element, std::vector<std::string>& texts) {
    for (const char* property : {"Text", "Title"})
        if (const std::string text = element->stringPropertyWithName(property); !text.empty())
            texts.push_back(text);
    for (const auto& child : element->children())
        collectTexts(child, texts);
}

TEST_P(MarkupViewerPageTest, theLicencePageShowsTheBuildsTextsWithItsButtonsBeneathInTheMiddleOfTheScreen) {
    const PageLanguage& language = GetParam();
    const fs::path source = fs::path(RS_SOURCE_DIR) / "resources" / "markup" / "Eula.zinq";
    const fs::path resources = fs::path(RS_BINARY_DIR) / "resources";
    const MarkupPageSource page = markupPageSource(source, resources, language.lcid);
    EXPECT_EQ(page.file, resources / "lcid" / std::to_string(language.lcid) / "Eula.zinq");
    ASSERT_NO_FATAL_FAILURE(SetUpPageFile(page.file, page.alsoFrom));
    ASSERT_TRUE(open(std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder, page.bindings)));
    screenshot(("markup-viewer-eula-" + std::to_string(language.lcid) + ".png").c_str());

    // The build's texts: the heading in the language, no reference to a string table left anywhere.
    ASSERT_TRUE(element("EulaTitle"));
    EXPECT_EQ(element("EulaTitle")->stringPropertyWithName("Text"), language.heading);
    std::vector<std::string> texts;
    collectTexts(page_->view()->rootElement(), texts);
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("$("), std::string::npos) << text;

    // The buttons in a row under everything else of the page, at its far side; none over the heading.
    const auto frameOf = [&](const char* id) {
        const auto found = element(id);
        EXPECT_TRUE(found && found->contentView()) << id;
        return found && found->contentView() ? onCanvas(*found->contentView()) : GdkRectangle{};
    };
    const GdkRectangle heading = frameOf("EulaTitle"), links = frameOf("ViewEula");
    const GdkRectangle ok = frameOf("OkButton"), cancel = frameOf("CancelButton");
    const int width = gtk_widget_get_allocated_width(canvas());
    for (const GdkRectangle& button : {ok, cancel}) {
        EXPECT_GE(button.y, links.y + links.height) << "a button beside the page, not under it";
        EXPECT_GE(button.y, heading.y + heading.height) << "a button over the heading";
        EXPECT_EQ(button.y, ok.y) << "the buttons in one row";
    }
    const int nearEdge = std::min(ok.x, cancel.x), farEdge = std::max(ok.x + ok.width, cancel.x + cancel.width);
    if (language.rightToLeft)
        EXPECT_LT(nearEdge, width / 3) << "the row at the left of a right-to-left page";
    else
        EXPECT_GT(farEdge, width * 2 / 3) << "the row at the right";

    // Centred on the screen's work area, as the wizard's windows are, and wholly on it.
    GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    ASSERT_TRUE(monitor);
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    int left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(canvas()), &left, &top);
    const int height = gtk_widget_get_allocated_height(canvas());
    EXPECT_LE(std::abs(left - (work.x + (work.width - width) / 2)), 1) << "left edge at " << left;
    EXPECT_LE(std::abs(top - (work.y + (work.height - height) / 2)), 1) << "top edge at " << top;
    EXPECT_GE(left, work.x);
    EXPECT_GE(top, work.y);
    EXPECT_LE(left + width, work.x + work.width);
    EXPECT_LE(top + height, work.y + work.height) << "the window's foot is off the screen";
}

INSTANTIATE_TEST_SUITE_P(Languages, MarkupViewerPageTest,
                         ::testing::Values(PageLanguage{1033, "Licence agreement", false},
                                           PageLanguage{1031, "Lizenzvereinbarung", false},
                                           PageLanguage{1037, "הסכם רישיון", true}),
                         [](const ::testing::TestParamInfo<PageLanguage>& info) {
                             return std::to_string(info.param.lcid);
                         });

// A file that is none of the build's pages (or without the build's folder) shows as it is.
TEST(MarkupPageSource, aFileTheBuildHasNoCopyOfShowsAsItIs) {
    const fs::path resources = fs::path(RS_BINARY_DIR) / "resources";
    const fs::path own = fs::path(RS_SOURCE_DIR) / "tests" / "data" / "zinq" / "PanelPage.zinq";
    const fs::path eula = fs::path(RS_SOURCE_DIR) / "resources" / "markup" / "Eula.zinq";
    for (const auto& [file, folder] :
         {std::pair{own, std::optional<fs::path>(resources)}, std::pair{eula, std::optional<fs::path>()}}) {
        const MarkupPageSource page = markupPageSource(file, folder, 1031);
        EXPECT_EQ(page.file, file);
        EXPECT_TRUE(page.alsoFrom.empty());
        EXPECT_TRUE(page.bindings.empty());
    }
}

} // namespace
