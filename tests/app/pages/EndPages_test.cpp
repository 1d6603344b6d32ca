// The success and failure pages: when the management tool is handed over to (and that it is started
// once, however the page ends), the flags left for it, the failure page's buttons.

#include "app/SetupPageTestSupport.h"

#include "app/pages/FailurePageState.h"
#include "app/pages/SuccessPageState.h"
#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "platform/setup/HSSettings.h"
#include "platform/setup/InstallLocations.h"
#include "services/AlertPanels.h"
#include "services/HSStoredPreferences.h"
#include "setup/worker/VazavevAduroroThreadObject.h"
#include "support/AppLog.h"
#include "zinq/element/ZinqElement.h"
#include "zinq/parser/ZinqInitialize.h"
#include "zinq/parser/ZinqParser.h"

namespace {

using apptest::controlElement;
using apptest::SetupPageTest;

class EndPagesTest : public SetupPageTest {
protected:
    EndPagesTest() {
        ZinqInitialize();
        HSSettings::resetSharedSettings();
    }
    ~EndPagesTest() override { HSSettings::resetSharedSettings(); }

    static std::string settingsXml(const std::string& attributes) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings " + attributes + "></Settings>\n";
    }
    // The set-up key's and the installed product's settings (no attributes: no file), and the installed tool.
    void layOut(const std::string& keyAttributes, const std::string& installedAttributes) {
        if (!keyAttributes.empty())
            root_.writeFile(HSSettings::settingsFilePathForSiblingSettings(), settingsXml(keyAttributes));
        if (!installedAttributes.empty())
            root_.writeFile(HSSettings::settingsFilePathForInstalledTool(), settingsXml(installedAttributes));
        root_.writeFile(GetInstalledToolExecutablePath(), "#!/bin/sh\n");
        // The user's alone, whatever the umask: the page starts no tool that others could have changed.
        for (const std::string& item :
             {GetApplicationBundlePath(), GetApplicationBundlePath() + "/Contents",
              GetApplicationBundlePath() + "/Contents/MacOS", GetInstalledToolExecutablePath()})
            std::filesystem::permissions(root_.host(item), std::filesystem::perms(0755));
        HSSettings::resetSharedSettings();
    }
    static std::size_t launches() { return mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind).size(); }
};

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
        auto page = addPage<SuccessPageState>(kSuccessPageIdentifier, "SuccessPage");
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
    auto page = addPage<SuccessPageState>(kSuccessPageIdentifier, "SuccessPage");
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
        auto page = addPage<SuccessPageState>(kSuccessPageIdentifier, "SuccessPage");
        EXPECT_TRUE(page->launchTool(true));
        HSStoredPreferences::resetSharedPreferences();
        auto preferences = HSStoredPreferences::storedPreferences();
        EXPECT_TRUE(preferences->valueForPreference("ShowWelcomePopupOnToolLaunch").asBool());
        EXPECT_EQ(preferences->valueForPreference("ShowCreateUsbOnToolLaunch").asBool(), c.createUsb);
    }
}

// The failure page says what the run left of the router as far as it is known: the worker's record in the
// failure's error, else (a page gave up on a question while the worker waits, and Close quits it) whether the
// run has changed the router yet; nothing when nothing is known.
TEST_F(EndPagesTest, theFailurePageSaysWhatIsKnownOfTheRouter) {
    struct Case {
        const char* name;
        const char* recorded; // the error's record; null: a page's own error, without one
        bool running;         // the worker still runs (waiting on a question)
        bool changed;         // ... having changed the router
        const char* router;   // the page's binding
    };
    const Case cases[] = {
        {"put back", "restored", false, false, "restored"},
        {"nothing changed", "unchanged", false, false, "unchanged"},
        {"not put back", "not restored", false, false, "not restored"},
        {"nothing known", nullptr, false, false, ""},
        {"given up before a change", nullptr, true, false, "unchanged"},
        {"given up after a change", nullptr, true, true, "not restored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VazavevAduroroThreadObject::invalidateGlobalObject();
        release->store(false);
        ended = false;
        if (c.running) {
            auto park = parkUntil(release);
            auto w = startWorker([park, changed = c.changed](VazavevAduroroThreadObject& worker) {
                if (changed)
                    worker.setRestoreIfCancelled(true);
                return park(worker);
            });
            ASSERT_TRUE(pumpUntil([&w, &c] { return w->threadRunning() && w->doRestoreIfCancelled() == c.changed; }));
        }
        mac::Value info(mac::Dictionary{});
        if (c.recorded)
            info.set(VazavevAduroroError::kRouterKey, std::string(c.recorded));
        auto page = addPage<FailurePageState>(kFailurePageIdentifier, "FailurePage");
        page->setVazavevAduroroError(VazavevAduroroError::errorWithCode(kVAErrorClientConnection, info));
        enter(page);
        EXPECT_EQ(page->valueForBinding("RouterAfterRun"), c.router);
        EXPECT_EQ(page->valueForBinding("FailureReason"), "The computer could not reach the router.");
        page->exit();
        endWorker();
        // What the run posted at its end belongs to no later case.
        NotificationReceiver::globalReceiver().reset();
    }
}

TEST_F(EndPagesTest, theFailurePageQuitsWithoutAskingAndSaysWhereAReportGoesInASheet) {
    auto page = addPage<FailurePageState>(kFailurePageIdentifier, "FailurePage");
    enter(page);
    EXPECT_EQ(page->valueForBinding("BackNextButtonsVisible"), "false");
    EXPECT_EQ(page->valueForBinding("CancelButtonEnabled"), "true");
    EXPECT_EQ(page->valueForBinding("CancelButtonText"), "Close");

    // A sheet over the wizard, not an alert of the system's apart from it.
    EXPECT_TRUE(page->handleControlHit(controlElement("ReportDetails")));
    EXPECT_EQ(host->sheets, std::vector<std::string>{"ReportProblem.zinq"});
    EXPECT_TRUE(mac::Journal::entries(kAlertPanelJournalKind).empty());
    EXPECT_TRUE(advancedTo.empty());

    // Closing buttons of a sheet the page does not have are taken and do nothing.
    EXPECT_TRUE(page->handleControlHit(controlElement("Ok")));
    EXPECT_TRUE(advancedTo.empty());

    EXPECT_FALSE(page->exitEnabled());
    EXPECT_TRUE(page->applicationShouldTerminate());
    EXPECT_TRUE(page->exitEnabled());
    EXPECT_EQ(host->sheets, std::vector<std::string>{"ReportProblem.zinq"});
    EXPECT_TRUE(page->handleControlHit(controlElement("CancelButton", "Cancel")));
    EXPECT_EQ(advancedTo, std::vector<std::string>{""});
}

} // namespace
