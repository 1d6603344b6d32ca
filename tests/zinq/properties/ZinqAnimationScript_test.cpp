/*
 * Checks how a script text unfolds into numbered steps, each with a frame and a time. stepsOf
 * reads a script through its count and both step queries, so a whole expansion compares as one
 * list. The remaining tests cover steps outside the list, a replaced script and the upper limit on
 * steps.
 */
#include "zinq/properties/ZinqAnimationScript.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> stepsOf(const ZinqAnimationScript& script) {
    std::vector<std::pair<int, int>> steps;
    for (int step = 0; step < script.numberOfSteps(); ++step)
        steps.emplace_back(script.frameAtStep(step), script.msAtStep(step));
    return steps;
}

// A range may run downwards, and its time goes to each of its frames: "2-0:50" gives 2, 1 and 0 at
// 50 each. An item without a time has 0.
TEST(ZinqAnimationScript, ReadsRangesTimesAndStopsAtTheFirstItemThatIsNoNumber) {
    using Steps = std::vector<std::pair<int, int>>;
    const struct {
        const char* script;
        Steps steps;
    } cases[] = {
        {"0-3", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"0-2:100,2-0:50", {{0, 100}, {1, 100}, {2, 100}, {2, 50}, {1, 50}, {0, 50}}},
        {"5", {{5, 0}}},
        {"3, x", {{3, 0}}},
        {" 1 - 2 : 30 , 4", {{1, 30}, {2, 30}, {4, 0}}},
        {"", {}},
        {"x,1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(stepsOf(ZinqAnimationScript(c.script)), c.steps);
    }
}

TEST(ZinqAnimationScript, StepsOutsideTheScriptAnswerMinusOne) {
    ZinqAnimationScript script("7:20");
    EXPECT_EQ(script.frameAtStep(-1), -1);
    EXPECT_EQ(script.msAtStep(1), -1);
    // A new text replaces the old steps, so the count is 2 and not 3.
    script.setScript("1-2");
    EXPECT_EQ(script.numberOfSteps(), 2);
    EXPECT_EQ(script.frameAtStep(1), 2);
}

TEST(ZinqAnimationScript, AHugeRangeIsCutInsteadOfTakingAllMemory) {
    const ZinqAnimationScript script("0-2000000000,5");
    EXPECT_EQ(script.numberOfSteps(), ZinqAnimationScript::kMaximumSteps);
    // The range starts at 0, so frame and step number agree up to the cut.
    EXPECT_EQ(script.frameAtStep(ZinqAnimationScript::kMaximumSteps - 1), ZinqAnimationScript::kMaximumSteps - 1);
}

} // namespace
