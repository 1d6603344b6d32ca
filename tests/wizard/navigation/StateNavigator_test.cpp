// A stub wizard of 31 pages walked headless in virtual time: Next, Back, pages that pass over themselves,
// pages that advance on their own, jumps forward and Back targets of the pages' own choosing.

#include "wizard/navigation/StateNavigator.h"

#include "mac/NotificationCenter.h"
#include "wizard/WizardTestSupport.h"
#include "wizard/navigation/WizardNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using wizard::WizardSessionData;

struct StubScript {
    std::optional<std::string> next;
    bool passOver = false;
    bool advanceWhenRun = false;
    std::optional<std::string> back;
};

// What the pages saw, shared by all of them.
struct StubWizardRecord {
    std::vector<std::string> journal;
    // The reversible trail as it was just before each page's last forward entry.
    std::map<std::string, std::string> trailBeforeEntry;
    // A page entered by Back that saw another trail than before its first entry.
    std::vector<std::string> violations;
    std::string prepares; // every prepare, in order
};

std::string trailOf(const WizardSessionData& session) {
    return session.valueForReversibleKey("trail").string();
}

void appendTrail(const std::shared_ptr<mac::ManagedObject>& object, const std::string& piece) {
    if (object)
        object->setValue(object->valueForKey("trail").string() + piece, "trail");
}

class StubPage : public wizard::WizardState {
public:
    StubPage(std::string identifier, StubWizardRecord& record, std::shared_ptr<wizard::WizardSession> session)
        : WizardState(std::move(identifier)), record_(record), session_(std::move(session)) {}

    std::optional<std::string> zinqViewID() override { return stateIdentifier() + "View"; }
    void reset() override {
        note("reset");
        record_.trailBeforeEntry[stateIdentifier()] = trailOf(*session_);
        enteredForward_ = true;
    }
    void prepareWithSessionData(WizardSessionData& session) override {
        note("prepare");
        if (!enteredForward_ && trailOf(session) != record_.trailBeforeEntry[stateIdentifier()])
            record_.violations.push_back(stateIdentifier() + " saw \"" + trailOf(session) + "\"");
        enteredForward_ = false;
        const std::string piece = stateIdentifier() + "|";
        appendTrail(session.reversibleData(), piece);
        appendTrail(session.persistentData(), piece);
        auto& dictionary = session.sessionDictionary();
        const std::string before = dictionary.count("trail") ? std::any_cast<std::string>(dictionary["trail"]) : "";
        dictionary["trail"] = before + piece;
        record_.prepares += piece;
    }
    bool shouldAdvanceImmediately() override {
        note("passOver?");
        return script.passOver;
    }
    void run() override {
        note("run");
        appendTrail(session_->reversibleData(), stateIdentifier() + "*|");
        if (script.advanceWhenRun)
            autoAdvanceState();
    }
    void commitToSessionData(WizardSessionData&) override { note("commit"); }
    void exit() override { note("exit"); }
    std::optional<std::string> backStateIdentifier() override { return script.back; }
    std::optional<std::string> nextStateIdentifier() override {
        note("next");
        return script.next;
    }

    StubScript script;

private:
    void note(const char* hook) { record_.journal.push_back(stateIdentifier() + "." + hook); }

    StubWizardRecord& record_;
    std::shared_ptr<wizard::WizardSession> session_;
    bool enteredForward_ = false;
};

std::string pageName(int number) {
    char name[8];
    std::snprintf(name, sizeof name, "P%02d", number);
    return name;
}

// The stub wizard: 31 pages numbered P01 to P31, each leading to the next, over one session and a
// recording window. Needs the main loop of a MainLoopTest.
class StubWizard {
public:
    StubWizard() {
        session->initReversibleDataWithModel(wizardtest::sessionModel(), "Reversible");
        session->initPersistentDataWithModel(wizardtest::sessionModel(), "Persistent");
        session->setInitialStateIdentifier("P01");
        wizard::StateNavigator::StateMap map;
        for (int number = 1; number <= 31; ++number) {
            auto page = std::make_shared<StubPage>(pageName(number), record, session);
            if (number < 31)
                page->script.next = pageName(number + 1);
            page->setTeskWizard(window);
            pages[page->stateIdentifier()] = page;
            map[page->stateIdentifier()] = page;
        }
        navigator.setStateMap(map);
        navigator.setInitialStateIdentifier("P01");
        navigator.setWizardSession(session);
        nilToken = mac::NotificationCenter::defaultCenter().addObserver(
            wizard::kNavigatedToNilStateNotification, [this](const mac::Notification&) { ++nilNotifications; });
    }
    ~StubWizard() { mac::NotificationCenter::defaultCenter().removeObserver(nilToken); }
    StubWizard(const StubWizard&) = delete;
    StubWizard& operator=(const StubWizard&) = delete;

