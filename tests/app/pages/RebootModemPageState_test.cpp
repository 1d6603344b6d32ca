// The modem restart page: its problem text stays after it is left.

#include "app/pages/PagesTestSupport.h"

namespace {

using pagestest::CablePagesTest;

TEST_F(CablePagesTest, theModemPageKeepsItsProblemTextWhenLeft) {
    wizard.start(kModemPage);
    EXPECT_EQ(wizard.binding("ProblemStillNotFixed"), "true");
    wizard.post("HSCNeedWANCable");
    EXPECT_EQ(wizard.page(kModemPage)->bindings()->valueForBinding("ProblemStillNotFixed"), "true");
}

} // namespace
