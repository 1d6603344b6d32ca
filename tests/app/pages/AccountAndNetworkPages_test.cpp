// The administrator password, PPPoE credentials and network choice pages: their rules as tables, and the
// answers they hand to a waiting worker.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"
#include "app/pages/PPPOECredentialsPageState.h"
#include "app/pages/WrongAdminPasswordPageState.h"

#include "RouterSim.h"
#include "Scenario.h"
#include "engine/VazavevAduroroShared.h"
#include "hnap/object/ZekCallLock.h"
#include "mac/SecretDigest.h"
#include "setup/worker/AdminPassword.h"

namespace {

using pagetest::QuestionPageTest;

// Drives the three question pages and checks when Next is allowed and what reaches the worker. A
// test usually parks a worker with askQuestion, makes the page, calls initializeUI, types through
// the fixture and sends a control hit; workerTookAnswer then tells whether the worker went on, and
// answeredText and answeredFlag read what it was given. Without a waiting worker a page leaves
// Next to the wizard. One test goes the whole way, running the worker's real password step against
// a simulated router. The seven circles here are what network rows show in place of a name's
// beginning.
const std::string kCircles = "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";

// Starts from an explicit array, so an empty set of names still gives a list. All entries carry
// the same BSSID, so only the SSID tells them apart.
mac::Value networksNamed(std::initializer_list<const char*> names) {
    mac::Value list(mac::Array{});
    for (const char* name : names)
        list.append(mac::Value::dictionary({{"SSID", std::string(name)}, {"BSSID", "00:11:22:33:44:55"}}));
    return list;
}

// ---- administrator password

TEST_F(QuestionPageTest, AdminPasswordRuleDecidesNext) {
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    struct Case {
        std::string text;
        bool next;
    };
    // The text is trimmed first and judged afterwards: 1 to 63 characters are accepted, without <
    // or /. That is why 63 letters between two blanks pass although 65 characters were typed,
    // while three blanks count as empty.
    const Case cases[] = {{"", false},
                          {"castle", true},
                          {"  castle \n", true},
                          {std::string(63, 'a'), true},
                          {std::string(64, 'a'), false},
                          {" " + std::string(63, 'a') + " ", true},
                          {"cas<tle", false},
                          {"cas/tle", false},
                          {"   ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        type(*page, "WrongAdminPasswordEdit", c.text);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), c.next ? "true" : "false");
    }
    // The page shows again with what the edit holds.
    page->findStateElementWithId("WrongAdminPasswordEdit")->setProperty(std::string(" castle "), "Text");
    // Sets the buttons from the edit's present text, not from the last typing event, so the blanks
    // around castle do no harm.
    page->initializeUI();
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    EXPECT_EQ(pageBinding(*page, "BackButtonEnabled"), "true");
    EXPECT_EQ(pageBinding(*page, "AllowUserToClose"), "true");
}

TEST_F(QuestionPageTest, AdminPasswordGoesToTheWorkerTrimmed) {
    // The worker has to be waiting before the page gets its Next hit; without one the hit is not
    // taken.
    askQuestion(kHSCWrongAdminPassword);
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", "  open sesame\t");
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    EXPECT_EQ(globalBinding("Working"), "true");
    EXPECT_TRUE(workerTookAnswer());
    // Only the ends are trimmed; the blank inside the password is part of it and has to survive.
    EXPECT_EQ(answeredText(WorkerKey::kWorkingAdminPassword), "open sesame");
}

// The whole way of a typed administrator password: the page trims it once, the worker's password step
// tries it, and the router at 192.168.0.1 (the simulator, on loopback) is asked with exactly that text.
TEST_F(QuestionPageTest, TheTypedAdminPasswordReachesTheRouterOnceTrimmed) {
    // Has to come before the worker's router calls, and is paired with Terminate at the end.
    ASSERT_TRUE(Zek::Initialize());
    const std::string password = "open sesame ~7";
    simrouter::RouterOptions options;
    options.address = "192.168.0.1";
    options.state = simrouter::loadScenario("factory-fresh.plist");
    // Changes just the password and keeps the rest of the scenario's state.
    simrouter::deepMerge(options.state, mac::Value::dictionary({{"AdminPassword", password}}));
    options.worldState = true;
    simrouter::RouterSim router(std::move(options));
    router.start();
    // Starts at -1, so the 0 expected below can only come from the password step. The run itself
    // ends with an error code, which is why the step's own result is kept apart, in storage the
    // worker shares.
    auto code = std::make_shared<std::atomic<VazavevAduroroErrorCode>>(-1);
    startWorker([code](VazavevAduroroThreadObject& w) {
        // The address is stored in network order and read as a little-endian number: from the
        // lowest byte up, C0 A8 00 01 is 192, 168, 0, 1. Written the usual way round it would be a
        // different address.
        SetHotspotIPAddress(w.shared(), 0x0100A8C0u); // 192.168.0.1
        code->store(determineCurrentHotspotAdminPasswordAllowUserRetry(w));
        return VazavevAduroroErrorCode(kVAErrorCouldNotConnect); // the run ends here
    });
    // The known passwords are refused: the worker asks the page.
    ASSERT_TRUE(waitFor([this] { return runningWorker->boolThreadValueForKey(WorkerKey::kWaitForUserInput); }));
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", " \t" + password + " \r\n");
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    // The run must be over before its code and the router's calls are read, or the last try might
    // still be on its way.
    EXPECT_TRUE(waitFor([this] { return ended.load(); }));
    EXPECT_EQ(code->load(), 0);
    const std::vector<mac::Value> tries = router.calls("IsDeviceReady");
    ASSERT_FALSE(tries.empty());
    // The last try is the typed password, after the known ones that were refused. The recorded
    // call holds a digest, so the expected text is digested the same way; one blank too many would
    // give another digest.
    EXPECT_EQ(tries.back()["Password"].asString(), mac::secretDigest(password));
    // The router stops before the library is shut down, the reverse of the order in which they
    // were started.
    router.stop();
    Zek::Terminate();
}

TEST_F(QuestionPageTest, AdminPasswordNextWithoutAWorkerIsLeftToTheWizard) {
    auto page = makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage");
    page->initializeUI();
    type(*page, "WrongAdminPasswordEdit", "castle");
    // False leaves the hit to the wizard, and Working stays false because nobody is there to work
    // on an answer.
    EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
    EXPECT_EQ(globalBinding("Working"), "false");
}

// ---- PPPoE credentials

TEST_F(QuestionPageTest, PPPoENextNeedsBothEditsOrTheSkipBox) {
    auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
    page->initializeUI();
    auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
    auto panel = page->findStateElementWithId("PPPOECredentialsRowGridPanel");
    ASSERT_TRUE(box && panel);
    struct Case {
        const char* user;
        const char* password;
        bool skip;
        bool next;
    };
    // Next is allowed when both edits hold text or the box is checked. A user name alone is not
    // enough, yet with the box checked it does no harm.
    const Case cases[] = {{"", "", false, false},          {"anna", "", false, false}, {"", "secret", false, false},
                          {"anna", "secret", false, true}, {"", "", true, true},       {"anna", "", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << "|" << c.password << "|" << c.skip);
        type(*page, "PPPOEUsername", c.user);
        type(*page, "PPPOEPassword", c.password);
        // Acts like a click: the property is changed only where it differs, and the page is then
        // told. Setting the property alone would not run the page's handling.
        if (box->boolValueForProperty("Checked") != c.skip) {
            box->setProperty(std::string(c.skip ? "true" : "false"), "Checked");
            EXPECT_TRUE(page->handleControlHit(box));
        }
        // Works out the page's state again from the edits and the box, so passes where the box did
        // not change are judged on the new texts too.
        page->UpdatePPPOECredentialsPage();
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), c.next ? "true" : "false");
        // Checking the box takes the edits out of use.
        EXPECT_EQ(panel->boolValueForProperty("Disabled"), c.skip);
    }
}