    std::string current() const {
        auto state = navigator.currentState();
        return state ? state->stateIdentifier() : "(none)";
    }
    // One user action or page request as one main-loop event, with everything it queued.
    static void event(std::function<void()> fn) {
        mac::MainLoop::main().perform(std::move(fn), false);
        mac::MainLoop::main().drain();
    }
    void start() {
        event([&] { navigator.setCurrentStateToInitialState(); });
    }
    void next() {
        event([&] { navigator.advanceStateByUserAction(); });
    }
    void back() {
        event([&] { navigator.rollBackStateByUserAction(); });
    }
    // The reversible data holds what was there before the current page's forward entry, then its own
    // prepare and run: nothing of a page that Back left remains.
    void expectOnlyTheWayHere() {
        const std::string page = current();
        EXPECT_EQ(trailOf(*session), record.trailBeforeEntry[page] + page + "|" + page + "*|");
        EXPECT_EQ(session->valueForPersistentKey("trail").string(), record.prepares);
        EXPECT_EQ(std::any_cast<std::string>(session->valueForSessionDictionaryKey("trail")), record.prepares);
        EXPECT_TRUE(record.violations.empty()) << record.violations.front();
    }
    void walk(std::initializer_list<const char*> expectedAfterEachNext) {
        for (const char* expected : expectedAfterEachNext) {
            next();
            ASSERT_EQ(current(), expected);
            expectOnlyTheWayHere();
        }
    }

    StubWizardRecord record;
    std::shared_ptr<wizard::WizardSession> session = std::make_shared<wizard::WizardSession>();
    std::shared_ptr<wizardtest::RecordingWindow> window = std::make_shared<wizardtest::RecordingWindow>(record.journal);
    std::map<std::string, std::shared_ptr<StubPage>> pages;
    wizard::StateNavigator navigator;
    mac::ObserverToken nilToken = 0;
    int nilNotifications = 0;
};

class StubWizardTest : public wizardtest::MainLoopTest, public StubWizard {
protected:
    using StubWizard::event;
};

class StubWizardEdgeCases : public wizardtest::MainLoopTest {};

