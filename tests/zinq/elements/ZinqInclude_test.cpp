// The Include element: content loaded by resource name through a parser of its own, failures reported and
// survived, resource ids limited to plain names, and include cycles and over-deep chains refused.

#include "zinq/elements/ZinqInclude.h"

#include "zinq/ZinqParserTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using parsertest::ParserTest;
using parsertest::UpperCaseLocalizer;

// Markup files are written to the test's file tree and offered by the host under their names; a
// parser loads the outer one, and the test looks at the returned tree, the reported assertions and
// the system log. Two kinds of failure are kept apart. An include that cannot load stays in its
// page as an empty element, while an expansion that passes a bound makes the whole load return
// null. Reports pile up until they are taken, so looping tests empty them before each load, and
// some load again afterwards to show that no state was left behind.
constexpr const char* kIncludeFailed = "Include failed to parse reference zinq file";

class ZinqIncludeTest : public ParserTest {
protected:
    // The log is read anew at each call and keeps earlier lines, so callers compare counts from
    // before and after, or expect none at all.
    std::string systemLog() const { return root.readFile("/private/var/log/system.log"); }
    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        // Each search goes on one character after the last match, so overlapping matches count
        // too: aa is found twice in aaa.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_F(ZinqIncludeTest, AKnownResourceBecomesTheOnlyChildAndJoinsTheIncludingTree) {
    file("Banner.zinq", R"(<VerticalPanel Id="banner"><Text Id="title">Welcome</Text></VerticalPanel>)");
    const auto localizer = std::make_shared<UpperCaseLocalizer>();
    const auto page = load("page.zinq", R"(<VerticalPanel Id="page">
  <Include Id="include" ResourceId="Banner.zinq"><Text Id="ignored">written inside</Text></Include>
  <Text Id="own">own text</Text>
</VerticalPanel>)",
                           localizer);
    ASSERT_TRUE(page);
    const auto include = page->findElementWithId("include");
    ASSERT_EQ(include->elementName(), "Include");
    // The Text written inside the include is not kept beside the loaded content: the root element
    // of Banner.zinq is the single child.
    ASSERT_EQ(include->childCount(), 1);
    const auto banner = include->childAtIndex(0);
    EXPECT_EQ(banner->elementId(), "banner");
    // The nested title reports the including page as its root, so lookups from the page reach into
    // the included content.
    EXPECT_EQ(page->findElementWithId("title")->root(), page);
    EXPECT_EQ(page->findElementWithId("ignored"), nullptr) << "the include is full";
    // The included file is read without the including parser's localizer.
    EXPECT_EQ(page->findElementWithId("title")->text(), "Welcome");
    // The upper-case result proves that the localizer was at work on this page, so the untouched
    // Welcome comes from the include's separate parser and not from an idle localizer.
    EXPECT_EQ(page->findElementWithId("own")->text(), "OWN TEXT");
    EXPECT_EQ(host->callsOf("resourceFileWithName").at(0).text, "Banner.zinq");
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqIncludeTest, AnIncludeThatCannotLoadIsReportedLoggedAndLeftEmpty) {
    file("Broken.zinq", "<VerticalPanel>");
    // The name is checked before the host is asked, so an id that is not a plain name gives two
    // reports, the reason and then the general failure, and no host call. An unknown or malformed
    // file passes the name check and gives the general report alone. The two dots are refused
    // although they contain no slash.
    const struct {
        const char* resourceId;
        bool hostAsked;
        std::vector<std::string> reported;
    } cases[] = {
        {"Unknown.zinq", true, {kIncludeFailed}},
        {"Broken.zinq", true, {kIncludeFailed}},
        {"", false, {"The resource id \"\" is not a plain file name; it is not loaded.", kIncludeFailed}},
        {"../Banner.zinq",
         false,
         {"The resource id \"../Banner.zinq\" is not a plain file name; it is not loaded.", kIncludeFailed}},
        {"sub/Banner.zinq",
         false,
         {"The resource id \"sub/Banner.zinq\" is not a plain file name; it is not loaded.", kIncludeFailed}},
        {"..", false, {"The resource id \"..\" is not a plain file name; it is not loaded.", kIncludeFailed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resourceId);
        host->clear();
        assertions.take();
        // Earlier passes have already written the same message, so only the increase of one counts
        // for this case.
        const std::size_t logged = occurrences(systemLog(), kIncludeFailed);
        const auto page = load("failing.zinq", std::string(R"(<VerticalPanel><Include Id="include" ResourceId=")") +
                                                   c.resourceId + R"("/><Text Id="after"/></VerticalPanel>)");
        ASSERT_TRUE(page) << "the including file still loads";
        EXPECT_EQ(page->findElementWithId("include")->childCount(), 0);
        EXPECT_TRUE(page->findElementWithId("after"));
        EXPECT_EQ(host->count("resourceFileWithName"), c.hostAsked ? 1u : 0u);
        // The lists are compared whole, which also fixes the order: the reason first, then the
        // include's own failure.
        EXPECT_EQ(assertions.failures, c.reported);
        EXPECT_EQ(occurrences(systemLog(), kIncludeFailed), logged + 1);
    }
}

TEST_F(ZinqIncludeTest, AnIncludeCycleIsRefusedOnceAndTheOuterTreeStaysWhole) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // the first is loaded
        std::vector<std::string> path;                          // Ids from the root down to the empty include
    } cases[] = {
        {"itself",
         {{"A.zinq",
           R"(<VerticalPanel Id="a"><Include Id="a-include" ResourceId="A.zinq"/><Text Id="a-after"/></VerticalPanel>)"}},
         {"a-include"}},
        {"through another",
         {{"A.zinq",
           R"(<VerticalPanel Id="a"><Include Id="a-include" ResourceId="B.zinq"/><Text Id="a-after"/></VerticalPanel>)"},
          {"B.zinq",
           R"(<VerticalPanel Id="b"><Text Id="b-before"/><Include Id="b-include" ResourceId="A.zinq"/><Text Id="b-after"/></VerticalPanel>)"}},
         {"a-include", "b", "b-include"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        assertions.take();
        // Both cases write an A.zinq with different content, so the files have to be written
        // inside the loop, just before their load.
        for (const auto& [name, markup] : c.files)
            file(name, markup);
        const auto page = parser()->loadFile(host->resourceFiles.at(c.files.front().first));
        ASSERT_TRUE(page);
        ZinqElement::Pointer empty = page;
        // Each search starts from the element found before, so the ids must lie below one another.
        // In the second case this walks from the page through a-include and b down to b-include,
        // the one that was refused.
        for (const std::string& id : c.path) {
            empty = empty->findElementWithId(id);
            ASSERT_TRUE(empty) << id;
        }
        EXPECT_EQ(empty->elementName(), "Include");
        EXPECT_EQ(empty->childCount(), 0);
        EXPECT_TRUE(page->findElementWithId("a-after"));
        if (c.files.size() > 1) {
            EXPECT_TRUE(page->findElementWithId("b-before"));
            EXPECT_TRUE(page->findElementWithId("b-after"));
        }
        const std::vector<std::string> reported = assertions.take();
        // One report names the file already being loaded and one comes from the include that asked
        // for it. In the second case a-include adds none, because B.zinq itself loaded; only
        // b-include inside it failed.
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0], "/private/tmp/zinq/A.zinq is already being loaded; a file that includes itself is not "
                               "loaded again.");
        EXPECT_EQ(reported[1], kIncludeFailed);
        // Nothing is left of the chain: the same file loads again.
        EXPECT_TRUE(parser()->loadFile(host->resourceFiles.at(c.files.front().first)));
    }
}

