// The end-to-end suite's other answers files and the demo's scenarios through the real wizard on a display, the
// answers' values typed into the pages' controls by the keyboard: each world set up as its headless test sets it
// up, the pages in the order they show with a screenshot each, and the run's end, the router's calls and the
// installed files equal to the headless run's of the same answers in the same world.

#include "setup/endtoendgui/SetupOnScreen.h"

#include "app/state/SetupWizardState.h"
#include "setup/endtoendgui/PageAnswers.h"
#include "setup/worker/NotificationReceiver.h"
#include "setup/worker/WorkerNotifications.h"
#include "wizard/controller/WizardController.h"

#include "mac/Bundle.h"
#include "mac/Journal.h"
#include "mac/Workspace.h"
#include "mac/appkit/Application.h"
#include "platform/setup/HSSettings.h"
#include "support/TempRoot.h"
#include "zinq/element/ZinqElement.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace endtoendgui;
using endtoend::Link;
using workertest::plugCable;

// The DSL providers of the dsl-line world (as its headless test has them).
constexpr const char* kDslLineIsps =
    "<isps><region code=\"DE\">"
    "<isp name=\"Elsewhere\"><internettype>1483routed</internettype><vpi>1</vpi><vci>32</vci>"
    "<multiplexing>vc</multiplexing></isp>"
    "<isp name=\"Lineberg\"><internettype>pppoe</internettype><vpi>8</vpi><vci>35</vci>"
    "<multiplexing>llc</multiplexing></isp></region></isps>";

// The key of a router set up before with a password nobody remembers (the password scenarios).
constexpr const char* kOldPasswordKey =
    "SerialNumber=\"TVK10A1234AB12C\" WirelessSSID=\"RobinsNetwork\" "
    "WirelessPassword=\"correct horse\" AdminPassword=\"correct horse\" IsAlreadySetUp=\"true\"";

// The run ends with the application (after a Cancel or a quit the set-up is put back and the wizard closes).
constexpr const char* kApplicationEnds = "(the application ends)";

// What a scenario's world needs beyond its router and key.
enum class World {
    Plain,
    CableLate, // no cable in the port until the LAN cable question shows
    DslLine,   // a DSL model's key, the modem-router on the telephone line, the world's providers
    Neighbour, // a second factory-fresh router in range
};

struct AnswersCase {
    const char* scenario;
    const char* router;
    Link link;
    mac::Value overrides;
    const char* keyAttributes;
    World world;
    const char* lastPage; // or kApplicationEnds
    // The answers' values no page holds a control for.
    std::vector<std::string> untyped = {};
};

void PrintTo(const AnswersCase& one, std::ostream* out) {
    *out << one.scenario;
}

mac::Value NoSettling() {
    return mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"SettleCalls", 0}})}});
}

class AnswersOnScreen : public SetupOnScreen {
protected:
    // The world's extras on both runs, after the router is there.
    void prepare(World world) {
        switch (world) {
        case World::Plain:
            break;
        case World::CableLate:
            sim::lan::setCable(nettest::kEth, "");
            sim::lan::refreshWiredServices();
            break;
        case World::DslLine:
            harness_->setExpectedRouterType(RouterType::DSLRouterRJ11);
            root_->writeFile("/Volumes/Tarvolk/Setup.app/Contents/Resources/isp.xml", kDslLineIsps);
            // The bundle changed: signed again, as a build of it would be.
            helper_->signBundle();
            mac::Bundle::setMainBundlePath("");
            break;
        case World::Neighbour:
            startAttachedRouter("factory-fresh-neighbour.plist", {}, "neighbour");
            break;
        }
    }