TEST_F(QuestionPageTest, PPPoEShowsWhetherTheProviderRefusedAndWhetherTheUserSkippedBefore) {
    struct Case {
        bool firstTime, skippedBefore;
        const char* problem;
    };
    // The problem text follows FirstTime alone: a request that is not the first means that the
    // earlier credentials did not help.
    for (const Case& c : {Case{true, false, "false"}, Case{false, true, "true"}}) {
        SCOPED_TRACE(testing::Message() << c.firstTime << c.skippedBefore);
        askQuestion(kHSCNeedPPPoECreds, [c](VazavevAduroroThreadObject& w) {
            w.setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime);
            w.setBoolThreadValue(c.skippedBefore, WorkerKey::kSkipCredentials);
        });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
        auto panel = page->findStateElementWithId("PPPOECredentialsRowGridPanel");
        // Box and panel start out checked and disabled, so that the test can see whether
        // initializeUI touches them.
        box->setProperty(std::string("true"), "Checked");
        panel->setProperty(std::string("true"), "Disabled");
        page->initializeUI();
        EXPECT_EQ(pageBinding(*page, "ProblemStillNotFixed"), c.problem);
        // A skip recorded by the worker clears the box and gives the edits back, so the user can
        // try this time. Without such a record both stay as they were.
        EXPECT_EQ(box->boolValueForProperty("Checked"), !c.skippedBefore);
        EXPECT_EQ(panel->boolValueForProperty("Disabled"), !c.skippedBefore);
        // Ends the waiting worker without an answer, so that the next pass can start its own.
        runningWorker->signalCANCEL();
        EXPECT_FALSE(workerTookAnswer());
    }
}

