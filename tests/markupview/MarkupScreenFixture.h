#pragma once
// A markup page of tests/data/zinq on the private display: a scratch root holding a copy of the data folder, the
// GTK backend, the toolkit started once for the test and the main loop driven by GLib; open() shows the page and
// waits until it is drawn. Screenshots (of the screen under the window, native widgets included) go to
// gui-screenshots/ in the build tree.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "guirobot/XvfbDisplay.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"
#include "markupview/MarkupScratchRoot.h"
#include "markupview/MarkupWindow.h"
#include "zinq/ZinqAssertionRecorder.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/parser/ZinqInitialize.h"

namespace markupscreen {

using macgtk::test::iterateUntil;
using macgtk::test::XvfbDisplay;
using ScreenRgb = std::array<int, 3>;

class MarkupScreenTest : public ::testing::Test {
protected:
    // The page's file name in tests/data/zinq.
    void SetUpPage(const std::string& pageName) {
        SetUpPageFile(std::filesystem::path(RS_SOURCE_DIR) / "tests" / "data" / "zinq" / pageName);
    }
    // A page anywhere, with the files beside it (and those of the alsoFrom folders it names).
    void SetUpPageFile(const std::filesystem::path& page, const std::vector<std::filesystem::path>& alsoFrom = {}) {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        std::string error;
        root_ = MarkupScratchRoot::make(page, error, std::filesystem::temp_directory_path(), alsoFrom);
        ASSERT_TRUE(root_) << error;
        mac::MainLoop::setMainThread();
        mac::MainLoop::main().reset();
        mac::Backend::setCurrent(std::make_shared<macgtk::GtkBackend>());
        ZinqInitialize();
        driver_ = std::make_unique<macgtk::GLibLoopDriver>(mac::MainLoop::main());
    }
    void TearDown() override {
        page_.reset();
        driver_.reset();
        if (root_)
            ZinqTerminate();
        mac::Backend::setCurrent(nullptr);
        mac::MainLoop::main().reset();
        root_.reset();
    }

    // Opens and shows the page (with a host of the test's own, or the viewer's); false when it did not load or was
    // never drawn.
    bool open(std::shared_ptr<MarkupFileHost> host = nullptr) {
        std::string error;
        if (!host)
            host = std::make_shared<MarkupFileHost>(MarkupScratchRoot::kPageFolder);
        page_ = MarkupWindow::open(root_->location(), host, error);
        EXPECT_TRUE(page_) << error;
        if (!page_)
            return false;
        page_->show();
        return iterateUntil([&] { return page_->peer().frames() > 0; });
    }
    std::shared_ptr<ZinqBaseElement> element(const std::string& elementId) const {
        return std::dynamic_pointer_cast<ZinqBaseElement>(page_->view()->rootElement()->findElementWithId(elementId));
    }
    GtkWidget* canvas() const { return page_->peer().canvas(); }
    // A view's frame in GTK coordinates of the canvas (rows grow downwards).
    GdkRectangle onCanvas(const mac::View& view) const {
        const mac::Rect frame = view.frameInWindow();
        const int height = gtk_widget_get_allocated_height(canvas());
        return GdkRectangle{static_cast<int>(frame.minX()), height - static_cast<int>(frame.maxY()),
                            static_cast<int>(frame.size.width), static_cast<int>(frame.size.height)};
    }
    // The screen's pixels of a part of the canvas (native widgets included); the caller unrefs it.
    GdkPixbuf* grab(const GdkRectangle& area) const {
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(canvas()), &originX, &originY);
        return gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX + area.x, originY + area.y, area.width,
                                          area.height);
    }
    // One pixel of the canvas as the screen shows it; -1s when it cannot be read.
    ScreenRgb pixel(int x, int y) const {
        GdkPixbuf* shot = grab(GdkRectangle{x, y, 1, 1});
        if (!shot)
            return {-1, -1, -1};
        const guchar* p = gdk_pixbuf_get_pixels(shot);
        const ScreenRgb rgb{p[0], p[1], p[2]};
        g_object_unref(shot);
        return rgb;
    }
    GdkRectangle wholeCanvas() const {
        return GdkRectangle{0, 0, gtk_widget_get_allocated_width(canvas()), gtk_widget_get_allocated_height(canvas())};
    }
    void screenshot(const char* name) const {
        GdkPixbuf* shot = grab(wholeCanvas());
        ASSERT_NE(shot, nullptr);
        const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / name).c_str(), "png", nullptr, nullptr));
        g_object_unref(shot);
    }

    ZinqAssertionRecorder assertions;
    std::unique_ptr<MarkupScratchRoot> root_;
    std::unique_ptr<macgtk::GLibLoopDriver> driver_;
    std::unique_ptr<MarkupWindow> page_;
};

} // namespace markupscreen