TEST_F(ZinqIncludeTest, AChainDeeperThanTheLimitIsCut) {
    // The chain runs five files past the limit, so it is the depth that ends it and not a file
    // that does not exist.
    const std::size_t files = ZinqParserImp::kMaximumLoadDepth + 5;
    for (std::size_t i = 0; i < files; ++i) {
        file("F" + std::to_string(i) + ".zinq",
             R"(<Include Id="i)" + std::to_string(i) + R"(" ResourceId="F)" + std::to_string(i + 1) + R"(.zinq"/>)");
    }
    const auto top = parser()->loadFile(host->resourceFiles.at("F0.zinq"));
    ASSERT_TRUE(top);
    // Counting starts at F0, so with a limit of 32 the files F0 to F31 load. The include i31 in
    // F31 is the deepest element, and its request for F32 is the one refused, which is why the
    // report names F32.
    const std::string last = "i" + std::to_string(ZinqParserImp::kMaximumLoadDepth - 1);
    const auto deepest = top->findElementWithId(last);
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->childCount(), 0);
    EXPECT_EQ(assertions.failures.front(), "/private/tmp/zinq/F" + std::to_string(ZinqParserImp::kMaximumLoadDepth) +
                                               ".zinq is not loaded: files are nested more than 32 deep.");
}

