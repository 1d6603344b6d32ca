// The set-up wizard's delegate: the bindings it writes, its answers to unhandled control hits (the FAQ
// page, the support site, the privacy policy), copying resources, the first page and the pages.

#include "appshell/AppTestSupport.h"

#include "app/delegate/SetupStateDirectory.h"
#include "app/delegate/SetupWizardControllerDelegate.h"
#include "mac/Bundle.h"
#include "mac/FileManager.h"
#include "mac/Journal.h"
#include "mac/PlatformRoot.h"
#include "mac/UrlParts.h"
#include "support/HelperFixture.h"

#include <climits>

namespace {

// Puts the set-up delegate into a prepared world and checks what it answers and what it leaves in
// its bindings, the journal, the file system and the log. The screen tests pass their screens to
// the base fixture, so the host description is complete before a delegate exists. URL openings are
// read back from the journal, and a test that counts them clears it first. Tests that need folders
// made run on the shared helper's fixture, the rest on the plain application fixture. In both, the
// delegate gets the resource loader before the calls under test.
mac::Value screensWorld(std::vector<std::pair<int, int>> heightAndVisible) {
    return apptest::worldWith([&](mac::Value& host) {
        mac::Value screens = mac::Value::array({});
        for (const auto& [height, visible] : heightAndVisible)
            screens.append(mac::Value::dictionary(
                {{"Width", 1280},
                 {"Height", height},
                 {"VisibleFrame", mac::Value::dictionary({{"Width", 1280}, {"Height", visible}})}}));
        host.set("Screens", screens);
    });
}

// Gives the URLs in the journal's order since it was last cleared. The tests compare the whole
// vector, so a second, unwanted opening fails them as surely as a missing one.
std::vector<std::string> openedURLs() {
    std::vector<std::string> urls;
    for (const auto& entry : mac::Journal::entries("WorkspaceOpenURL"))
        urls.push_back(entry["URL"].asString());
    return urls;
}

struct ScreenCase {
    const char* name;
    std::vector<std::pair<int, int>> screens;
    // The full height of the deciding screen, not its visible part. A screen 900 high with 800
    // visible gives a work area of 900, and the chrome below is the difference, 900 - 800 = 100.
    std::string workArea;
    std::string chrome;
};

// GetParam is read while the base is being constructed, so each case's screens are part of the
// world before the test body creates its delegate.
class DelegateScreensTest : public apptest::AppTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    DelegateScreensTest() : AppTest(screensWorld(GetParam().screens)) {}
};

TEST_P(DelegateScreensTest, theScreenWithTheLeastRoomDecides) {
    SetupWizardControllerDelegate delegate;
    delegate.setResourceLoader(HSResourceLoader::resourceLoader());
    delegate.resetBindings();
    EXPECT_EQ(delegate.bindings()->valueForBinding("WorkAreaHeight"), GetParam().workArea);
    EXPECT_EQ(delegate.bindings()->valueForBinding("WindowChromeHeight"), GetParam().chrome);
    EXPECT_EQ(delegate.bindings()->valueForBinding("IsPopupShowing"), "false");
    // rfind from position 0 can match only at the very start, so this checks a prefix and leaves
    // the rest of the title open. A missing binding becomes an empty string, which gives npos and
    // fails.
    EXPECT_EQ(delegate.bindings()->valueForBinding("FullTitle").value_or("").rfind("Tarvolk Rurarud", 0), 0u);
    // The set-up values come after.
    EXPECT_EQ(delegate.bindings()->valueForBinding("NextButtonEnabled"), "false");
}

