#include "macgtk/GtkWindowPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "guirobot/XTestInput.h"
#include "guirobot/XvfbDisplay.h"
#include "mac/MainLoop.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Button.h"
#include "mac/appkit/GraphicsContext.h"
#include "macgtk/GLibLoopDriver.h"
#include "macgtk/GtkBackend.h"

namespace macgtk {
namespace {

using test::iterateUntil;
using test::KeySym;
using test::XvfbDisplay;

constexpr mac::Color kRedFill = mac::Color::colorWithCalibratedRed(1, 0, 0);
constexpr mac::Color kBlueFill = mac::Color::colorWithCalibratedRed(0, 0, 1);
constexpr mac::Color kGreenFill = mac::Color::colorWithCalibratedRed(0, 1, 0);

// Paints its bounds in one colour; counts clicks and keeps the focus when offered.
class Block : public mac::View {
public:
    Block(mac::Rect frame, mac::Color colour) : View(frame), colour_(colour) {}
    void drawRect(mac::Rect) override {
        mac::GraphicsContext::currentContext()->setFillColor(colour_);
        mac::GraphicsContext::currentContext()->fillRect(bounds());
    }
    bool acceptsFirstResponder() override { return true; }
    void performClick() override { ++clicks; }
    int clicks = 0;

private:
    mac::Color colour_;
};

class GtkWindowPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbDisplay::ensure())
            GTEST_FAIL() << XvfbDisplay::why();
        mac::Backend::setCurrent(std::make_shared<GtkBackend>());
        window_ =
            mac::Window::create(mac::Rect::make(0, 0, 200, 100), mac::kTitledWindowMask | mac::kClosableWindowMask);
        auto content = std::make_shared<mac::View>(mac::Rect::make(0, 0, 200, 100));
        window_->setContentView(content);
        window_->setBackgroundColor(kGreenFill);
        // Bottom-left red, bottom-right blue; the top half shows the window's green background.
        left_ = std::make_shared<Block>(mac::Rect::make(0, 0, 100, 50), kRedFill);
        right_ = std::make_shared<Block>(mac::Rect::make(100, 0, 100, 50), kBlueFill);
        content->addSubview(left_);
        content->addSubview(right_);
        window_->recalculateKeyViewLoop();
        window_->setDefaultButton(right_);
        peer_ = std::make_unique<GtkWindowPeer>(window_);
        peer_->show();
        ASSERT_TRUE(iterateUntil([this] { return peer_->frames() > 0; })) << "the window was never drawn";
    }

    void TearDown() override {
        peer_.reset();
        mac::Backend::setCurrent(nullptr);
    }

    // Gives the canvas the X keyboard focus (there is no window manager) and types keysym through XTest.
    void typeKey(KeySym keysym, bool shift = false) { test::typeKey(peer_->gtkWindow(), keysym, shift); }

    // Reads one pixel of the canvas from the screen.
    mac::Color pixel(GdkPixbuf* shot, int x, int y) {
        const guchar* p =
            gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
        return mac::Color::colorWithCalibratedRed(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
    }

    std::shared_ptr<mac::Window> window_;
    std::shared_ptr<Block> left_, right_;
    std::unique_ptr<GtkWindowPeer> peer_;
};

TEST_F(GtkWindowPeerTest, ScreenshotShowsTheModelsColoursUnflipped) {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(peer_->canvas()), 0, 0, 200, 100);
    ASSERT_NE(shot, nullptr);
    const std::filesystem::path folder = std::filesystem::path(RS_BINARY_DIR) / "gui-screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(gdk_pixbuf_save(shot, (folder / "blocks.png").c_str(), "png", nullptr, nullptr));
    // Screen rows grow downwards: the model's bottom half is the lower half of the picture.
    const struct {
        int x, y;
        mac::Color expected;
    } points[] = {{50, 75, kRedFill}, {150, 75, kBlueFill}, {50, 25, kGreenFill}, {150, 25, kGreenFill}};
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
        EXPECT_EQ(pixel(shot, point.x, point.y), point.expected);
    }
    g_object_unref(shot);
}

TEST_F(GtkWindowPeerTest, ReturnAndKeypadEnterPressTheDefaultButtonOnce) {
    const KeySym keys[] = {XK_Return, XK_KP_Enter};
    int expected = 0;
    for (const KeySym key : keys) {
        SCOPED_TRACE(key);
        typeKey(key);
        ++expected;
        EXPECT_TRUE(iterateUntil([&] { return right_->clicks >= expected; }));
        EXPECT_EQ(right_->clicks, expected);
    }
    EXPECT_EQ(left_->clicks, 0);
}

TEST_F(GtkWindowPeerTest, TabAndShiftTabWalkTheKeyViewLoop) {
    window_->makeFirstResponder(left_);
    const struct {
        bool shift;
        std::shared_ptr<Block> focused;
    } steps[] = {{false, right_}, {false, left_}, {true, right_}, {true, left_}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shift ? "shift-tab" : "tab");
        typeKey(XK_Tab, step.shift);
        EXPECT_TRUE(iterateUntil([&] { return window_->firstResponder() == step.focused; }));
    }
}