// Loads whose whole expansion passes a bound, as someone who can drop files in the markup folder would write
// them: every one stops at the bound, is reported once naming the file it was asked for, and answers none.
TEST_F(ZinqIncludeTest, AnExpansionPastItsBoundsIsAbandonedWhole) {
    const std::string over = std::to_string(ZinqParserImp::kMaximumLoadElements);
    const std::string overBytes = std::to_string(ZinqParserImp::kMaximumLoadBytes);
    // Half the byte bound and one, padded with a comment: two of them pass it.
    const std::string half = [] {
        const std::string open = "<VerticalPanel><!--", close = "--></VerticalPanel>";
        return open + std::string(ZinqParserImp::kMaximumLoadBytes / 2 + 1 - open.size() - close.size(), ' ') + close;
    }();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // the first is loaded
        std::string reported;
    } cases[] = {
        {"each file includes the next twice, 31 deep (2^31 copies of the last)",
         [] {
             // Some text of each file's own beside the includes brings the bound within a few hundred files.
             std::string own;
             // With the panel and the two includes, the fifteen texts bring each file to 18
             // elements.
             for (int i = 0; i < 15; ++i)
                 own += "<Text/>";
             std::vector<std::pair<std::string, std::string>> files;
             // D0 to D30 and the closing D31 make a chain of 32 files, just within the depth
             // limit, so the number of elements has to be what stops the load.
             for (int i = 0; i < 31; ++i) {
                 const std::string next = "D" + std::to_string(i + 1) + ".zinq";
                 files.emplace_back("D" + std::to_string(i) + ".zinq",
                                    R"(<VerticalPanel><Include ResourceId=")" + next + R"("/>)" + own +
                                        R"(<Include ResourceId=")" + next + R"("/></VerticalPanel>)");
             }
             files.emplace_back("D31.zinq", "<VerticalPanel/>");
             return files;
         }(),
         "/private/tmp/zinq/D0.zinq is not loaded: its markup and includes make more than " + over +
             " elements (passed in /private/tmp/zinq/D"},
        {"files nested 100 deep that include the next inside",
         [] {
             std::vector<std::pair<std::string, std::string>> files;
             // Each file adds 99 panels and the include inside them, 100 levels in all. No file
             // passes the bound alone; it is passed when the levels of N1 come on top of those of
             // N0, so nesting has to be counted across files.
             for (int i = 0; i < 3; ++i) {
                 std::string markup;
                 for (int level = 0; level < 99; ++level)
                     markup += "<VerticalPanel>";
                 markup += R"(<Include ResourceId="N)" + std::to_string(i + 1) + R"(.zinq"/>)";
                 for (int level = 0; level < 99; ++level)
                     markup += "</VerticalPanel>";
                 files.emplace_back("N" + std::to_string(i) + ".zinq", markup);
             }
             files.emplace_back("N3.zinq", "<VerticalPanel/>");
             return files;
         }(),
         "/private/tmp/zinq/N0.zinq is not loaded: its elements are nested more than " +
             std::to_string(ZinqParserImp::kMaximumNestingDepth) + " deep (passed in /private/tmp/zinq/N1.zinq)."},
        {"two includes of half the bytes each",
         {{"Halves.zinq",
           R"(<VerticalPanel><Include ResourceId="H1.zinq"/><Include ResourceId="H2.zinq"/></VerticalPanel>)"},
          {"H1.zinq", half},
          {"H2.zinq", half}},
         "/private/tmp/zinq/Halves.zinq is not loaded: its markup and includes are more than " + overBytes +
             " bytes (passed in /private/tmp/zinq/H2.zinq)."},
    };
    // The cases share no file names, so all their files can be written up front, and the small
    // page below can borrow H1.zinq.
    for (const auto& c : cases) {
        for (const auto& [name, markup] : c.files)
            file(name, markup);
    }
    // This page takes up one half of the byte bound, so it loads on its own but would be refused
    // if bytes from the load before were still counted.
    const std::string small = file("Small.zinq", R"(<VerticalPanel><Include ResourceId="H1.zinq"/></VerticalPanel>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        assertions.take();
        // Unlike a refused cycle, which leaves an empty include in a usable page, passing a bound
        // gives no tree at all.
        EXPECT_EQ(parser()->loadFile(host->resourceFiles.at(c.files.front().first)), nullptr);
        const std::vector<std::string> reported = assertions.take();
        ASSERT_EQ(reported.size(), 1u) << reported.back();
        // Only the beginning is compared, because the first case leaves open which of the D files
        // is being read when the element bound is passed.
        EXPECT_EQ(reported[0].substr(0, c.reported.size()), c.reported);
        EXPECT_EQ(occurrences(systemLog(), kIncludeFailed), 0u) << "the parser's report is the only one";
        // Nothing is left of the load: the next one has the whole budget again.
        EXPECT_TRUE(parser()->loadFile(small));
    }
}

} // namespace
