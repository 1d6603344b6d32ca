// Screens from the world, centring on the main screen's visible frame (on a display's screen when the backend shows
// windows on one, and never off it), which windows can be key, and bringing the process to the front.

#include "mac/appkit/Screen.h"

#include "mac/Journal.h"
#include "mac/appkit/Application.h"
#include "mac/appkit/Backend.h"
#include "mac/appkit/Window.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

mac::Value worldWithScreens(mac::Value screens) {
    mac::Value world = testsupport::TempRoot::smallWorld();
    mac::Value host = world["Host"];
    host.set("Screens", std::move(screens));
    world.set("Host", std::move(host));
    return world;
}

mac::Value screen(int width, int height) {
    return mac::Value::dictionary({{"Width", width}, {"Height", height}});
}

TEST(Screen, TheMainScreenLeavesTheMenuBarOutOfItsVisibleFrameAndWindowsCentreInIt) {
    testsupport::TempRoot root(
        worldWithScreens(mac::Value::array({screen(1024, 768), screen(0, 600), screen(800, 600)})));
    const auto screens = mac::Screen::screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].visibleFrame.size.height, 746);
    EXPECT_EQ(screens[1].frame.origin.x, 1024);
    EXPECT_EQ(screens[1].visibleFrame.size.height, 600);

    auto window = mac::Window::create(mac::Rect::make(5, 5, 401, 300), mac::kTitledWindowMask);
    window->center();
    EXPECT_EQ(window->frame().origin.x, 311);
    EXPECT_EQ(window->frame().origin.y, 223);
}

TEST(Screen, WithoutAScreenAWindowStaysWhereItIs) {
    testsupport::TempRoot root(worldWithScreens(mac::Value::array({})));
    EXPECT_FALSE(mac::Screen::mainScreen());
    auto window = mac::Window::create(mac::Rect::make(5, 6, 100, 100), mac::kTitledWindowMask);
    window->center();
    EXPECT_EQ(window->frame().origin.x, 5);
    EXPECT_EQ(window->frame().origin.y, 6);
}

// A backend that shows windows on a display of its own size, whatever the world says.
class DisplayBackend : public mac::HeadlessBackend {
public:
    explicit DisplayBackend(mac::Screen screen) : screen_(screen) {}
    std::optional<mac::Screen> displayScreen() const override { return screen_; }

private:
    mac::Screen screen_;
};

class DisplayScreenTest : public ::testing::Test {
protected:
    void TearDown() override { mac::Backend::setCurrent(nullptr); }
    void useDisplay(float width, float height) {
        const mac::Rect whole = mac::Rect::make(0, 0, width, height);
        mac::Backend::setCurrent(std::make_shared<DisplayBackend>(mac::Screen{whole, whole}));
    }
    // The world's Mac has the larger screen the wizard was placed for.
    testsupport::TempRoot root_{worldWithScreens(mac::Value::array({screen(1440, 900)}))};
};

TEST_F(DisplayScreenTest, AWindowIsCentredOnTheDisplaysScreenNotTheWorlds) {
    const struct {
        float width, height;
        float x, y;
    } displays[] = {{1024, 768, 165, 134}, {1280, 800, 293, 150}};
    for (const auto& display : displays) {
        SCOPED_TRACE(display.width);
        useDisplay(display.width, display.height);
        auto window = mac::Window::create(mac::Rect::make(5, 5, 694, 500), mac::kTitledWindowMask);
        window->center();
        EXPECT_EQ(window->frame().origin.x, display.x);
        EXPECT_EQ(window->frame().origin.y, display.y);
        EXPECT_TRUE(mac::Rect::make(0, 0, display.width, display.height).contains(window->frame()));
    }
}

// A frame is moved onto the screen as little as it takes; one larger than the screen keeps its top-left corner on it.
TEST_F(DisplayScreenTest, AFrameIsKeptOnTheScreen) {
    useDisplay(1024, 768);
    auto window = mac::Window::create(mac::Rect::make(0, 0, 100, 100), mac::kTitledWindowMask);
    const struct {
        mac::Rect frame, kept;
    } cases[] = {
        {mac::Rect::make(100, 100, 694, 500), mac::Rect::make(100, 100, 694, 500)}, // on it: unchanged
        {mac::Rect::make(373, 134, 694, 500), mac::Rect::make(330, 134, 694, 500)}, // past the right edge
        {mac::Rect::make(-20, -30, 694, 500), mac::Rect::make(0, 0, 694, 500)},     // past the left and bottom
        {mac::Rect::make(100, 400, 694, 500), mac::Rect::make(100, 268, 694, 500)}, // past the top
        {mac::Rect::make(50, 50, 1100, 800), mac::Rect::make(0, -32, 1100, 800)},   // larger: top-left on it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame.origin.x) + "," + std::to_string(c.frame.origin.y));
        EXPECT_EQ(window->constrainFrameRect(c.frame), c.kept);
    }
    // A window too large for the screen is centred with its title bar and top-left corner on it.
    window->setFrame(mac::Rect::make(0, 0, 1100, 800));
    window->center();
    EXPECT_EQ(window->frame(), mac::Rect::make(0, -32, 1100, 800));
}

TEST(Screen, OnlyTitledWindowsAndPanelsBecomeKey) {
    testsupport::TempRoot root;
    auto titled = mac::Window::create(mac::Rect::make(0, 0, 10, 10), mac::kTitledWindowMask);
    auto borderless = mac::Window::create(mac::Rect::make(0, 0, 10, 10), mac::kBorderlessWindowMask);
    auto panel = mac::Panel::create(mac::Rect::make(0, 0, 10, 10), mac::kBorderlessWindowMask);
    for (const auto& window : {titled, borderless, std::static_pointer_cast<mac::Window>(panel)})
        window->makeKeyAndOrderFront();
    EXPECT_TRUE(titled->isKeyWindow());
    EXPECT_FALSE(borderless->isKeyWindow());
    EXPECT_TRUE(borderless->isVisible());
    EXPECT_TRUE(panel->isKeyWindow());
}

TEST(Application, BringingTheProcessToTheFrontIsJournalled) {
    testsupport::TempRoot root;
    mac::Application::resetForTests();
    mac::Application::activateIgnoringOtherApps(true);
    EXPECT_TRUE(mac::Application::isActive());
    const auto entries = mac::Journal::entries(mac::kApplicationActivateJournalKind);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]["IgnoringOtherApps"].asBool());
}

} // namespace
