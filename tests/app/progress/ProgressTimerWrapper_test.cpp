// The shared progress bar's wrapper: it connects the engine's timer to the wizard's bindings, the
// loader's titles and the controller's updates, and survives those objects going away.

#include "appshell/AppTestSupport.h"

#include "app/progress/ProgressTimerWrapper.h"
#include "wizard/bindings/Bindings.h"

namespace {

// Exercises the wrapper with its own bindings table and a controller that only counts the updates
// asked of it. The fixture's tests first hand these partners over through initialize(), then set a
// range and tick by hand, and read the effect from the title binding, the counters or the wrapped
// timer. The fixture's pointers are what keep the partners alive, so resetting them ends the
// objects while the wrapper goes on.
class CountingController : public ProgressTimerWizardController {
public:
    void scheduleCurrentStateUpdate() override { ++updates; }
    int updates = 0;
};

class ProgressTimerWrapperTest : public apptest::AppTest {
protected:
    std::shared_ptr<wizard::Bindings> bindings = wizard::Bindings::bindings();
    std::shared_ptr<CountingController> controller = std::make_shared<CountingController>();
    ProgressTimerWrapper wrapper;
    int callbacks = 0;

    void initialize() {
        // The last argument is the refresh period in milliseconds; the callback count expected
        // after the clock has run depends on it.
        wrapper.initializeWithBindings(
            bindings, HSResourceLoader::resourceLoader(), controller, [this] { ++callbacks; }, 100);
    }
};

TEST_F(ProgressTimerWrapperTest, rangePublishesTheTitleAndMovesWithTicks) {
    initialize();
    wrapper.setRange(0, 10, 10, 10093);
    EXPECT_EQ(bindings->valueForBinding(kProgressBarTitleTextBinding), "Looking for your router");
    // Taken after setRange(), so that an update caused by setting the range is not mistaken for
    // one caused by a tick.
    const int updatesBefore = controller->updates;
    for (int i = 0; i < 5; ++i)
        wrapper.tick();
    EXPECT_GT(wrapper.timer().currentTick(), 0);
    EXPECT_GT(controller->updates, updatesBefore);
    wrapper.pause();
    const auto paused = wrapper.timer().currentTick();
    // A tick that arrives during a pause must be dropped, not saved up.
    wrapper.tick();
    EXPECT_EQ(wrapper.timer().currentTick(), paused);
    wrapper.resume();
    wrapper.stop();
    EXPECT_FALSE(wrapper.timer().isInitialized());
}

TEST_F(ProgressTimerWrapperTest, goneBindingsAndControllerAreSkippedAndTheBarGoesOn) {
    initialize();
    // The wrapper holds them weakly: dropping the test's references ends them.
    const std::weak_ptr<wizard::Bindings> goneBindings = bindings;
    const std::weak_ptr<CountingController> goneController = controller;
    bindings.reset();
    controller.reset();
    EXPECT_TRUE(goneBindings.expired());
    EXPECT_TRUE(goneController.expired());
    wrapper.setRange(0, 50, 5, 10091);
    for (int i = 0; i < 3; ++i)
        wrapper.tick();
    EXPECT_GT(wrapper.timer().currentTick(), 0);
    // The page's callback still runs every refresh period of the virtual clock.
    mac::MainLoop::main().runUntil(mac::Clock::monotonicMs() + 350);
    // 350 ms hold three full periods of 100 ms; the spare 50 ms keep the end of the run well away
    // from a fourth.
    EXPECT_EQ(callbacks, 3);
}

TEST_F(ProgressTimerWrapperTest, initialisingAgainRebindsTheBar) {
    initialize();
    wrapper.setRange(0, 10, 10, 10091);
    auto second = wizard::Bindings::bindings();
    wrapper.initializeWithBindings(
        second, HSResourceLoader::resourceLoader(), controller, [] {}, 100);
    wrapper.setRange(10, 20, 10, 10096);
    EXPECT_EQ(second->valueForBinding(kProgressBarTitleTextBinding), "Finishing up");
    // The first table keeps the title of 10091 because the second range, set after the rebinding,
    // writes to the new table only.
    EXPECT_EQ(bindings->valueForBinding(kProgressBarTitleTextBinding), "Getting ready");
}

TEST(ProgressTimerWrapperShared, isOneObject) {
    EXPECT_EQ(&ProgressTimerWrapper::progressTimer(), &ProgressTimerWrapper::progressTimer());
}

} // namespace
