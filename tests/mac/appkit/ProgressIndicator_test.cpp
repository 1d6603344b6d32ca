/*
 * Checks that a progress indicator keeps its value within its limits and draws a bar in proportion
 * to it. The value cases look at the stored number and the fraction, and the drawing test records
 * the fills that display makes and compares their rectangles.
 */
#include "mac/appkit/ProgressIndicator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "mac/appkit/RecordingGraphicsContext.h"

namespace mac {
namespace {

struct ValueCase {
    const char* name;
    double min, max, value;
    // The value after clamping; the fraction is then (kept - min) / (max - min), so 15 in 10 to 20
    // gives 0.5. NaN becomes the minimum, and an empty or inverted range keeps the minimum with a
    // fraction of 0.
    double kept;
    double fraction;
};

class ProgressValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ProgressValueTest, ValueStaysInTheRange) {
    const ValueCase& c = GetParam();
    ProgressIndicator progress;
    progress.setMinValue(c.min);
    progress.setMaxValue(c.max);
    progress.setDoubleValue(c.value);
    EXPECT_DOUBLE_EQ(progress.doubleValue(), c.kept);
    EXPECT_DOUBLE_EQ(progress.fraction(), c.fraction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressValueTest,
    ::testing::Values(ValueCase{"Middle", 0, 100, 25, 25, 0.25}, ValueCase{"OffsetRange", 10, 20, 15, 15, 0.5},
                      ValueCase{"AboveTheMaximum", 0, 100, 140, 100, 1.0},
                      ValueCase{"BelowTheMinimum", 0, 100, -5, 0, 0.0}, ValueCase{"NotANumber", 0, 100, NAN, 0, 0.0},
                      ValueCase{"EmptyRange", 5, 5, 9, 5, 0.0}, ValueCase{"InvertedRange", 10, 0, 5, 10, 0.0}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(ProgressIndicatorTest, TheFilledBarFollowsTheValue) {
    ProgressIndicator progress(Rect::make(0, 0, 200, 10));
    progress.setIndeterminate(false);
    progress.setDoubleValue(40);
    // 40 + 10 = 50 has to fill 100 of the 200 units, which relies on a default range of 0 to 100.
    progress.incrementBy(10);
    RecordingGraphicsContext context;
    {
        // display takes no context argument, so the recorder must be the current one while it
        // runs.
        ScopedGraphicsContext current(context);
        progress.display();
    }
    const auto fills = context.operationsOfKind(RecordingGraphicsContext::Operation::Kind::Fill);
    ASSERT_GE(fills.size(), 2u); // then the frame
    EXPECT_EQ(fills[0].rect, Rect::make(0, 0, 200, 10)) << "the track";
    EXPECT_EQ(fills[1].rect, Rect::make(0, 0, 100, 10)) << "half of it filled";
    EXPECT_EQ(fills[1].color, Color::selectedControlColor());
}

} // namespace
} // namespace mac
