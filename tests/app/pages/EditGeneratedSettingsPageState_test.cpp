// The generated settings page: the name and password rule as a table, the worker's values shown, and the
// edits' texts handed to a waiting worker trimmed.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/EditGeneratedSettingsPageState.h"

namespace {

using pagetest::WirelessPages;

// Checks the generated settings page in two steps: a shared helper runs the name and password rule
// over its two edits, then a waiting worker's values are followed into the page and the edited
// texts back out. The worker's values must be set before initializeUI, which puts them in the
// edits and decides whether Next starts enabled.
TEST_F(WirelessPages, GeneratedSettingsPairRule) {
    auto page = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
    page->initializeUI();
    pairRule(*page, "WirelessSSIDEdit", "WirelessPasswordEdit");
}

TEST_F(WirelessPages, GeneratedSettingsShowTheWorkersValuesAndHandThemOnTrimmed) {
    struct Case {
        const char* ssid;
        const char* password;
        const char* next;
    };
    // Only the password differs, so "short" alone is what keeps Next disabled.
    for (const Case& c : {Case{"Tarvolk Home", "violet-harbour", "true"}, Case{"Tarvolk Home", "short", "false"}}) {
        SCOPED_TRACE(c.password);
        askQuestion(kHSCEditGeneratedSettings, [c](VazavevAduroroThreadObject& w) {
            w.setThreadObject(std::string(c.ssid), WorkerKey::kWorkingWirelessSSID);
            w.setThreadObject(std::string(c.password), WorkerKey::kWorkingWirelessPassword);
        });
        auto page = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
        page->initializeUI();
        EXPECT_EQ(page->findStateElementWithId("WirelessSSIDEdit")->stringValueForProperty("Text"), c.ssid);
        EXPECT_EQ(page->findStateElementWithId("WirelessPasswordEdit")->stringValueForProperty("Text"), c.password);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), c.next);
        EXPECT_EQ(pageBinding(*page, "BackButtonEnabled"), "true");
        // Both edits are overwritten, so the case that began with Next disabled can be answered
        // too. Trimming takes spaces and the newline from the ends but keeps the space inside
        // "Attic Net".
        type(*page, "WirelessSSIDEdit", "  Attic Net ");
        type(*page, "WirelessPasswordEdit", " lantern-glow\n");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "true");
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessSSID), "Attic Net");
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword), "lantern-glow");
        // Reset so that the next case cannot pass its check on a value left by this one.
        global->setValueForBinding(std::string("false"), "Working");
    }
}

} // namespace
