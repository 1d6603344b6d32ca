// A page holding every content kind (tests/data/zinq/ContentKinds.zinq) and a window root holding a dialog root
// (ContentWindow.zinq) load with the real kinds: no placeholder block, no "Can't load class" report for them.

#include "zinq/ZinqMarkupTestSupport.h"
#include "zinq/element/ZinqBaseElement.h"
#include "zinq/parser/ZinqInitialize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using markuptest::MarkupTest;

// Registers the content element kinds afresh and loads two pages that use them, checking that the
// loaded elements answer to their own names. The first test searches the recorded reports for a
// load failure naming a kind of this set. The second flattens a loaded tree with collectNames,
// compares it with the names written out per page, then gives the root to the host and lays it
// out.
const std::set<std::string> kContentKinds = {"Window",          "TeskWizard",   "TeskDialog",
                                             "BackgroundImage", "RtfViewer",    "WebBrowser",
                                             "ScrollPanel",     "VerticalLine", "HorizontalLine"};

// Pre-order walk: a parent's name goes in before those of its children, which is why
// ContentWindow.zinq reads Window, TeskDialog, RtfViewer.
void collectNames(const std::shared_ptr<ZinqElement>& element, std::vector<std::string>& names) {
    names.push_back(element->elementName());
    for (const auto& child : element->children())
        collectNames(child, names);
}

class ZinqContentKindsPageTest : public MarkupTest {};

TEST_F(ZinqContentKindsPageTest, TheContentKindsAreRegisteredWithoutAReport) {
    ZinqTerminate();
    {
        // Has to stand before ZinqInitialize runs, or reports made during registration would not
        // land in its list.
        ZinqAssertionRecorder registering;
        ZinqInitialize();
        for (const std::string& kind : kContentKinds) {
            SCOPED_TRACE(kind);
            EXPECT_EQ(
                std::find(registering.failures.begin(), registering.failures.end(), "Can't load class Zinq" + kind),
                registering.failures.end());
        }
    }
}

TEST_F(ZinqContentKindsPageTest, EveryKindOfThePagesLoadsAsItself) {
    page("Licence.rtf");
    const struct {
        const char* file;
        std::vector<std::string> names; // in document order
    } cases[] = {
        {"ContentKinds.zinq",
         {"TeskWizard", "BackgroundImage", "VerticalPanel", "HorizontalLine", "HorizontalPanel", "VerticalLine",
          "RtfViewer", "ScrollPanel", "WebBrowser", "TeskDialog"}},
        {"ContentWindow.zinq", {"Window", "TeskDialog", "RtfViewer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto root = load(page(c.file));
        ASSERT_TRUE(root);
        std::vector<std::string> names;
        collectNames(root, names);
        EXPECT_EQ(names, c.names) << "a placeholder answers \"ColoredBlock\"";
        host->setRoot(root);
        root->updateLayoutAll();
        EXPECT_FALSE(std::dynamic_pointer_cast<ZinqBaseElement>(root)->outermostView() == nullptr);
    }
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(assertions.failures.empty()) << assertions.failures.front();
}

} // namespace
