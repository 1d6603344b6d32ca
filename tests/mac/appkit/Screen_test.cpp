// Screens from the world, centring on the main screen's visible frame, which windows can be key, and bringing
// the process to the front.

#include "mac/appkit/Screen.h"

#include "mac/Journal.h"
#include "mac/appkit/Application.h"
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
