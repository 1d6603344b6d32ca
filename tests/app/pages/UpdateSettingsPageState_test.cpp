// The settings update page: the administrator password change, the radio and the name's announcement as
// the worker gives them, and Next letting the waiting worker go on.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/UpdateSettingsPageState.h"

namespace {

using pagetest::WirelessPages;

TEST_F(WirelessPages, UpdateSettingsShowsTheAdministratorPasswordChange) {
    struct Case {
        const char* label;
        std::string current, wireless;
        bool radio, broadcast;
        std::string oldShown, newShown;
    };
    const Case cases[] = {
        {"changes", "admin", "lantern-glow", true, false, "admin", "lantern-glow"},
        {"the same", "lantern-glow", "lantern-glow", false, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        global->setValueForBinding(std::string("false"), "Working");
        askQuestion(kHSCUpdateSettings, [c](VazavevAduroroThreadObject& w) {
            w.setThreadObject(c.current, WorkerKey::kCurrentAdminPassword);
            w.setThreadObject(c.wireless, WorkerKey::kWorkingWirelessPassword);
            w.setBoolThreadValue(c.radio, WorkerKey::kRadioEnabled);
            w.setBoolThreadValue(c.broadcast, WorkerKey::kSSIDBroadcast);
        });
        auto page = makePage<UpdateSettingsPageState>("UpdateSettingsPage");
        page->initializeUI();
        EXPECT_EQ(pageBinding(*page, "OldAdminPassword"), c.oldShown);
        EXPECT_EQ(pageBinding(*page, "NewAdminPassword"), c.newShown);
        EXPECT_EQ(pageBinding(*page, "RadioEnabled"), c.radio ? "true" : "false");
        EXPECT_EQ(pageBinding(*page, "SSIDBroadcast"), c.broadcast ? "true" : "false");
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "true");
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
        EXPECT_TRUE(workerTookAnswer());
    }
}

// Next is known by its known button, whatever the button's Id (a frame without "NextButton" has its
// "ActionButton").
TEST_F(WirelessPages, UpdateSettingsTakesNextByItsKnownButton) {
    askQuestion(kHSCUpdateSettings);
    auto page = makePage<UpdateSettingsPageState>("UpdateSettingsPage");
    page->initializeUI();
    EXPECT_TRUE(page->handleControlHit(apptest::controlElement("ActionButton", "Next")));
    EXPECT_EQ(globalBinding("Working"), "true");
    EXPECT_TRUE(workerTookAnswer());
}

} // namespace
