// The power-up page: the set-up key's router model.

#include "app/pages/PagesTestSupport.h"

namespace {

using pagestest::CablePagesTest;

TEST_F(CablePagesTest, powerUpShowsTheSetUpKeysModel) {
    walkTo(kPowerup);
    EXPECT_EQ(wizard.binding("ModelName"), "Vd52");
    EXPECT_EQ(wizard.binding("IsMainstream"), "true");
}

} // namespace
