// The wrong network name or password page: the name and password rule as a table, what it shows of the
// values that failed, and the edits' texts handed to a waiting worker.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/WrongSSIDOrPasswordPageState.h"

namespace {

using pagetest::WirelessPages;

// Drives the page through the wireless fixture: one test hands both edits to the shared pair rule,
// the other follows each failure from the worker's question to the worker's answer. The worker
// sets its values and asks first, and only then is the page built and initialised, so that it has
// something to show. New texts are then typed, and the action button sends them back to the
// waiting worker.
TEST_F(WirelessPages, WrongNameOrPasswordPairRule) {
    auto page = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
    page->initializeUI();
    pairRule(*page, "WrongWirelessSSIDEdit", "WrongWirelessPasswordEdit");
}

TEST_F(WirelessPages, WrongNameOrPasswordShowsWhatFailed) {
    struct Case {
        const char* label;
        std::string ssid, password;
        bool invalidSSID;
        std::string shownPassword;
        const char* populated;
        const char* state;
    };
    // In the last row the worker has a password but no name: the page then shows neither and
    // PopulatedSSIDOrPassword is "false". The state follows the error flag alone, so that row
    // still expects WrongPassword.
    const Case cases[] = {
        {"wrong name", "Attic Net", "lantern-glow", true, "lantern-glow", "true", "WrongSSID"},
        {"wrong password", "Attic Net", "lantern-glow", false, "lantern-glow", "true", "WrongPassword"},
        {"no name", "", "lantern-glow", false, "", "false", "WrongPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        askQuestion(c.invalidSSID ? kHSCWrongWirelessSSID : kHSCWrongWirelessPassword,
                    [c](VazavevAduroroThreadObject& w) {
                        w.setThreadObject(c.ssid, WorkerKey::kWorkingWirelessSSID);
                        w.setThreadObject(c.password, WorkerKey::kWorkingWirelessPassword);
                        w.setBoolThreadValue(c.invalidSSID, WorkerKey::kInvalidSSIDError);
                    });
        auto page = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
        page->initializeUI();
        EXPECT_EQ(page->findStateElementWithId("WrongWirelessSSIDEdit")->stringValueForProperty("Text"), c.ssid);
        EXPECT_EQ(page->findStateElementWithId("WrongWirelessPasswordEdit")->stringValueForProperty("Text"),
                  c.shownPassword);
        EXPECT_EQ(pageBinding(*page, "PopulatedSSIDOrPassword"), c.populated);
        EXPECT_EQ(pageBinding(*page, "WrongSSIDOrPasswordState"), c.state);
        // The blanks around the name are deliberate: the worker must get "Attic Net 5G" without
        // them, so the page trims the name on the way.
        type(*page, "WrongWirelessSSIDEdit", " Attic Net 5G ");
        type(*page, "WrongWirelessPasswordEdit", "lantern-glow-2");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        // The answered texts mean nothing until the worker has taken the answer, hence an
        // assertion that ends the test here.
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessSSID), "Attic Net 5G");
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword), "lantern-glow-2");
    }
}

} // namespace