// The same two screens in both orders show that the visible height decides, not the position: 800
// beats 1000 either way. On a tie of 800 the first screen stays; the second would give 1000 and
// 200. With no screen the work area is INT_MAX and the chrome 0. The lambda turns each name into
// part of the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Screens, DelegateScreensTest,
                         ::testing::Values(ScreenCase{"small_first", {{900, 800}, {1080, 1000}}, "900", "100"},
                                           ScreenCase{"small_second", {{1080, 1000}, {900, 800}}, "900", "100"},
                                           ScreenCase{"equal_first_wins", {{900, 800}, {1000, 800}}, "900", "100"},
                                           ScreenCase{"none", {}, std::to_string(INT_MAX), "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening the FAQ page and copying resources make folders through the privileged helper.
class DelegateFaqTest : public simhelper::SharedHelperFixture {
protected:
    DelegateFaqTest() : SharedHelperFixture(apptest::worldWith()) {}
    void SetUp() override {
        SharedHelperFixture::SetUp();
        connectedController();
        // Preferences and loader are shared by the whole process. Without these resets, and the
        // matching ones in TearDown, objects made in an earlier test's world would answer in this
        // one.
        HSStoredPreferences::resetSharedPreferences();
        HSResourceLoader::resetSharedLoader();
        // Made before the delegate, so that lines logged from its construction on are caught too.
        log_ = std::make_unique<testsupport::AppLog>();
        delegate = std::make_unique<SetupWizardControllerDelegate>();
        delegate->setResourceLoader(HSResourceLoader::resourceLoader());
    }
    void TearDown() override {
        // The delegate goes first because it was given the shared loader that the next line
        // resets.
        delegate.reset();
        HSResourceLoader::resetSharedLoader();
        HSStoredPreferences::resetSharedPreferences();
        SharedHelperFixture::TearDown();
    }
    // The helper serves the whole suite, so it is ended once after the last test and not in
    // TearDown.
    static void TearDownTestSuite() { simhelper::SharedHelper::end(); }

    std::string faqPage() const {
        return std::string(HSWizardControllerDelegateBase::kFaqFolder) + "/TarvolkDidezezFAQ.html";
    }

    std::unique_ptr<testsupport::AppLog> log_;
    std::unique_ptr<SetupWizardControllerDelegate> delegate;
};

class DelegateTest : public apptest::AppTest {
protected:
    // The AppTest base is complete before the delegate member is built, so the delegate starts
    // inside the test's world.
    DelegateTest() { delegate.setResourceLoader(HSResourceLoader::resourceLoader()); }

    SetupWizardControllerDelegate delegate;
};

TEST_F(DelegateFaqTest, faqRequestsOpenTheCopiedPageAtTheirAnchor) {
    struct Case {
        const char* elementId;
        std::string fragment;
    };
    // The id only has to begin with LaunchHotspotFAQ, and just the text after the question mark
    // becomes the anchor: LaunchHotspotFAQMore opens the page without one. In the last row the
    // first # of the expected fragment is the separator, while the typed one turns into %23.
    const Case cases[] = {
        {"LaunchHotspotFAQ?NoWireless", "#NoWireless"},
        {"LaunchHotspotFAQ", ""},
        {"LaunchHotspotFAQMore", ""},
        // An anchor that could end the URL or start another part of it is escaped.
        {"LaunchHotspotFAQ?No Wireless#x<y>\"", "#No%20Wireless%23x%3Cy%3E%22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elementId);
        mac::Journal::clear();
        EXPECT_TRUE(delegate->handleControlHitWithId(c.elementId, "Button"));
        EXPECT_EQ(openedURLs(), std::vector<std::string>{mac::fileURLForPath(faqPage()) + c.fragment});
        EXPECT_TRUE(mac::FileManager::fileExistsAtPath(faqPage()));
        // The style sheet has to land in a scripts folder beside the page, not next to it.
        EXPECT_TRUE(mac::FileManager::fileExistsAtPath(std::string(HSWizardControllerDelegateBase::kFaqFolder) +
                                                       "/scripts/style.css"));
    }
    // The pictures are optional: each missing one is logged, the page opens all the same.
    EXPECT_NE(log_->text().find("Could not find resource faq.header.jpg"), std::string::npos);
}

// The stray file stands for anything left by the first request. That it is gone shows that the
// folder is made afresh, which matters because copyResource counts an existing target as a
// failure.
TEST_F(DelegateFaqTest, aSecondFaqRequestStartsFromAFreshFolder) {
    ASSERT_TRUE(delegate->launchHotspotFAQwithAnchor(std::nullopt));
    const std::string stray = std::string(HSWizardControllerDelegateBase::kFaqFolder) + "/stray.txt";
    root_.writeFile(stray, "left over");
    ASSERT_TRUE(delegate->launchHotspotFAQwithAnchor(std::nullopt));
    EXPECT_FALSE(mac::FileManager::fileExistsAtPath(stray));
}

TEST_F(DelegateFaqTest, aMissingFaqPageOpensNothing) {
    // resourcePath is a path within the test's world; map turns it into the real path that
    // std::filesystem needs.
    std::filesystem::remove(mac::PlatformRoot::map(mac::Bundle::main()->resourcePath() + "/TarvolkDidezezFAQ.html"));
    mac::Journal::clear();
    // Unlike a missing picture, a missing page fails the request, and it does so before anything
    // is opened.
    EXPECT_FALSE(delegate->launchHotspotFAQwithAnchor(std::string("NoWireless")));
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(DelegateTest, otherControlHits) {
    mac::Journal::clear();
    EXPECT_TRUE(delegate.handleControlHitWithId("PrivacyPolicy", "HyperLink"));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{HSWizardControllerDelegateBase::kPrivacyPolicyURL});
    EXPECT_TRUE(delegate.handleControlHitWithId("VisitSupportSite", "Button"));
    // The set-up application has no hyperlink dialogs.
    EXPECT_FALSE(delegate.handleControlHitWithId("SomeLink", "HyperLink"));
    // False tells the caller that the hit was not handled here.
    EXPECT_FALSE(delegate.handleControlHitWithId("Other", "Button"));
}

TEST_F(DelegateFaqTest, copyingAResource) {
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Temp/Copies";
    // A missing source is logged yet still reported as success, the same leniency that lets the
    // FAQ open without its pictures. True therefore does not prove that a file was copied, which
    // is why the next copy is checked on disk as well.
    EXPECT_TRUE(delegate->copyResource("missing", "txt", folder));
    EXPECT_NE(log_->text().find("Could not find resource missing.txt"), std::string::npos);
    EXPECT_TRUE(delegate->copyResource("style", "css", folder));
    EXPECT_TRUE(mac::FileManager::fileExistsAtPath(folder + "/style.css"));
    // An existing target counts as a failure.
    EXPECT_FALSE(delegate->copyResource("style", "css", folder));
    EXPECT_NE(log_->text().find("Could not create temp file \"" + folder + "/style.css\"."), std::string::npos);
}

TEST_F(DelegateTest, answersOfTheSetUpApplication) {
    EXPECT_EQ(delegate.initialStateIdentifier(), "HotspotPreemptiveUpdatePageStateIdentifier");
    EXPECT_EQ(delegate.reversibleObjectEntityName(), "Reversible");
    EXPECT_EQ(delegate.persistentObjectEntityName(), "Persistent");
    ASSERT_TRUE(delegate.reversibleObjectModel());
    // The model has to hold an entity under the very name that persistentObjectEntityName gives.
    EXPECT_TRUE(delegate.persistentObjectModel()->entity("Persistent"));
    EXPECT_EQ(delegate.bindingPrefixForNextButton(), "NextButton");
    EXPECT_FALSE(delegate.shouldInstallButtonBindings());
    EXPECT_TRUE(delegate.zinqAdditionalContentURLs()->empty());
}

TEST_F(DelegateTest, theDirectoryMakesTheThirtyOnePages) {
    const auto states = delegate.registeredStates();
    EXPECT_EQ(states.size(), 31u);
    ASSERT_TRUE(states.count("WANCableInstructionsStateIdentifier"));
    EXPECT_EQ(states.at("WANCableInstructionsStateIdentifier")->zinqViewID(), "WANCableInstructionsPage");
    ASSERT_TRUE(states.count("PPPOECrendentialsPageStateIdentifier"));
    // Identifier and pane are spelt differently for this page, so neither can be derived from the
    // other.
    EXPECT_EQ(states.at("PPPOECrendentialsPageStateIdentifier")->zinqViewID(), "PPPOECredentialsPage");
    EXPECT_EQ(states.at("DidezezingPageStateIdentifier")->zinqViewID(), "DidezezingPage");
    for (const auto& row : SetupPageTable()) {
        SCOPED_TRACE(row.className);
        // The rule is the class name plus Identifier: DidezezingPageState gives
        // DidezezingPageStateIdentifier. Just two identifiers may depart from it, one lacking Page
        // and one with an extra n, so code has to take identifiers from the table and not build
        // them from class names. A further row that breaks the rule fails here.
        const std::string expected = std::string(row.className) + "Identifier";
        if (expected != row.identifier)
            EXPECT_TRUE(std::string(row.identifier) == "WANCableInstructionsStateIdentifier" ||
                        std::string(row.identifier) == "PPPOECrendentialsPageStateIdentifier");
    }
}

} // namespace