TEST_F(GtkWindowPeerTest, ClicksOnTheCanvasPressDrawnButtons) {
    // Over the green top half: window rows 60..90 from the bottom are screen rows 10..40.
    auto button = std::make_shared<mac::Button>(mac::Rect::make(20, 60, 80, 30));
    int actions = 0;
    button->setAction([&](mac::Control&) { ++actions; });
    window_->contentView()->addSubview(button);
    // A click beside the button first: events arrive in order, so when the click on the button has landed the
    // one beside it has been handled (and sent nothing).
    test::clickAt(peer_->canvas(), 150, 25);
    test::clickAt(peer_->canvas(), 50, 25);
    ASSERT_TRUE(iterateUntil([&] { return actions > 0; }));
    EXPECT_EQ(actions, 1);
    test::clickAt(peer_->canvas(), 30, 15);
    ASSERT_TRUE(iterateUntil([&] { return actions > 1; }));
    EXPECT_EQ(actions, 2);
    EXPECT_FALSE(button->isHighlighted());
}

// A modal wait on the main thread, a nested run of the driven loop, lets GTK paint the window meanwhile.
TEST_F(GtkWindowPeerTest, DrawingGoesOnDuringAModalWait) {
    mac::MainLoop::setMainThread();
    mac::MainLoop& loop = mac::MainLoop::main();
    loop.reset();
    GLibLoopDriver driver(loop);
    // Each paint wakes the modal run, which then looks at the frame count.
    GdkFrameClock* frameClock = gtk_widget_get_frame_clock(peer_->gtkWindow());
    ASSERT_NE(frameClock, nullptr);
    const gulong painted =
        g_signal_connect(frameClock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                             mac::MainLoop::main().perform([] {}, false, {mac::kModalPanelRunLoopMode});
                         }),
                         nullptr);
    int before = -1;
    int after = -1;
    bool done = false;
    loop.perform(
        [&] {
            before = peer_->frames();
            peer_->setNeedsDisplay();
            const std::uint64_t deadline = mac::Clock::monotonicMs() + 60000;
            while (peer_->frames() == before && mac::Clock::monotonicMs() < deadline)
                loop.runMode(mac::kModalPanelRunLoopMode, deadline);
            after = peer_->frames();
            done = true;
        },
        false);
    EXPECT_TRUE(iterateUntil([&] { return done; }));
    g_signal_handler_disconnect(frameClock, painted);
    EXPECT_GT(after, before);
    loop.reset();
}

TEST_F(GtkWindowPeerTest, AWindowTheUserMayNotResizeKeepsItsModelsSizeAndTakesTheModelsNewSize) {
    GtkWindow* gtkWindow = GTK_WINDOW(peer_->gtkWindow());
    const auto screenSize = [&] {
        gint width = 0, height = 0;
        gtk_window_get_size(gtkWindow, &width, &height);
        return std::pair{width, height};
    };
    ASSERT_EQ(screenSize(), std::pair(200, 100));
    // A resize asked of GTK, as a window manager's would be, is held to the model's size; the frame after it shows
    // the window as it was.
    gtk_window_resize(gtkWindow, 260, 160);
    const int before = peer_->frames();
    peer_->setNeedsDisplay();
    ASSERT_TRUE(iterateUntil([&] { return peer_->frames() > before; }));
    EXPECT_EQ(screenSize(), std::pair(200, 100));
    EXPECT_EQ(window_->frame().size, (mac::Size{200, 100}));
    // The model's own new size reaches the screen, and the canvas takes it.
    const mac::Rect frame = window_->frame();
    window_->setFrame(mac::Rect{frame.origin, {240, 120}});
    EXPECT_TRUE(iterateUntil([&] {
        return screenSize() == std::pair(240, 120) && gtk_widget_get_allocated_width(peer_->canvas()) == 240 &&
               gtk_widget_get_allocated_height(peer_->canvas()) == 120;
    })) << "the window is "
        << screenSize().first << " x " << screenSize().second;
    EXPECT_EQ(window_->frame().size, (mac::Size{240, 120}));
}

class Refusing : public mac::WindowDelegate {
public:
    explicit Refusing(bool agrees) : agrees_(agrees) {}
    bool windowShouldClose(mac::Window&) override {
        ++asked;
        return agrees_;
    }
    int asked = 0;

private:
    bool agrees_;
};

TEST_F(GtkWindowPeerTest, ClosingAsksTheDelegate) {
    for (const bool agrees : {false, true}) {
        SCOPED_TRACE(agrees);
        auto delegate = std::make_shared<Refusing>(agrees);
        window_->setDelegate(delegate);
        gtk_window_close(GTK_WINDOW(peer_->gtkWindow()));
        EXPECT_TRUE(iterateUntil([&] { return delegate->asked == 1; }));
        EXPECT_EQ(gtk_widget_get_visible(peer_->gtkWindow()), !agrees);
        EXPECT_EQ(window_->isVisible(), !agrees);
    }
}

} // namespace
} // namespace macgtk