TEST_F(QuestionPageTest, PPPoEAnswersGoToTheWorkerAsTyped) {
    struct Case {
        const char* label;
        bool skipBox;
        bool skipLink;
        std::string user, password;
        bool skipped;
        const char* working;
    };
    // Credentials are handed on untrimmed, unlike the administrator password: the blanks around
    // anna@isp arrive too. The two ways of skipping differ. The box sets the skip flag and leaves
    // Working false, while the link hands over empty credentials without the flag and sets
    // Working.
    const Case cases[] = {
        {"typed", false, false, " anna@isp ", "se cret", false, "true"},
        {"skip box", true, false, "", "", true, "false"},
        {"skip link", false, true, "", "", false, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The global bindings outlast a page, so a true left by the previous case would hide a
        // missing change.
        global->setValueForBinding(std::string("false"), "Working");
        askQuestion(kHSCNeedPPPoECreds, [](VazavevAduroroThreadObject& w) { w.setBoolThreadValue(true, "FirstTime"); });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        page->initializeUI();
        type(*page, "PPPOEUsername", c.user);
        type(*page, "PPPOEPassword", c.password);
        auto box = page->findStateElementWithId("SkipPPPOECredentialsCheckbox");
        if (c.skipBox) {
            box->setProperty(std::string("true"), "Checked");
            page->handleControlHit(box);
        }
        if (c.skipLink)
            EXPECT_TRUE(page->handleControlHit(page->findStateElementWithId("SkipPPPOECreds")));
        else
            EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), c.working);
        // Next is disabled once the answer is given, so that it cannot be sent a second time.
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredText(WorkerKey::kPPPoEUsername), c.user);
        EXPECT_EQ(answeredText(WorkerKey::kPPPoEPassword), c.password);
        EXPECT_EQ(answeredFlag(WorkerKey::kSkipCredentials), c.skipped);
        // The box belongs to the wizard's tree and not to this page object, so a check left in it
        // would carry over into the next case.
        box->setProperty(std::string("false"), "Checked");
    }
}

