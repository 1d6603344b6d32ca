// The network choice page: the rows' titles, the list of the worker's networks and the whole name handed
// to a waiting worker, an empty list, the double click, and the rows in a Hebrew wizard.

#include "app/pages/QuestionPageFixture.h"

#include "app/pages/MultipleHotspotSSIDsFoundPageState.h"

namespace {

using pagetest::QuestionPageTest;

// Checks how a worker's list of networks becomes rows on a page and how the chosen row goes back
// as the worker's answer. A test first asks the question with the networks stored under a worker
// key, then makes the page and calls initializeUI, which fills the list. Selecting takes two
// steps, setting SelectedIndex and then passing a hit on the list to the page; a hit on the action
// button then submits the name.
const std::string kCircles = "\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF";

// Keeps the order of the names, which the reversal checks rely on. The entries share one BSSID, so
// only the SSID tells them apart.
mac::Value networksNamed(std::initializer_list<const char*> names) {
    mac::Value list(mac::Array{});
    for (const char* name : names)
        list.append(mac::Value::dictionary({{"SSID", std::string(name)}, {"BSSID", "00:11:22:33:44:55"}}));
    return list;
}

// A name shorter than five characters is shown whole and still gets all seven circles, so an empty
// name gives the circles alone.
TEST(MultipleHotspotRowTitle, ShowsTheLastFiveCharactersBehindSevenCircles) {
    struct Case {
        std::string ssid, shown;
    };
    const Case cases[] = {{"TarvolkAB12C", "AB12C"},
                          {"AB12C", "AB12C"},
                          {"AB", "AB"},
                          {"", ""},
                          {"Netz-Gr\u00F6\u00DFe1", "\u00F6\u00DFe1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ssid);
        const std::string expected =
            c.ssid == "Netz-Gr\u00F6\u00DFe1" ? kCircles + "r\u00F6\u00DFe1" : kCircles + c.shown;
        EXPECT_EQ(MultipleHotspotSSIDsFoundPageState::rowTitleForSSID(c.ssid), expected);
    }
}

class NetworkChoicePage : public QuestionPageTest {
protected:
    // The first-initialize mark belongs to the class and not to a page object, so without the
    // reset it would carry over from one test to the next.
    void SetUp() override {
        QuestionPageTest::SetUp();
        MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting();
    }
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
    // Row i stands for network 2 - i: row 0 is the last name given, TarvolkCCCCC, and row 2 the
    // first, TarvolkAAAAA.
    for (const Case& c : {Case{0, "TarvolkCCCCC"}, Case{1, "TarvolkBBBBB"}, Case{2, "TarvolkAAAAA"}}) {
        SCOPED_TRACE(c.selected);
        MultipleHotspotSSIDsFoundPageState::resetFirstInitializeForTesting();
        askQuestion(kHSCMultipleHotspotSSIDsFound, [networks](VazavevAduroroThreadObject& w) {
            w.setThreadObject(networks, WorkerKey::kMultipleHotspotNetworks);
        });
        // The wizard's configuration at start leaves the list as it is.
        auto list = wizard_->findElementWithId("AvailableHotspots");
        ASSERT_TRUE(list);
        const int before = list->childCount();
        auto page = makePage<MultipleHotspotSSIDsFoundPageState>("MultipleHotspotSSIDsFoundPage");
        EXPECT_EQ(list->childCount(), before);
        page->initializeUI();
        // The exact comparison checks the order and also fails if rows from an earlier round stay
        // beside the new ones.
        EXPECT_EQ(rowTitles(list),
                  (std::vector<std::string>{kCircles + "CCCCC", kCircles + "BBBBB", kCircles + "AAAAA"}));
        EXPECT_EQ(list->intValueForProperty("SelectedIndex"), 0);
        EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "true");
        list->setProperty(std::to_string(c.selected), "SelectedIndex");
        EXPECT_TRUE(page->handleControlHit(list));
        EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
        EXPECT_EQ(globalBinding("Working"), "true");
        ASSERT_TRUE(workerTookAnswer());
        // The row showed only the last five characters, so the full SSID must come from the
        // worker's list and not from the row's title.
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
    EXPECT_EQ(list->childAtIndex(0)->stringValueForProperty("Text"), kCircles + "Tk");
    // A Ctrl-click clears the selection.
    list->setProperty(std::string("-1"), "SelectedIndex");
    EXPECT_TRUE(page->handleControlHit(list));
    EXPECT_EQ(pageBinding(*page, "NextButtonEnabled"), "false");
    // The hit counts as handled although nothing is submitted: Working stays unset and the
    // question stays open, so the later press can still answer it.
    EXPECT_TRUE(page->handleControlHit(wizard_->actionButton()));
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
    // No question was asked in this test, and the button hit is reported as not handled, unlike
    // the press without a selection above.
    EXPECT_FALSE(page->handleControlHit(wizard_->actionButton()));
    // A double click on the list is claimed even with no rows in it, while one on the button is
    // not.
    EXPECT_TRUE(page->handleControlDoubleClicked(list));
    EXPECT_FALSE(page->handleControlDoubleClicked(wizard_->actionButton()));
}

TEST_F(NetworkChoicePage, NamesReadLeftToRightInAHebrewWizard) {
    // Set before the page is made, so that the rows are built under the Hebrew locale.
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
    EXPECT_EQ(row->intValueForProperty("HorizontalAlignment"), 2);
    HSResourceLoader::resourceLoader()->setLcid(1033);
}

} // namespace
