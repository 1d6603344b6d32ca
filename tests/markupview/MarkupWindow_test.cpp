// The exact-frames page of panels and coloured blocks (tests/data/zinq/PanelPage.zinq, its frames worked out by
// hand in the toolkit's own tests) shown in a real window under Xvfb: the screenshot has each block's colour
// inside its frame and the window's background between the panels.

#include "markupview/MarkupWindow.h"

#include "markupview/MarkupScreenFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "markupview/MarkupScratchRoot.h"
#include "zinq/views/ColoredBlockView.h"

namespace {

using markupscreen::iterateUntil;

class MarkupWindowTest : public markupscreen::MarkupScreenTest {
protected:
    void SetUp() override { SetUpPage("PanelPage.zinq"); }

    std::shared_ptr<MarkupFileHost> host() const {
        return std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder);
    }
};

// Within one step of 8 bits per channel.
bool closeTo(const mac::Color& a, const mac::Color& b) {
    const double tolerance = 1.5 / 255;
    return std::abs(a.redComponent() - b.redComponent()) <= tolerance &&
           std::abs(a.greenComponent() - b.greenComponent()) <= tolerance &&
           std::abs(a.blueComponent() - b.blueComponent()) <= tolerance;
}

mac::Color panelPixel(GdkPixbuf* shot, int x, int y) {
    const guchar* p =
        gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
    return mac::Color::colorWithCalibratedRed(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
}

TEST_F(MarkupWindowTest, ThePanelPageShowsItsBlocksInTheirFrames) {
    ColoredBlockView::resetColor();
    std::string error;
    auto page = MarkupWindow::open(root_->location(), host(), error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(page->view()->frame(), mac::Rect::make(0, 0, 100, 75));
    page->show();
    ASSERT_TRUE(iterateUntil([&] { return page->peer().frames() > 0; })) << "the page was never drawn";

    GtkWidget* canvas = page->peer().canvas();
    const int width = gtk_widget_get_allocated_width(canvas);
    const int height = gtk_widget_get_allocated_height(canvas);
    ASSERT_GE(width, 100);
    ASSERT_GE(height, 75);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(canvas), 0, 0, width, height);
    ASSERT_NE(shot, nullptr);
    const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / "panel-page.png").c_str(), "png", nullptr, nullptr));

    // Points in the page's own coordinates (origin bottom left): the middle of each block's frame, in document
    // order (the colour cycle's order), then the gap of 10 between the grid and the bar, and the grid's column
    // padding beside block c.
    const mac::Color background = page->window()->backgroundColor();
    const auto cycle = ColoredBlockView::colorCycle();
    const struct {
        const char* what;
        double x, y;
        mac::Color expected;
    } points[] = {
        {"a", 20, 65, cycle[0]},         {"b", 80, 60, cycle[1]},     {"c", 30, 40, cycle[2]},
        {"d", 85, 40, cycle[3]},         {"e", 12, 7, cycle[4]},      {"f", 46, 12, cycle[5]},
        {"g", 84, 5, cycle[6]},          {"gap", 50, 30, background}, {"beside c", 67, 40, background},
        {"above g", 84, 20, background},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.what);
        const mac::Color seen = panelPixel(shot, static_cast<int>(point.x), height - 1 - static_cast<int>(point.y));
        EXPECT_TRUE(closeTo(seen, point.expected))
            << "seen " << seen.redComponent() << "," << seen.greenComponent() << "," << seen.blueComponent()
            << " expected " << point.expected.redComponent() << "," << point.expected.greenComponent() << ","
            << point.expected.blueComponent();
    }
    g_object_unref(shot);
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(MarkupWindowTest, AFileThatGivesNothingToShowIsAnError) {
    const std::string locations[] = {std::string(MarkupScratchRoot::kPageFolder) + "/NoSuchPage.zinq",
                                     "/../page/PanelPage.zinq"};
    for (const std::string& location : locations) {
        SCOPED_TRACE(location);
        std::string error;
        EXPECT_FALSE(MarkupWindow::open(location, host(), error));
        EXPECT_NE(error.find(location), std::string::npos) << error;
    }
}

} // namespace
