// The success page: the management tool handed over only for the same router and only once, however the
// page ends, and the flags left for it.

#include "app/pages/PagesTestSupport.h"

#include "app/pages/SuccessPageState.h"
#include "services/HSStoredPreferences.h"
#include "support/AppLog.h"

namespace {

using apptest::controlElement;
using pagestest::EndPagesTest;

TEST_F(EndPagesTest, theToolIsHandedOverOnlyForTheSameRouterAndOnlyOnce) {
    struct Case {
        const char* name;
        const char* key;
        const char* installed;
        const char* internet;
        bool skipped;         // the page is passed over
        std::size_t onCancel; // launches after Cancel and the quit that follows
    };
    const Case cases[] = {
        {"same router, Internet found", "SerialNumber=\"TVK1\"", "SerialNumber=\"TVK1\"", "true", true, 1},
        {"same router, no Internet", "SerialNumber=\"TVK1\"", "SerialNumber=\"TVK1\"", "false", false, 1},
        {"another router", "SerialNumber=\"TVK1\"", "SerialNumber=\"TVK2\"", "true", false, 0},
        {"installed product without serial", "SerialNumber=\"TVK1\"", "ModelName=\"Rq230\"", "true", false, 0},
        {"no installed product", "SerialNumber=\"TVK1\"", "", "true", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mac::Journal::clear();
        std::filesystem::remove(root_.host(HSSettings::settingsFilePathForInstalledTool()));
        layOut(c.key, c.installed);
        auto page = addPage<SuccessPageState>(kSuccessPageStateIdentifier, "SuccessPage");
        global->setValueForBinding(std::string(c.internet), "InternetDidezezed");
        page->prepareWithSessionData(session);
        EXPECT_EQ(page->valueForBinding("HotspotToolInstalled"), c.onCancel ? "true" : "false");
        EXPECT_EQ(page->valueForBinding("CancelButtonEnabled"), "false");
        EXPECT_EQ(page->valueForBinding("CancelButtonText"), "Close");
        EXPECT_EQ(page->shouldAdvanceImmediately(), c.skipped);
        if (c.skipped) {
            // Passed over: the wizard ends and the quit asks the page again.
            EXPECT_EQ(launches(), 1u);
            EXPECT_TRUE(page->applicationShouldTerminate());
            EXPECT_EQ(launches(), 1u);
            continue;
        }
        EXPECT_EQ(launches(), 0u);
        EXPECT_EQ(page->valueForBinding("CancelButtonEnabled"), "true");
        advancedTo.clear();
        EXPECT_TRUE(page->handleControlHit(controlElement("CancelButton", "Cancel")));
        EXPECT_EQ(advancedTo, std::vector<std::string>{""});
        EXPECT_TRUE(page->applicationShouldTerminate());
        EXPECT_EQ(launches(), c.onCancel);
    }
}

// The tool runs as the user: one that its group could have rewritten is not started, however the page ends (it
// is shown, as after any failed start, and Close starts nothing either), and the log says why.
TEST_F(EndPagesTest, aToolOthersCouldHaveChangedIsNotStarted) {
    testsupport::AppLog log;
    layOut("SerialNumber=\"TVK1\"", "SerialNumber=\"TVK1\"");
    std::filesystem::permissions(root_.host(GetInstalledToolExecutablePath()), std::filesystem::perms(0775));
    mac::Journal::clear();
    auto page = addPage<SuccessPageState>(kSuccessPageStateIdentifier, "SuccessPage");
    global->setValueForBinding(std::string("true"), "InternetDidezezed");
    page->prepareWithSessionData(session);
    EXPECT_FALSE(page->shouldAdvanceImmediately());
    EXPECT_TRUE(page->handleControlHit(controlElement("CancelButton", "Cancel")));
    EXPECT_TRUE(page->applicationShouldTerminate());
    EXPECT_EQ(launches(), 0u);
    EXPECT_TRUE(log.contains("[Error] The management tool is not started: \"" + GetInstalledToolExecutablePath() +
                             "\" is writable by its group"))
        << log.text();
    EXPECT_TRUE(log.contains("launchApplication reported failure launching Lantrove")) << log.text();
}

TEST_F(EndPagesTest, firstLaunchLeavesTheFlagsForTheTool) {
    struct Case {
        const char* model;
        bool createUsb;
    };
    // The set-up runs from a folder, not a USB drive: a mainstream model gets the USB offer.
    const Case cases[] = {{"Vd51", true}, {"Rq230", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        HSStoredPreferences::resetSharedPreferences();
        std::filesystem::remove(root_.host(HSStoredPreferences::preferencesFilePath()));
        HSStoredPreferences::resetSharedPreferences();
        layOut(std::string("SerialNumber=\"TVK1\" ModelName=\"") + c.model + "\"", "SerialNumber=\"TVK1\"");
        auto page = addPage<SuccessPageState>(kSuccessPageStateIdentifier, "SuccessPage");
        EXPECT_TRUE(page->launchTool(true));
        HSStoredPreferences::resetSharedPreferences();
        auto preferences = HSStoredPreferences::storedPreferences();
        EXPECT_TRUE(preferences->valueForPreference("ShowWelcomePopupOnToolLaunch").asBool());
        EXPECT_EQ(preferences->valueForPreference("ShowCreateUsbOnToolLaunch").asBool(), c.createUsb);
    }
}

} // namespace