TEST_F(QuestionPageTest, PPPoEBackReturnsToTheDslTypePageOnlyForATelephoneLineRouterAskedAgain) {
    struct Case {
        const char* label;
        bool firstTime;
        const char* working;
        const char* routerType;
        bool toDslType;
    };
    // The first row meets all the conditions: asked again, not working, and a router on the RJ11
    // line. Each later row breaks one of them, and that is enough to lose the way back to the DSL
    // type page.
    const Case cases[] = {
        {"asked again, RJ11", false, "false", "DSLRouterRJ11", true},
        {"first request", true, "false", "DSLRouterRJ11", false},
        {"working", false, "true", "DSLRouterRJ11", false},
        {"Ethernet DSL router", false, "false", "DSLRouterRJ45", false},
        {"plain router", false, "false", "Router", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        askQuestion(kHSCNeedPPPoECreds,
                    [c](VazavevAduroroThreadObject& w) { w.setBoolThreadValue(c.firstTime, WorkerKey::kFirstTime); });
        auto page = makePage<PPPOECredentialsPageState>("PPPOECredentialsPage");
        // The host collects the sheets it was asked to show, so those of the previous case have to
        // go before this one is compared.
        host->sheets.clear();
        page->prepareWithSessionData(session);
        global->setValueForBinding(std::string(c.working), "Working");
        global->setValueForBinding(std::string(c.routerType), "RouterType");
        EXPECT_TRUE(page->handleControlHit(wizard_->backButton()));
        EXPECT_EQ(page->nextStateIdentifier().value_or("(none)"),
                  c.toDslType ? "DSLTypePageStateIdentifier" : "(none)");
        // Otherwise the user confirms going back, as on every set-up page.
        EXPECT_EQ(host->sheets,
                  c.toDslType ? std::vector<std::string>{} : std::vector<std::string>{"SetupBackPrompt.zinq"});
        // The worker is held while the user is asked about going back, so it is resumed here and
        // can then notice the cancel.
        if (!c.toDslType)
            runningWorker->resumeThreadAfterPause();
        runningWorker->signalCANCEL();
        EXPECT_FALSE(workerTookAnswer());
    }
}

// ---- network choice

TEST(MultipleHotspotRowTitle, ShowsTheLastFiveCharactersBehindSevenCircles) {
    struct Case {
        std::string ssid, shown;
    };
    // At most five characters are shown. A shorter name appears whole, which means that the
    // circles do not tell how long a name is; an empty name still gives the seven circles.
    const Case cases[] = {{"TarvolkAB12C", "AB12C"},
                          {"AB12C", "AB12C"},
                          {"AB", "AB"},
                          {"", ""},
                          {"Netz-Gr\u00F6\u00DFe1", "\u00F6\u00DFe1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        // Characters are counted, not bytes. The last five of this name take seven bytes in UTF-8,
        // and cutting at five bytes would split the first umlaut. The expected text is spelt out
        // here, and this row's shown column is not used.
        const std::string expected =
            c.ssid == "Netz-Gr\u00F6\u00DFe1" ? kCircles + "r\u00F6\u00DFe1" : kCircles + c.shown;
        EXPECT_EQ(MultipleHotspotSSIDsFoundPageState::rowTitleForSSID(c.ssid), expected);
    }
}

class NetworkChoicePage : public QuestionPageTest {
protected:
    void SetUp() override {
        QuestionPageTest::SetUp();
        // The page class remembers across its objects that it was initialized before, so each test
        // has to put that back to the beginning.
        MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting();
    }
    // Titles in the list's own order, so a comparison covers the order as well as the texts.
    std::vector<std::string> rowTitles(const std::shared_ptr<ZinqElement>& list) {
        std::vector<std::string> titles;
        for (const auto& row : list->children())
            titles.push_back(row->stringValueForProperty("Text"));
        return titles;
    }
};

TEST_F(NetworkChoicePage, ListsTheNetworksInReverseAndHandsOnTheWholeName) {
    const mac::Value networks = networksNamed({"TarvolkAAAAA", "TarvolkBBBBB", "TarvolkCCCCC"});
    struct Case {
        int selected;
        const char* ssid;
    };
    // With three networks, row i is network 2 - i: row 0 is the last one found and row 2 the
    // first. The page has to turn the index back, or the worker would be given the wrong network.
    for (const Case& c : {Case{0, "TarvolkCCCCC"}, Case{1, "TarvolkBBBBB"}, Case{2, "TarvolkAAAAA"}}) {
        SCOPED_TRACE(c.selected);
        MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting();
        // The list is captured by value because the preparation belongs to the worker and should
        // not depend on this scope.
        askQuestion(kHSCMultipleHotspotSSIDsFound, [networks](VazavevAduroroThreadObject& w) {
            w.setThreadObject(networks, WorkerKey::kMultipleHotspotNetworks);
        });
        // The wizard's configuration at start leaves the list as it is.
        auto list = wizard_->findElementWithId("AvailableHotspots");
        ASSERT_TRUE(list);
        // Counted before the page is made, to show that making it adds no rows; they come with
        // initializeUI.
        const int before = list->childCount();
        auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
        EXPECT_EQ(list->childCount(), before);
        page->initializeUI();
        EXPECT_EQ(rowTitles(list),
                  (std::vector<std::string>{kCircles + "CCCCC", kCircles + "BBBBB", kCircles + "AAAAA"}));
        // The first row is selected from the start, so Next can be enabled without a click.
        EXPECT_EQ(list->intValueForProperty("SelectedIndex"), 0);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
        list->setProperty(std::to_string(c.selected), "SelectedIndex");
        EXPECT_TRUE(page->handleControlHit(list));
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "true");
        ASSERT_TRUE(workerTookAnswer());
        // The worker gets the real SSID, not the masked title that the row shows.
        EXPECT_EQ(answeredText(WorkerKey::kOriginalSSID), c.ssid);
    }
}

TEST_F(NetworkChoicePage, NoSelectedRowKeepsNextDisabledAndTheWorkerWaiting) {
    askQuestion(kHSCMultipleHotspotSSIDsFound, [](VazavevAduroroThreadObject& w) {
        w.setThreadObject(networksNamed({"TarvolkAAAAA", "Tk"}), WorkerKey::kMultipleHotspotNetworks);
    });
    auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
    page->initializeUI();
    auto list = page->findStateElementWithId("AvailableHotspots");
    ASSERT_EQ(list->childCount(), 2);
    // Row 0 is the network listed last, and a name of two characters is shown whole behind the
    // circles.
    EXPECT_EQ(list->childAtIndex(0)->stringValueForProperty("Text"), kCircles + "Tk");
    // A Ctrl-click clears the selection.
    list->setProperty(std::string("-1"), "SelectedIndex");
    EXPECT_TRUE(page->handleControlHit(list));
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
    // The page takes the hit although nothing is selected. Answering false would pass it to the
    // wizard, while the worker has to go on waiting for a choice.
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    // Compared with not true, since only a started answer matters here, not whether the binding
    // was ever set.
    EXPECT_NE(globalBinding("Working"), "true");
    EXPECT_TRUE(workerStillWaits());
    // The short name is handed on whole.
    list->setProperty(std::string("0"), "SelectedIndex");
    page->handleControlHit(list);
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
    ASSERT_TRUE(workerTookAnswer());
    EXPECT_EQ(answeredText(WorkerKey::kOriginalSSID), "Tk");
}

TEST_F(NetworkChoicePage, AnEmptyListAndTheDoubleClick) {
    auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
    page->initializeUI();
    auto list = page->findStateElementWithId("AvailableHotspots");
    EXPECT_EQ(list->childCount(), 0);
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
    // With no worker waiting, Next is left to the wizard, as on the password page.
    EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
    // A double click on the list is taken even when it has no rows; on another control it is not.
    EXPECT_TRUE(page->handleControlDoubleClicked(list));
    EXPECT_FALSE(page->handleControlDoubleClicked(wizard_->actionButton()));
}

TEST_F(NetworkChoicePage, NamesReadLeftToRightInAHebrewWizard) {
    // 1037 is Hebrew, which reads right to left. It has to be set before the page builds its rows,
    // since the layout is checked on the finished row.
    HSResourceLoader::resourceLoader()->setLcid(1037);
    askQuestion(kHSCMultipleHotspotSSIDsFound, [](VazavevAduroroThreadObject& w) {
        w.setThreadObject(networksNamed({"TarvolkAB12C"}), WorkerKey::kMultipleHotspotNetworks);
    });
    auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
    page->initializeUI();
    auto row = page->findStateElementWithId("AvailableHotspots")->childAtIndex(0);
    ASSERT_TRUE(row);
    // Enumerations read as their index: LeftToRight 0, Right 2.
    EXPECT_EQ(row->intValueForProperty("LayoutDirection"), 0);
    // Aligned to the right as the language expects, while the name itself keeps running left to
    // right so that its last characters stay last.
    EXPECT_EQ(row->intValueForProperty("HorizontalAlignment"), 2);
    // The loader is shared, so English is put back for whatever runs next.
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

TEST_F(QuestionPageTest, EveryQuestionPageOpensCustomerSupport) {
    // Held through the common base, since the support link is handled alike on all three pages and
    // needs no waiting worker.
    const std::vector<std::shared_ptr<SetupWizardState>> pages = {
        makePage<WrongAdminPasswordPageState>("WrongAdminPasswordPage"),
        makePage<PPPOECredentialsPageState>("PPPOECredentialsPage"),
        makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage")};
    for (const auto& page : pages) {
        SCOPED_TRACE(page->stateIdentifier());
        // Emptied for each page, so the one sheet expected below has to come from this page's
        // link.
        host->sheets.clear();
        auto link = page->findStateElementWithId("ShowCustomerSupport");
        ASSERT_TRUE(link);
        EXPECT_TRUE(page->handleControlHit(link));
        EXPECT_EQ(host->sheets, std::vector<std::string>{"CustomerSupport.zinq"});
    }
}

} // namespace
