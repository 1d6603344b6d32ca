// The wizard session: page history with undo, the three stores, store files and broken models.

#include "wizard/session/WizardSession.h"

#include "wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

namespace {

using mac::Value;
using wizard::WizardSession;

// Drives a session whose reversible and persistent stores come from the same model, and writes the
// same growing trail of letters to both stores and to the session dictionary. After a rollback the
// three trails show what was undone: the reversible one is cut back, while the persistent one and
// the dictionary keep every letter. The initial page "A" is what the session answers when no
// current page is stored. Tests that need a broken or unconfigured session build their own instead
// of using the member.
class WizardSessionTest : public wizardtest::MainLoopTest {
protected:
    void SetUp() override {
        MainLoopTest::SetUp();
        ASSERT_TRUE(session.initReversibleDataWithModel(wizardtest::sessionModel(), "Reversible"));
        ASSERT_TRUE(session.initPersistentDataWithModel(wizardtest::sessionModel(), "Persistent"));
        session.setInitialStateIdentifier("A");
    }

    // One page's visit as one event: it becomes current and writes to all three stores.
    void visit(const std::string& page) {
        event([&] {
            // The page must become current before the writes, so that they belong to this page's
            // part of the undo history and go when it is rolled back.
            session.setCurrentStateIdentifier(page);
            append(page);
        });
    }
    // Appends by reading the old value and writing the longer one; a trail not yet written counts
    // as the empty string, so the first piece stands alone.
    void append(const std::string& piece) {
        session.reversibleData()->setValue(session.valueForReversibleKey("trail").string() + piece, "trail");
        session.persistentData()->setValue(session.valueForPersistentKey("trail").string() + piece, "trail");
        auto& dictionary = session.sessionDictionary();
        // The count check comes first because operator[] would insert an empty any for a missing
        // key, and any_cast to string would then throw.
        std::string trail = dictionary.count("trail") ? std::any_cast<std::string>(dictionary["trail"]) : "";
        dictionary["trail"] = trail + piece;
    }
    std::string reversibleTrail() const { return session.valueForReversibleKey("trail").string(); }
    std::string persistentTrail() const { return session.valueForPersistentKey("trail").string(); }
    // Throws std::bad_any_cast when the key is missing, so use it only after an append; a cleared
    // dictionary is checked with has_value instead.
    std::string dictionaryTrail() const {
        return std::any_cast<std::string>(session.valueForSessionDictionaryKey("trail"));
    }

