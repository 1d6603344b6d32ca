// The generated settings, wrong network name or password, settings update and installation choice pages:
// the name and password rules as tables, what each page shows from the worker's values, and the answers
// they hand to a waiting worker (none without one).

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"
#include "app/pages/EditGeneratedSettingsPageState.h"
#include "app/pages/UpdateSettingsPageState.h"
#include "app/pages/WrongSSIDOrPasswordPageState.h"

namespace {

using pagetest::QuestionPageTest;

// Both texts sit on the upper bound: a name of 32 characters and a password of 63 are accepted,
// and the table adds one character to each to get the first refused length.
const std::string kName32(32, 'n');
const std::string kPassword63(63, 'p');

// One name and password typed together, and whether Next is enabled once both are in.
struct PairCase {
    std::string ssid, password;
    bool next;
};

// Each refused row has just one bad half, so a failure points to one rule. "sesame7" is refused
// with its 7 characters, '/' and '<' are refused inside a password, and a control character inside
// a name. White space around a text does not count, so "  Home  " passes while a name of blanks is
// treated like an empty one.
const PairCase kPairCases[] = {
    {"Home", "sesame-home", true},         {kName32, kPassword63, true},       {"  Home  ", " sesame-home \n", true},
    {kName32 + "n", "sesame-home", false}, {"Home", "sesame7", false},         {"Home", kPassword63 + "p", false},
    {"Home", "sesame/home", false},        {"Home", "sesame<home", false},     {"", "sesame-home", false},
    {"   ", "sesame-home", false},         {"Home\x01", "sesame-home", false},
};

class WirelessPages : public QuestionPageTest {
protected:
    // Types every pair in both orders, because a change in either edit has to judge both texts.
    // The page is not reset between rows: while a row's password is typed, the edit still holds
    // the name of the row before, and only the check after the second text is meaningful. The edit
    // ids are parameters so that pages with differently named edits run through the same table.
    template <typename Page> void pairRule(Page& page, const std::string& ssidEdit, const std::string& passwordEdit) {
        for (const PairCase& c : kPairCases) {
            SCOPED_TRACE(c.ssid + "|" + c.password);
            type(page, passwordEdit, c.password);
            type(page, ssidEdit, c.ssid);
            EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), c.next ? "true" : "false") << "name typed last";
            type(page, ssidEdit, c.ssid);
            type(page, passwordEdit, c.password);
            EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), c.next ? "true" : "false") << "password typed last";
        }
        // A valid password typed while the name is not valid leaves Next disabled.
        type(page, ssidEdit, kName32 + "n");
        // This password passes in the table, so only the 33-character name can keep Next disabled
        // here.
        type(page, passwordEdit, "sesame-home");
        EXPECT_EQ(pageBinding(page, "NextButtonEnabled"), "false");
    }
};

TEST_F(WirelessPages, GeneratedSettingsPairRule) {
    auto page = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
    page->initializeUI();
    pairRule(*page, "WirelessSSIDEdit", "WirelessPasswordEdit");
}

TEST_F(WirelessPages, WrongNameOrPasswordPairRule) {
    auto page = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
    page->initializeUI();
    pairRule(*page, "WrongWirelessSSIDEdit", "WrongWirelessPasswordEdit");
}

TEST_F(WirelessPages, GeneratedSettingsShowTheWorkersValuesAndHandThemOnTrimmed) {
    struct Case {
        const char* ssid;
        const char* password;
        const char* next;
    };
    // "short" has five characters and is refused, so the second row shows that Next is judged from
    // the worker's values as soon as the page is set up, before anything is typed.
    for (const Case& c : {Case{"Tarvolk Home", "violet-harbour", "true"}, Case{"Tarvolk Home", "short", "false"}}) {
        SCOPED_TRACE(c.password);
        // The case is captured by value, so the closure does not depend on the loop's variable.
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
        // The typed texts replace the worker's in the answer. Only the ends are trimmed: "  Attic
        // Net " becomes "Attic Net" with its inner space kept.
        type(*page, "WirelessSSIDEdit", "  Attic Net ");
        type(*page, "WirelessPasswordEdit", " lantern-glow\n");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "true");
        // The answered texts below mean nothing unless the worker took the answer, so the test
        // stops here otherwise.
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessSSID), "Attic Net");
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword), "lantern-glow");
        // The global binding outlives the page; left at "true", it would let the next row's check
        // pass without the page setting it.
        global->setValueForBinding(std::string("false"), "Working");
    }
}

