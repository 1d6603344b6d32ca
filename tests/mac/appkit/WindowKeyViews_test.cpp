/*
 * Sends Tab and back-tab key events to a window holding four views and checks which view has the
 * focus afterwards. Each case names the starting view, whether the last view is hidden, the key
 * and the expected view. The loop order is worked out once, before any view is hidden, so skipping
 * has to happen when the key arrives.
 */
#include <gtest/gtest.h>

#include "mac/appkit/Window.h"

namespace mac {
namespace {

class FocusView : public View {
public:
    FocusView(Rect frame, bool accepts) : View(frame), accepts_(accepts) {}
    bool acceptsFirstResponder() override { return accepts_; }

private:
    bool accepts_;
};

// Four views in a row (a, b, c, d from the left); c refuses the focus, d is hidden when asked.
struct KeyCase {
    const char* name;
    // An index into the four views, as is expected below.
    int from; // -1: the window itself
    bool dHidden;
    std::string key;
    int expected;
};

class WindowKeyViewsTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WindowKeyViewsTest, TabAndBackTabMoveAlongTheLoop) {
    const KeyCase& c = GetParam();
    auto window = Window::create(Rect::make(0, 0, 400, 100), kTitledWindowMask);
    auto content = std::make_shared<View>(Rect::make(0, 0, 400, 100));
    window->setContentView(content);
    std::vector<std::shared_ptr<View>> views;
    for (int i = 0; i < 4; ++i) {
        // Index 2, the view called c, is the one that refuses.
        views.push_back(std::make_shared<FocusView>(Rect::make(i * 100.0f, 0, 50, 20), i != 2));
        content->addSubview(views.back());
    }
    window->recalculateKeyViewLoop();
    // Hidden after the loop is built, so d is still part of it and must be passed over.
    views[3]->setHidden(c.dHidden);
    if (c.from >= 0) {
        ASSERT_TRUE(window->makeFirstResponder(views[c.from]));
    }
    const Event event =
        Event::keyEventWithType(Event::Type::KeyDown, {}, 0, 0, window->windowNumber(), c.key, c.key, false, 0);
    window->sendEvent(event);
    EXPECT_EQ(window->firstResponder(), views[c.expected]);
}

// Tracing two of them: Tab from b passes c, which refuses, and the hidden d, then wraps to a.
// Back-tab from a wraps to d, passes it and c, and stops at b. The names become part of the test
// names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, WindowKeyViewsTest,
                         ::testing::Values(KeyCase{"TabFromFirst", 0, false, "\t", 1},
                                           KeyCase{"TabSkipsARefusingView", 1, false, "\t", 3},
                                           KeyCase{"TabSkipsHiddenAndWraps", 1, true, "\t", 0},
                                           KeyCase{"TabFromTheWindowTakesTheFirst", -1, false, "\t", 0},
                                           KeyCase{"BackTabFromFirstWraps", 0, false, "\x19", 3},
                                           KeyCase{"BackTabSkipsARefusingView", 3, false, "\x19", 1},
                                           KeyCase{"BackTabSkipsHidden", 0, true, "\x19", 1}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

} // namespace
} // namespace mac