// The navigation's and the page base's edge cases, each on a fresh stub wizard started on P01. Actions:
// N Next, B Back, A the current page's automatic advance, M its advance as the user's.
TEST_F(StubWizardEdgeCases, EachCaseOnAFreshWizard) {
    const struct {
        const char* label;
        std::function<void(StubWizard&)> setUp;
        const char* actions;
        const char* current;
        std::optional<std::string> reversibleTrail;
        std::optional<std::string> backTarget;
        const char* logged;
    } cases[] = {
        {"Next to P02, P02 advances by itself, Back on P03 undoes P03, P02 and P01 and re-enters P01",
         [](StubWizard&) {}, "NAB", "P01", "P01|P01*|", std::nullopt, "Moving back to state P01"},
        {"P02 passes over itself: Back on P03 re-enters P02, which leads on to P03 again",
         [](StubWizard& w) { w.pages["P02"]->script.passOver = true; }, "NB", "P03", "P01|P01*|P02|P03|P03*|", "P01",
         "Moving back to state P02"},
        {"a Back target never visited rolls the whole run back",
         [](StubWizard& w) { w.pages["P03"]->script.back = "P20"; }, "NNB", "P01", "P01|P01*|", std::nullopt,
         "Moving back to state P01"},
        {"a page's own Back target is taken over the recorded one",
         [](StubWizard& w) { w.pages["P04"]->script.back = "P02"; }, "NNNB", "P02", "P01|P01*|P02|P02*|", "P01",
         "Moving back to state P02"},
        {"automatic advances never change the Back target", [](StubWizard&) {}, "NAA", "P04", std::nullopt, "P01",
         "advance to state P04"},
        {"the page's advance as the user's records the Back target", [](StubWizard&) {}, "NM", "P03", std::nullopt,
         "P02", "advance to state P03"},
        // Nothing is undone; the page is shown and run again (its run writes once more).
        {"Back without any target keeps the page", [](StubWizard&) {}, "B", "P01", "P01|P01*|P01*|", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StubWizard w;
        c.setUp(w);
        w.start();
        for (const char* action = c.actions; *action; ++action) {
            switch (*action) {
            case 'N':
                w.next();
                break;
            case 'B':
                w.back();
                break;
            case 'A':
                StubWizard::event([&] { w.navigator.currentState()->autoAdvanceState(); });
                break;
            case 'M':
                StubWizard::event([&] { w.navigator.currentState()->manualAdvanceState(); });
                break;
            }
        }
        EXPECT_EQ(w.current(), c.current);
        if (c.reversibleTrail)
            EXPECT_EQ(trailOf(*w.session), *c.reversibleTrail);
        EXPECT_EQ(w.session->backStateIdentifier(), c.backTarget);
        if (std::string(c.actions) != "B")
            w.expectOnlyTheWayHere();
        EXPECT_TRUE(log_.contains(c.logged));
    }
}

TEST_F(StubWizardTest, HooksRunInTheNavigatorsOrder) {
    pages["P02"]->script.passOver = true;
    pages["P03"]->script.advanceWhenRun = true;
    start();
    EXPECT_EQ(record.journal, (std::vector<std::string>{"P01.reset", "P01.prepare", "P01.passOver?", "show:P01View",
                                                        "undefer", "P01.run"}));
    record.journal.clear();
    next();
    EXPECT_EQ(record.journal, (std::vector<std::string>{
                                  // Next on P01; P02 passes over itself, never shown or run.
                                  "defer", "commitInput", "P01.commit", "P01.next", "P02.reset", "P01.exit",
                                  "P02.prepare", "P02.passOver?", "P02.commit", "P02.next", "P03.reset", "P02.exit",
                                  "P03.prepare", "P03.passOver?", "show:P03View", "undefer",
                                  // P03 runs after the event and advances by itself.
                                  "P03.run", "defer", "commitInput", "P03.commit", "P03.next", "P04.reset", "P03.exit",
                                  "P04.prepare", "P04.passOver?", "show:P04View", "undefer", "P04.run"}));
    // The user's advance made each page it left the Back target; P03's own advance did not.
    EXPECT_EQ(session->backStateIdentifier(), "P02");
    EXPECT_TRUE(log_.contains("advance to state P04"));

    // Back on P04 rolls back through P02, which passes over itself again to P03, reset and prepared anew.
    record.journal.clear();
    back();
    EXPECT_EQ(record.journal,
              (std::vector<std::string>{
                  "P04.exit",    "P02.prepare",   "P02.passOver?", "P02.commit",   "P02.next",  "P03.reset",
                  "P02.exit",    "P03.prepare",   "P03.passOver?", "show:P03View", "undefer",   "P03.run",
                  "defer",       "commitInput",   "P03.commit",    "P03.next",     "P04.reset", "P03.exit",
                  "P04.prepare", "P04.passOver?", "show:P04View",  "undefer",      "P04.run"}));
    EXPECT_TRUE(log_.contains("Moving back to state P02"));
    expectOnlyTheWayHere();
    // The Back target is P01 again; Back now returns to P01 with the data before it was first entered.
    back();
    EXPECT_EQ(current(), "P01");
    EXPECT_EQ(trailOf(*session), "P01|P01*|");
    expectOnlyTheWayHere();
}

TEST_F(StubWizardTest, ThirtyOnePagesForwardAndBack) {
    for (const char* passOver : {"P02", "P08", "P09", "P21"})
        pages[passOver]->script.passOver = true;
    for (const char* advancing : {"P03", "P12"})
        pages[advancing]->script.advanceWhenRun = true;
    pages["P05"]->script.next = "P07";
    pages["P13"]->script.next = "P20";
    pages["P22"]->script.next = "P25";
    pages["P27"]->script.back = "P06"; // never visited in the first round

    start();
    ASSERT_EQ(current(), "P01");
    walk({"P04", "P05", "P07", "P10"});

    // Back from P10: through P09 (the last page the user's advance passed), which passes over itself.
    back();
    EXPECT_EQ(current(), "P10");
    expectOnlyTheWayHere();
    back(); // through P08, which passes on through P09 again
    EXPECT_EQ(current(), "P10");
    expectOnlyTheWayHere();
    back(); // through P07, which is shown
    EXPECT_EQ(current(), "P07");
    EXPECT_EQ(trailOf(*session), "P01|P01*|P02|P03|P03*|P04|P04*|P05|P05*|P07|P07*|");
    expectOnlyTheWayHere();

    walk({"P10", "P11", "P13", "P20", "P22", "P25", "P26", "P27"});
    // P27 names a page this run never visited: the whole run is rolled back and P01 entered again.
    back();
    EXPECT_EQ(current(), "P01");
    EXPECT_EQ(trailOf(*session), "P01|P01*|");
    expectOnlyTheWayHere();

    // Second round: every page in turn, P25 going back to P20 by its own choice.
    pages["P05"]->script.next = "P06";
    pages["P13"]->script.next = "P14";
    pages["P22"]->script.next = "P23";
    pages["P27"]->script.back.reset();
    pages["P25"]->script.back = "P20";
    walk({"P04", "P05", "P06", "P07", "P10", "P11", "P13", "P14", "P15", "P16", "P17", "P18", "P19", "P20", "P22",
          "P23", "P24", "P25"});
    back();
    EXPECT_EQ(current(), "P20");
    expectOnlyTheWayHere();
    walk({"P22", "P23", "P24", "P25", "P26", "P27", "P28", "P29", "P30", "P31"});

    // P31 has no next page: the wizard ends, and P31 stays current.
    EXPECT_EQ(nilNotifications, 0);
    next();
    EXPECT_EQ(nilNotifications, 1);
    EXPECT_EQ(current(), "P31");
    // Every page was visited; none that passes over itself was ever shown or run.
    for (int number = 1; number <= 31; ++number)
        EXPECT_NE(record.prepares.find(pageName(number) + "|"), std::string::npos) << pageName(number);
    for (const char* passOver : {"P02", "P08", "P09", "P21"}) {
        for (const auto& line : record.journal) {
            EXPECT_NE(line, std::string("show:") + passOver + "View");
            EXPECT_NE(line, std::string(passOver) + ".run");
        }
    }
}

TEST_F(StubWizardTest, MissingPagesAndBackWithoutATarget) {
    // No initial page registered: the wizard ends at once.
    navigator.setInitialStateIdentifier("Nowhere");
    start();
    EXPECT_EQ(nilNotifications, 1);
    EXPECT_EQ(current(), "(none)");

    navigator.setInitialStateIdentifier("P01");
    start();
    // Back with no target: nothing is undone, P01 is shown and run again.
    record.journal.clear();
    back();
    EXPECT_EQ(current(), "P01");
    EXPECT_EQ(record.journal, (std::vector<std::string>{"P01.passOver?", "show:P01View", "undefer", "P01.run"}));

    // A page passed over whose next page is not registered ends the pass-over with the notification.
    pages["P02"]->script.passOver = true;
    pages["P02"]->script.next = "P99";
    next();
    EXPECT_EQ(nilNotifications, 2);
    EXPECT_EQ(current(), "P02");
    EXPECT_EQ(std::count(record.journal.begin(), record.journal.end(), "show:P02View"), 1);
}

TEST_F(StubWizardTest, TheNotificationsMoveTheWizard) {
    start();
    event([&] { pages["P01"]->manualAdvanceState(); });
    EXPECT_EQ(current(), "P02");
    EXPECT_EQ(session->backStateIdentifier(), "P01");
    event([&] { pages["P02"]->autoAdvanceState(); });
    EXPECT_EQ(current(), "P03");
    EXPECT_EQ(session->backStateIdentifier(), "P01");
    event([&] {
        mac::NotificationCenter::defaultCenter().post(wizard::kWizardShouldAdvanceNotification, std::any(),
                                                      {{wizard::kWizardAdvanceIsUserInitiated, false}});
    });
    EXPECT_EQ(current(), "P04");
    EXPECT_EQ(session->backStateIdentifier(), "P01");
    event([&] { pages["P04"]->rollBackState(); });
    EXPECT_EQ(current(), "P01");
    EXPECT_EQ(navigator.states().size(), 31u);
}

} // namespace