TEST_F(WirelessPages, WrongNameOrPasswordShowsWhatFailed) {
    struct Case {
        const char* label;
        std::string ssid, password;
        bool invalidSSID;
        // What the password edit shows, which differs from the worker's password when there is no
        // name.
        std::string shownPassword;
        const char* populated;
        const char* state;
    };
    // In the last row the worker does have a password, but without a name the page shows neither
    // and reports nothing populated. The state follows the invalid-name flag alone, so that row
    // still reads "WrongPassword".
    const Case cases[] = {
        {"wrong name", "Attic Net", "lantern-glow", true, "lantern-glow", "true", "WrongSSID"},
        {"wrong password", "Attic Net", "lantern-glow", false, "lantern-glow", "true", "WrongPassword"},
        {"no name", "", "lantern-glow", false, "", "false", "WrongPassword"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The question and the flag set below come from the same field, so the worker never asks
        // about one thing while flagging the other.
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
        // In the row without a name both edits start empty, so the answer there can come only from
        // what is typed here.
        type(*page, "WrongWirelessSSIDEdit", " Attic Net 5G ");
        type(*page, "WrongWirelessPasswordEdit", "lantern-glow-2");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessSSID), "Attic Net 5G");
        EXPECT_EQ(answeredText(WorkerKey::kWorkingWirelessPassword), "lantern-glow-2");
    }
}

TEST_F(WirelessPages, UpdateSettingsShowsTheAdministratorPasswordChange) {
    struct Case {
        const char* label;
        std::string current, wireless;
        bool radio, broadcast;
        std::string oldShown, newShown;
    };
    // The new administrator password shown is the wireless password. When the current one already
    // equals it there is nothing to change, and both texts are empty. Radio and broadcast are
    // opposite in each row, so mixing up the two bindings would fail.
    const Case cases[] = {
        {"changes", "admin", "lantern-glow", true, false, "admin", "lantern-glow"},
        {"the same", "lantern-glow", "lantern-glow", false, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The press in the row before left this at "true", which would make the check after this
        // row's press pass by itself.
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
        // Next was enabled before the press, so this shows that the press itself turned it off.
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
        EXPECT_TRUE(workerTookAnswer());
    }
}

// Without a running worker nobody waits for the answer: Next goes on to the wizard and nothing shows
// "working".
TEST_F(WirelessPages, NextWithoutAWorkerIsLeftToTheWizardOnEveryPage) {
    auto generated = makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage");
    auto wrong = makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage");
    auto update = makePage<UpdateSettingsPageState>("UpdateSettingsPage");
    auto install = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    // Held by their common base so that one loop can press Next on pages of different types.
    const std::vector<std::pair<const char*, std::shared_ptr<SetupWizardState>>> pages = {
        {"generated", generated}, {"wrong", wrong}, {"update", update}, {"install", install}};
    for (const auto& [label, page] : pages) {
        SCOPED_TRACE(label);
        page->initializeUI();
        EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "false");
        // No worker has supplied values, so the name and password are empty and the pair rule
        // disables Next on the first two pages. The other two must merely not have it at "false".
        // The hit goes straight to the handler, so a disabled Next is tried as well.
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled") == "false", page == generated || page == wrong);
    }
}

TEST_F(WirelessPages, InstalledToolModelNames) {
    auto page = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    struct Case {
        std::optional<std::string> model;
        std::optional<std::string> shown;
    };
    // No model gives no name at all rather than an empty one. Two models have names of their own,
    // and others get "Tarvolk " in front of the text as given. The match is case-sensitive: "vd52"
    // becomes "Tarvolk vd52", not "Vd52 Router".
    const Case cases[] = {{std::nullopt, std::nullopt},
                          {"Vd52", "Vd52 Router"},
                          {"Vd51", "Home Router"},
                          {"Rq230", "Tarvolk Rq230"},
                          {"vd52", "Tarvolk vd52"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model.value_or("(none)"));
        EXPECT_EQ(page->getFriendlyModelName(c.model), c.shown);
    }
}

TEST_F(WirelessPages, InstallationChoiceAnswersAndIsShownTwiceAtMost) {
    struct Case {
        bool change;
    };
    // One page serves both rounds, unlike in the tests above that make one per row, because the
    // view count is kept in the page.
    auto page = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.change);
        EXPECT_TRUE(page->shouldEnterState());
        askQuestion(kHSCOverwriteInstall);
        page->initializeUI();
        page->run();
        EXPECT_EQ(pageBinding(*page, "CloseFlowButtonEnabled"), "true");
        // No hit is sent for the choice itself, only its property is set; the flag handed over at
        // Next has to match it in both directions.
        page->findStateElementWithId("ChangeInstalledToolAssociation")
            ->setProperty(std::string(c.change ? "true" : "false"), "Selected");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredFlag(WorkerKey::kOverwriteInstall), c.change);
    }
    EXPECT_EQ(page->countPageViews, 2u);
    // Two views use up the limit, so a third entry is refused, while the check at the start of the
    // second round still allowed it after one.
    EXPECT_FALSE(page->shouldEnterState());
}

TEST_F(WirelessPages, EveryPageOpensCustomerSupport) {
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<EditGeneratedSettingsPageState>("EditGeneratedSettingsPage"),
        makePage<WrongSSIDOrPasswordPageState>("WrongSSIDOrPasswordPage"),
        makePage<UpdateSettingsPageState>("UpdateSettingsPage"),
        makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        // The host is shared by all four pages; without clearing, the second page would find two
        // sheets and the exact comparison below would fail.
        host->sheets.clear();
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

} // namespace