    // Plays the answers headless and on screen in the same world (changed further by more); checks the screen run
    // against the headless one.
    void playBoth(const AnswersCase& one, const testsupport::AnswerScript& script,
                  const std::function<void()>& more = {}) {
        auto headlessScript = script;
        if (one.world == World::CableLate)
            headlessScript.answers.at(0).apply = [](VazavevAduroroThreadObject&) { plugCable(); };
        // The provider page fills in the provider's line; headless the answer does.
        if (one.world == World::DslLine)
            fillProviderLine(headlessScript.answers.at(1));
        const RunRecord headless = playHeadlessFirst(one.scenario, headlessScript, one.router, one.link, one.overrides,
                                                     one.keyAttributes, [&] {
                                                         prepare(one.world);
                                                         if (more)
                                                             more();
                                                     });
        if (one.world == World::CableLate)
            whilePageShows = [](const std::string& page) {
                if (page == "LANCableInstructionsPage")
                    plugCable();
            };
        const ScreenRun& run = playOnScreen(one.scenario, script);
        EXPECT_TRUE(run.ended) << run.problem << " after " << testing::PrintToString(run.pages) << "\n" << log_->text();
        ASSERT_FALSE(run.pages.empty());
        if (std::string(one.lastPage) == kApplicationEnds)
            EXPECT_TRUE(run.quit) << testing::PrintToString(run.pages);
        else
            EXPECT_EQ(run.pages.back(), one.lastPage) << testing::PrintToString(run.pages) << "\n" << log_->text();
        EXPECT_EQ(run.untyped, one.untyped);
        const RunRecord screen = screenRecord();
        if (run.quit && headless.outcome.rfind("quit", 0) == 0) {
            // On screen a quit while the worker runs is the cancel prompt confirmed, which stops the worker without
            // an error; headless the quit signal ends it with its cancelled error. What was done must not differ.
            EXPECT_EQ(screen.outcome, "quit");
            EXPECT_EQ(headless.code, kVAErrorCancelled);
        } else {
            EXPECT_EQ(screen.outcome, headless.outcome);
            EXPECT_EQ(screen.code, headless.code);
        }
        EXPECT_EQ(screen.setUp, headless.setUp);
        // The same calls in the same order, the DSL line's detection rounds included: the router's detection
        // counts the worker's polls, and only the worker's own sleeps move virtual time while it runs.
        EXPECT_EQ(screen.routerCalls, headless.routerCalls);
        EXPECT_EQ(screen.files, headless.files);
    }
};

class AnswersFilesOnScreen : public AnswersOnScreen, public testing::WithParamInterface<AnswersCase> {};

TEST_P(AnswersFilesOnScreen, endsAsTheHeadlessRunOfTheSameAnswers) {
    const AnswersCase& one = GetParam();
    playBoth(one, testsupport::LoadAnswerScript(scenarioFile(one.scenario)));
}

std::string CaseName(const testing::TestParamInfo<AnswersCase>& info) {
    std::string name = info.param.scenario;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, AnswersFilesOnScreen,
    testing::Values(
        AnswersCase{"cable-plugged-late", "factory-fresh.plist", Link::Cable, {}, "", World::CableLate, "SuccessPage"},
        AnswersCase{"cancel-after-wan", "factory-fresh.plist", Link::WiFi, {}, "", World::Plain, kApplicationEnds},
        AnswersCase{"dsl-line",
                    "dsl-line.plist",
                    Link::WiFi,
                    mac::Value::dictionary({{"ISP", mac::Value::dictionary({{"PPPDetectionFinds", false}})}}),
                    "ModelName=\"Pz31\"",
                    World::DslLine,
                    "SuccessPage",
                    // The DSL pages take the region and the provider; the account is the PPPoE page's.
                    {"HSCNeedDSLSettings PPPoEUsername", "HSCNeedDSLSettings PPPoEPassword"}},
        AnswersCase{"pppoe-wrong-then-right", "pppoe-line.plist", Link::WiFi, NoSettling(), "", World::Plain,
                    "SuccessPage"},
        AnswersCase{"quit-during-wan", "pppoe-line.plist", Link::WiFi, {}, "", World::Plain, kApplicationEnds},
        AnswersCase{"static-wan", "static-wan.plist", Link::WiFi, {}, "", World::Plain, "SuccessPage"},
        AnswersCase{"two-factory-routers", "factory-fresh.plist", Link::WiFi, {}, "", World::Neighbour, "SuccessPage"},
        AnswersCase{"wrong-password-then-right",
                    "wrong-password.plist",
                    Link::WiFi,
                    {},
                    kOldPasswordKey,
                    World::Plain,
                    "SuccessPage"},
        AnswersCase{"wrong-password-three-times",
                    "wrong-password.plist",
                    Link::WiFi,
                    {},
                    kOldPasswordKey,
                    World::Plain,
                    "FailurePage"}),
    CaseName);

// The demo's scenarios (sim/worlds/scenarios): the router, its overrides and the set-up key the scenario file
// names, the answers file beside it.
std::filesystem::path demoScenarios() {
    return testsupport::TempRoot::sourceDir() / "sim" / "worlds" / "scenarios";
}

std::optional<mac::Value> demoScenario(const std::string& name, std::string& error) {
    std::optional<mac::Value> scenario = mac::readPlistFile(demoScenarios() / (name + ".plist"), &error);
    if (scenario && !scenario->isDictionary())
        return std::nullopt;
    return scenario;
}

class DemoScenariosOnScreen : public AnswersOnScreen, public testing::WithParamInterface<AnswersCase> {};