    WizardSession session;
};

TEST_F(WizardSessionTest, RollingBackThroughAPageUndoesItAndEveryPageAfterIt) {
    EXPECT_EQ(session.currentStateIdentifier(), "A"); // the initial page while none is stored
    visit("A");
    visit("B");
    event([&] { append("b"); }); // a second event of B's: its own undo group
    visit("C");
    session.setBackStateIdentifier("B");
    ASSERT_EQ(reversibleTrail(), "ABbC");

    // Undoes C, then both of B's events, so "ABbC" becomes "A": a page goes with all its undo
    // groups, not just the newest.
    session.rollBackThroughBackStateIdentifier();
    EXPECT_EQ(session.lastStateIdentifierRolledBack(), "B");
    EXPECT_EQ(session.currentStateIdentifier(), "A");
    EXPECT_EQ(reversibleTrail(), "A");
    // The back page was set while C was current, and with that visit undone none is left.
    EXPECT_EQ(session.backStateIdentifier(), std::nullopt);
    EXPECT_EQ(persistentTrail(), "ABbC");
    EXPECT_EQ(dictionaryTrail(), "ABbC");

    // No target means nothing to undo, unlike an unknown name, which rolls back every page.
    session.rollBackThroughStateIdentifier(std::nullopt);
    EXPECT_EQ(reversibleTrail(), "A");
}

TEST_F(WizardSessionTest, ATargetNeverVisitedRollsTheWholeRunBack) {
    // This write forms an undo group below the first page's, which marks where a full rollback has
    // to stop.
    event([&] { session.reversibleData()->setValue(7, "count"); }); // before the first page: stays
    visit("A");
    visit("B");
    visit("C");
    session.rollBackThroughStateIdentifier("Elsewhere");
    // C, B and A are undone in that order, so A is the last one reported; the current page then
    // reads "A" only because it is the initial one.
    EXPECT_EQ(session.lastStateIdentifierRolledBack(), "A");
    EXPECT_EQ(session.currentStateIdentifier(), "A");
    // The group that set count is still on the undo stack, which shows the rollback did not reach
    // past the first page.
    EXPECT_EQ(session.reversibleContext()->undoManager()->canUndo(), true);
    EXPECT_EQ(reversibleTrail(), "");
    EXPECT_EQ(session.valueForReversibleKey("count"), Value(7));
    EXPECT_EQ(persistentTrail(), "ABC");
}

// Without undo actions to take a page back (forgotten by the undo manager), rolling back stops instead of
// trying the same page forever.
TEST_F(WizardSessionTest, RollingBackEndsWhenNothingIsLeftToUndo) {
    visit("A");
    visit("B");
    // Drops the undo groups of A and B, while C, visited afterwards, still records its own.
    session.reversibleContext()->undoManager()->removeAllActions();
    visit("C");
    session.rollBackThroughStateIdentifier("Elsewhere");
    EXPECT_EQ(session.currentStateIdentifier(), "B");
    // C is undone and B is then tried without effect, so B is named as rolled back although its
    // letter stays in the trail.
    EXPECT_EQ(session.lastStateIdentifierRolledBack(), "B");
    EXPECT_EQ(reversibleTrail(), "AB");
}

TEST_F(WizardSessionTest, PagesEnteredInOneEventAreStillUndoneApart) {
    // All three pages share one event here, so their undo groups have to be split by the page
    // changes rather than by the end of an event.
    event([&] {
        session.setCurrentStateIdentifier("A");
        append("A");
        session.setBackStateIdentifierToCurrent();
        session.setCurrentStateIdentifier("B");
        append("B");
        session.setCurrentStateIdentifier("C");
        append("C");
    });
    session.rollBackThroughStateIdentifier("B");
    EXPECT_EQ(reversibleTrail(), "A");
    // Recorded while A was current, before B was entered, so undoing C and B leaves it in place.
    EXPECT_EQ(session.backStateIdentifier(), "A");
    EXPECT_EQ(session.currentStateIdentifier(), "A");
}

TEST_F(WizardSessionTest, TheStoresAreKeptInTheStoreFolder) {
    const std::string folder = "/Library/Application Support/Tarvolk/Tarvolk Rurarud/Wizard";
    session.setStoreFolder(folder);
    visit("A");
    auto reversible = mac::readPlistFile(root_.host(folder + "/ReversibleStore.plist"));
    auto persistent = mac::readPlistFile(root_.host(folder + "/PersistentStore.plist"));
    ASSERT_TRUE(reversible && persistent);
    // The whole file must equal the context in memory, not only the keys this test knows.
    EXPECT_EQ(*reversible, session.reversibleContext()->snapshot());
    EXPECT_EQ((*persistent)["Objects"].at(0)["Values"]["trail"], Value("A"));
    // The page history is saved as a second object beside the model's own, under the entity the
    // session adds.
    EXPECT_EQ((*reversible)["Objects"].at(1)["Entity"], Value("StateHistory"));
    EXPECT_EQ((*reversible)["Objects"].at(1)["Values"]["currentStateIdentifier"], Value("A"));

    session.resetAllValues();
    EXPECT_EQ(session.valueForReversibleKey("trail"), Value());
    EXPECT_EQ(session.valueForPersistentKey("trail"), Value());
    EXPECT_FALSE(session.valueForSessionDictionaryKey("trail").has_value());
    EXPECT_EQ(session.currentStateIdentifier(), "A");
    // The reset ran outside event(), so the main loop has to run before the file shows the emptied
    // store.
    mac::MainLoop::main().drain();
    EXPECT_EQ((*mac::readPlistFile(root_.host(folder + "/ReversibleStore.plist")))["Objects"].size(), 0u);
}

// Models that lack what the session needs: an Error line each, reads answer nothing, no crash.
TEST_F(WizardSessionTest, BrokenModelsGiveALogLineAndEmptyStores) {
    mac::ObjectModel clashing = wizardtest::sessionModel();
    // StateHistory is also the name of the session's own entity, so this model cannot be merged
    // with it.
    clashing.addEntity("StateHistory", {});
    const struct {
        const char* label;
        mac::ObjectModel model;
        const char* entity;
        const char* logged;
    } cases[] = {
        {"missing entity", wizardtest::sessionModel(), "Nowhere", "has no primary object"},
        {"empty model", mac::ObjectModel(), "Reversible", "has no primary object"},
        {"clashing model", clashing, "Reversible", "does not merge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WizardSession broken;
        broken.setInitialStateIdentifier("A");
        // Remembers the log's length so far, so that a line logged by an earlier case cannot
        // satisfy this one.
        const std::string before = log_.text();
        EXPECT_FALSE(broken.initReversibleDataWithModel(c.model, c.entity));
        EXPECT_FALSE(broken.initPersistentDataWithModel(mac::ObjectModel(), "Persistent"));
        EXPECT_NE(log_.text().substr(before.size()).find(c.logged), std::string::npos);
        EXPECT_EQ(broken.valueForReversibleKey("trail"), Value());
        EXPECT_EQ(broken.valueForPersistentKey("trail"), Value());
        EXPECT_EQ(broken.persistentData(), nullptr);
        event([&] { broken.setCurrentStateIdentifier("B"); });
        // The page history still works: the framework's own entity is always there.
        EXPECT_EQ(broken.currentStateIdentifier(), "B");
        // Undoing the only page entered leaves no stored page, so the initial "A" is answered
        // again.
        broken.rollBackThroughStateIdentifier("B");
        EXPECT_EQ(broken.currentStateIdentifier(), "A");
    }
    // A session never given models answers its initial page and undoes nothing.
    WizardSession bare;
    bare.setInitialStateIdentifier("A");
    // Nothing holds the history here, so the change is dropped and the rollback below finds no
    // page to report.
    bare.setCurrentStateIdentifier("B");
    bare.rollBackThroughStateIdentifier("B");
    EXPECT_EQ(bare.currentStateIdentifier(), "A");
    EXPECT_EQ(bare.lastStateIdentifierRolledBack(), std::nullopt);
    EXPECT_EQ(bare.valueForReversibleKey("trail"), Value());
}

} // namespace
