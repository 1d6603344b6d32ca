// The installation choice page: the installed tool's model names, the choice handed to a waiting worker,
// and the page shown twice at most.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/ChangeInstalledToolAssociationPageState.h"

namespace {

using pagetest::WirelessPages;

// Checks the installation choice page in two parts: the pure mapping from a model to its shown
// name, and the round trip of a question. In the latter the worker asks, the page is set up and
// run, an element is selected, and the action button hands the choice back to the worker, where it
// is read as a flag.
TEST_F(WirelessPages, InstalledToolModelNames) {
    auto page = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    struct Case {
        std::optional<std::string> model;
        std::optional<std::string> shown;
    };
    // Matching is case-sensitive: "Vd52" has a name of its own, while "vd52" falls through to the
    // general form and becomes "Tarvolk vd52". No model gives no name, not an empty one.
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
    auto page = makePage<ChangeInstalledToolAssociationPageState>("ChangeInstalledToolAssociationPage");
    for (const Case& c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.change);
        EXPECT_TRUE(page->shouldEnterState());
        askQuestion(kHSCOverwriteInstall);
        page->initializeUI();
        page->run();
        EXPECT_EQ(pageBinding(*page, "CloseFlowButtonEnabled"), "true");
        page->findStateElementWithId("ChangeInstalledToolAssociation")
            ->setProperty(std::string(c.change ? "true" : "false"), "Selected");
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        ASSERT_TRUE(workerTookAnswer());
        EXPECT_EQ(answeredFlag(WorkerKey::kOverwriteInstall), c.change);
    }
    // Both rounds used the same page, so its count went from 0 to 2 and a third entry is refused.
    EXPECT_EQ(page->countPageViews, 2u);
    EXPECT_FALSE(page->shouldEnterState());
}

} // namespace