TEST_P(DemoScenariosOnScreen, endsAsTheHeadlessRunOfTheSameAnswers) {
    const std::filesystem::path folder = demoScenarios();
    const std::string name = GetParam().scenario;
    std::string error;
    const std::optional<mac::Value> scenario = demoScenario(name, error);
    ASSERT_TRUE(scenario) << name << ": " << error;
    AnswersCase one = GetParam();
    const std::string router = (*scenario)["Router"].asString();
    one.router = router.c_str();
    one.overrides = (*scenario)["RouterOverrides"];
    // A set-up key the scenario gives replaces the blank one.
    std::string key;
    for (const auto& [file, entry] : (*scenario)["World"]["Files"].dictionaryValue())
        if (entry["MacPath"].asString() == HSSettings::settingsFilePathForSiblingSettings())
            key = entry["Text"].asString();
    playBoth(one, testsupport::LoadAnswerScript(folder / (name + ".answers")), [&] {
        if (!key.empty()) {
            root_->writeFile(HSSettings::settingsFilePathForSiblingSettings(), key);
            HSSettings::resetSharedSettings();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoScenariosOnScreen,
    testing::Values(AnswersCase{"factory-fresh", "", Link::WiFi, {}, "", World::Plain, "SuccessPage"},
                    AnswersCase{"pppoe", "", Link::WiFi, {}, "", World::Plain, "SuccessPage"},
                    AnswersCase{"wrong-model", "", Link::WiFi, {}, "", World::Plain, "FailurePage"},
                    AnswersCase{"no-internet", "", Link::WiFi, {}, "", World::Plain, "SuccessPage"}),
    CaseName);

// The scenario the README's pictures are made from (scripts/make-readme-pictures.sh): its set-up key carries the
// management tool and the router's line gives no Internet. The set-up succeeds; without the Internet confirmed the
// success page stays, saying that the tool opens on Close, and Close opens it (once, as the application ends).
TEST_F(AnswersOnScreen, theReadmePicturesSuccessPageStaysAndCloseOpensTheToolAsItSays) {
    const std::string name = "no-internet";
    std::string error;
    const std::optional<mac::Value> scenario = demoScenario(name, error);
    ASSERT_TRUE(scenario) << name << ": " << error;
    // The key's application carries the management tool (signed with the bundle) unless the scenario leaves it out;
    // the installation copies it.
    bool leftOut = false;
    for (const mac::Value& program : (*scenario)["LeaveOut"].arrayValue())
        leftOut = leftOut || program.asString() == "Lantrove";
    if (!leftOut) {
        helper_->installWrapper(std::string(workertest::kMedia) + "/Setup.app/Contents/MacOS/Lantrove", "/bin/true");
        helper_->signBundle();
    }
    useRouter((*scenario)["Router"].asString(), Link::WiFi, (*scenario)["RouterOverrides"]);
    const auto launches = [] { return mac::Journal::entries(mac::kWorkspaceLaunchApplicationJournalKind).size(); };

    const ScreenRun& run =
        playOnScreen("demo-" + name, testsupport::LoadAnswerScript(demoScenarios() / (name + ".answers")));
    ASSERT_TRUE(run.ended) << run.problem << "\n" << log_->text();
    ASSERT_EQ(run.pages.back(), "SuccessPage") << testing::PrintToString(run.pages) << "\n" << log_->text();
    EXPECT_EQ(workerErrorCode(), 0);
    EXPECT_TRUE(log_->contains("Can't launch tool due to no internet")) << log_->text();
    // What the page says of Close, as it shows it; nothing started yet.
    ASSERT_TRUE(robot.isShown("ToolOpensText")) << "the page makes no claim of the tool";
    EXPECT_EQ(robot.find("ToolOpensText")->stringPropertyWithName("Text"),
              "The management tool opens when you click Close.");
    EXPECT_EQ(launches(), 0u);

    ASSERT_TRUE(pressByKeyboard("CancelButton")) << run_.problem;
    EXPECT_TRUE(robot.waitFor([&] {
        letTimeMoveWhenIdle();
        return mac::Application::shared().hasTerminated();
    })) << "Close did not end Setup";
    EXPECT_EQ(launches(), 1u) << log_->text();
    EXPECT_TRUE(log_->contains("launchApplication reported success launching Lantrove")) << log_->text();
}

// The question pages no answers file reaches, shown in the real wizard of a running set-up: while the generated
// network's page waits for its answer, each page's question is posted to the wizard as the worker posts it, and the
// DSL question's later pages are reached from its line page by the keyboard (a line typed in, a type with fixed
// addresses; its region and provider pages are the dsl-line scenario's). Then the generated network's question
// comes again and the user cancels the set-up, which puts the router back.
class PostedQuestionsOnScreen : public SetupOnScreen {
protected:
    // Posts the question as the worker does and waits for its page, painted and taking the worker's notifications.
    bool showByPosting(const char* question, const std::string& page) {
        mac::NotificationCenter::defaultCenter().post(
            question, std::any(static_cast<const void*>(SetupWizardState::worker().get())));
        return waitForPage(page);
    }
    bool waitForPage(const std::string& page) {
        return robot.waitFor([&] {
            const auto controller = wizardController();
            const auto state = controller ? controller->currentState() : nullptr;
            return currentPage() == page && state &&
                   NotificationReceiver::globalReceiver().delegate() ==
                       dynamic_cast<NotificationReceiverDelegate*>(state.get());
        }) && waitForPainted();
    }
    void keep(const std::string& page) {
        robot.waitFor([] { return !g_main_context_pending(nullptr); }, 5000);
        char name[160];
        std::snprintf(name, sizeof name, "e2e-posted-%02zu-%s.png", toured.size() + 1, page.c_str());
        EXPECT_TRUE(robot.screenshot(name));
        toured.push_back(page);
    }

    std::vector<std::string> toured;
};

TEST_F(PostedQuestionsOnScreen, thePagesNoScenarioReachesShowInTheRunningWizard) {
    useRouter("factory-fresh.plist", Link::WiFi);
    const struct {
        const char* question;
        const char* page;
    } posted[] = {
        {kHSCNoAdaptersFound, "NoAdaptersFoundPage"},
        {kHSCWrongWirelessPassword, "WrongSSIDOrPasswordPage"},
        {kHSCNeedWANCable, "WANCableInstructions"},
        {kHSCAirportNeedsPower, "PowerOnAirportPage"},
        {kHSCGatewayConflict, "ConflictingGatewaysPage"},
        {kHSCRebootModem, "RebootModemPage"},
        {kHSCOverwriteInstall, "ChangeInstalledToolAssociationPage"},
        {kHSCNeedDSLSettings, "DSLSettingsPage"},
    };
    PageAnswers keys(robot);
    bool done = false;
    whilePageShows = [&](const std::string& page) {
        if (page != "EditGeneratedSettingsPage" || done)
            return;
        done = true;
        for (const auto& one : posted) {
            SCOPED_TRACE(one.question);
            ASSERT_TRUE(showByPosting(one.question, one.page)) << currentPage() << " " << robot.lastProblem();
            keep(one.page);
        }
        // Asked again after the WAN step the DSL question opens on the line's page: a line typed in, then a type
        // that needs fixed addresses.
        testsupport::PageAnswer line = testsupport::PageAnswer::any(kHSCNeedDSLSettings);
        line.written = {{"DslSettingsVpi", "8"}, {"DslSettingsVci", "35"}, {"DslSettingsType", "2"}};
        ASSERT_TRUE(keys.enter(line, "DSLSettingsPage")) << keys.problem();
        keep("DSLSettingsPage-typed");
        ASSERT_TRUE(pressByKeyboard("NextButton")) << run_.problem;
        ASSERT_TRUE(waitForPage("DSLTypePage"));
        ASSERT_TRUE(keys.enter(line, "DSLTypePage")) << keys.problem();
        keep("DSLTypePage");
        ASSERT_TRUE(pressByKeyboard("NextButton")) << run_.problem;
        ASSERT_TRUE(waitForPage("DSLStaticSettingsPage"));
        keep("DSLStaticSettingsPage");
        // The question the worker waits on, again: the set-up goes on from its page.
        ASSERT_TRUE(showByPosting(kHSCEditGeneratedSettings, "EditGeneratedSettingsPage"));
        keep("EditGeneratedSettingsPage-again");
    };
    // The posted pages took values of a worker that never asked them: the set-up is cancelled from there.
    const ScreenRun& run = playOnScreen("cancel-after-wan");
    EXPECT_TRUE(run.ended) << run.problem << " after " << testing::PrintToString(run.pages) << "\n" << log_->text();
    EXPECT_EQ(toured, (std::vector<std::string>{"NoAdaptersFoundPage", "WrongSSIDOrPasswordPage",
                                                "WANCableInstructions", "PowerOnAirportPage", "ConflictingGatewaysPage",
                                                "RebootModemPage", "ChangeInstalledToolAssociationPage",
                                                "DSLSettingsPage", "DSLSettingsPage-typed", "DSLTypePage",
                                                "DSLStaticSettingsPage", "EditGeneratedSettingsPage-again"}));
    EXPECT_TRUE(run.quit) << testing::PrintToString(run.pages);
    EXPECT_EQ(routerWrites(), std::vector<std::string>{"RestoreFactoryDefaults"});
}

} // namespace
