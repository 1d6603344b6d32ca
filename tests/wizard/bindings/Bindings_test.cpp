// Binding tables and their parent chain.

#include "wizard/bindings/Bindings.h"

#include "mac/SystemLog.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

namespace {

using wizard::Bindings;

// Exercises a three-level chain of binding tables, page under global under application, in which a
// lookup that finds nothing in one table goes on to its parent. The constructor links the chain
// before each test; the tests then write at one level and read at another. Misses are judged by
// the system log, which the fixture reads back from its temporary root and searches for the
// message.
class BindingsTest : public ::testing::Test {
protected:
    BindingsTest() {
        // The echo setting is static and outlives the fixture, so the destructor has to turn it
        // back on for later tests.
        mac::SystemLog::setEchoToStderr(false);
        global->setParent(application);
        page->setParent(global);
    }
    ~BindingsTest() override { mac::SystemLog::setEchoToStderr(true); }

    std::size_t consoleLines(const std::string& piece) const {
        const std::string text = root.readFile(mac::SystemLog::logFileMacPath());
        std::size_t count = 0;
        // Counts occurrences, which equals lines as long as a line holds the piece once.
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++count;
        return count;
    }

    testsupport::TempRoot root;
    std::shared_ptr<Bindings> application = Bindings::bindings();
    std::shared_ptr<Bindings> global = Bindings::bindings();
    std::shared_ptr<Bindings> page = Bindings::bindings();
};

TEST_F(BindingsTest, APageOverridesTheGlobalValueUntilItRemovesItsOwn) {
    global->setValueForBinding("false", "Working");
    page->setValueForBinding("true", "Working");
    EXPECT_EQ(page->valueForBinding("Working"), "true");
    EXPECT_EQ(global->valueForBinding("Working"), "false");
    // An empty optional removes the page's own entry instead of storing an empty value, so the
    // next lookup reaches the global "false".
    page->setValueForBinding(std::nullopt, "Working");
    EXPECT_EQ(page->valueForBinding("Working"), "false");
}

TEST_F(BindingsTest, RemovingFromTheGlobalTableLeavesTheApplicationsValue) {
    application->setValueForBinding("Router", "RouterType");
    global->setValueForBinding("DSLRouterRJ11", "RouterType");
    EXPECT_EQ(page->valueForBinding("RouterType"), "DSLRouterRJ11");
    global->setValueForBinding(std::nullopt, "RouterType");
    EXPECT_EQ(page->valueForBinding("RouterType"), "Router");
    EXPECT_EQ(application->valueForBinding("RouterType"), "Router");
}

TEST_F(BindingsTest, ACopySharesTheParentButNotLaterChanges) {
    global->setValueForBinding("global", "FromAbove");
    page->setValuesForBindings({{"Own", "one"}, {"Other", "two"}});
    auto copy = page->copy();
    // The parent is the same table, not a duplicate, which is why a later change to "FromAbove"
    // reaches the copy too.
    EXPECT_EQ(copy->parent(), global);
    EXPECT_EQ(copy->valueForBinding("Own"), "one");
    EXPECT_EQ(copy->valueForBinding("FromAbove"), "global");

    page->setValueForBinding("changed", "Own");
    page->setValueForBinding("new", "Later");
    copy->setValueForBinding("copy's", "Other");
    EXPECT_EQ(copy->valueForBinding("Own"), "one");
    EXPECT_EQ(copy->valueForBinding("Later"), std::nullopt);
    EXPECT_EQ(page->valueForBinding("Other"), "two");
    // A change above is seen by both.
    global->setValueForBinding("moved", "FromAbove");
    EXPECT_EQ(copy->valueForBinding("FromAbove"), "moved");
}

TEST_F(BindingsTest, AMissIsReportedByEveryTableOnTheWayBack) {
    EXPECT_EQ(page->valueForBinding("Nowhere"), std::nullopt);
    // Page, global and application each log the miss, hence 3. The second lookup starts at the
    // application, which has no parent, hence 1.
    EXPECT_EQ(consoleLines("No value for binding Nowhere"), 3u);
    EXPECT_EQ(application->valueForBinding("AlsoNowhere"), std::nullopt);
    EXPECT_EQ(consoleLines("No value for binding AlsoNowhere"), 1u);
}

} // namespace
