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

constexpr const char* kIncludeFailed = "Include failed to parse reference zinq file";

class ZinqIncludeTest : public ParserTest {
protected:
    std::string systemLog() const { return root.readFile("/private/var/log/system.log"); }
    static std::size_t occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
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
    ASSERT_EQ(include->childCount(), 1);
    const auto banner = include->childAtIndex(0);
    EXPECT_EQ(banner->elementId(), "banner");
    EXPECT_EQ(page->findElementWithId("title")->root(), page);
    EXPECT_EQ(page->findElementWithId("ignored"), nullptr) << "the include is full";
    // The included file is read without the including parser's localizer.
    EXPECT_EQ(page->findElementWithId("title")->text(), "Welcome");
    EXPECT_EQ(page->findElementWithId("own")->text(), "OWN TEXT");
    EXPECT_EQ(host->callsOf("resourceFileWithName").at(0).text, "Banner.zinq");
    EXPECT_TRUE(assertions.failures.empty());
}

TEST_F(ZinqIncludeTest, AnIncludeThatCannotLoadIsReportedLoggedAndLeftEmpty) {
    file("Broken.zinq", "<VerticalPanel>");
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
        const std::size_t logged = occurrences(systemLog(), kIncludeFailed);
        const auto page = load("failing.zinq", std::string(R"(<VerticalPanel><Include Id="include" ResourceId=")") +
                                                   c.resourceId + R"("/><Text Id="after"/></VerticalPanel>)");
        ASSERT_TRUE(page) << "the including file still loads";
        EXPECT_EQ(page->findElementWithId("include")->childCount(), 0);
        EXPECT_TRUE(page->findElementWithId("after"));
        EXPECT_EQ(host->count("resourceFileWithName"), c.hostAsked ? 1u : 0u);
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
        for (const auto& [name, markup] : c.files)
            file(name, markup);
        const auto page = parser()->loadFile(host->resourceFiles.at(c.files.front().first));
        ASSERT_TRUE(page);
        ZinqElement::Pointer empty = page;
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
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0], "/private/tmp/zinq/A.zinq is already being loaded; a file that includes itself is not "
                               "loaded again.");
        EXPECT_EQ(reported[1], kIncludeFailed);
        // Nothing is left of the chain: the same file loads again.
        EXPECT_TRUE(parser()->loadFile(host->resourceFiles.at(c.files.front().first)));
    }
}

TEST_F(ZinqIncludeTest, AChainDeeperThanTheLimitIsCut) {
    const std::size_t files = ZinqParserImp::kMaximumLoadDepth + 5;
    for (std::size_t i = 0; i < files; ++i) {
        file("F" + std::to_string(i) + ".zinq",
             R"(<Include Id="i)" + std::to_string(i) + R"(" ResourceId="F)" + std::to_string(i + 1) + R"(.zinq"/>)");
    }
    const auto top = parser()->loadFile(host->resourceFiles.at("F0.zinq"));
    ASSERT_TRUE(top);
    const std::string last = "i" + std::to_string(ZinqParserImp::kMaximumLoadDepth - 1);
    const auto deepest = top->findElementWithId(last);
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->childCount(), 0);
    EXPECT_EQ(assertions.failures.front(), "/private/tmp/zinq/F" + std::to_string(ZinqParserImp::kMaximumLoadDepth) +
                                               ".zinq is not loaded: files are nested more than 32 deep.");
}

} // namespace
