// The XPath conveniences on a parsed document's elements: attribute values, children by name, and the one node
// an expression navigates to, with the assertion the thread's handler reports when there is none or several.

#include "platform/xml/NSXMLElement_Extension.h"

#include "mac/SystemLog.h"
#include "platform/util/TeskAssertionHandler.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Xml = NSXMLElement_Extension;

// Holds the shapes the lookups must tell apart: an empty attribute, two State children with
// another element between them, two identical Item elements, and a SubItem whose name merely
// contains "Item".
const char* const kNavigatedDocument = R"(<ShowAll>
  <Item Name="Welcome" ResourceId="Welcome.zinq" Note="">
    <State Name="Plain"><SetPage PageId="WelcomePane"/></State>
    <SetProperty TargetId="Title"/>
    <State Name="Sheet"/>
  </Item>
  <Item Name="Twice"/>
  <Item Name="Twice"/>
  <SubItem ResourceId="Ask.zinq"><State Name="Shown"/></SubItem>
</ShowAll>)";

// Gives each test a parsed document and a thread handler that logs assertions instead of throwing
// them. The tests then read those reports back from the log file through takeAssertions.
class NavigatedXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        mac::SystemLog::setEchoToStderr(false);
        // Has to be in place before any lookup: without a handler, a lookup with no match throws
        // TeskAssertionFailure, as the last test of this file shows.
        TeskAssertionHandler::installForCurrentThread();
        document = mac::XmlDocument::fromString(kNavigatedDocument);
        // A fatal failure here returns before the empty optional would be dereferenced, and
        // GoogleTest then skips the test body.
        ASSERT_TRUE(document);
        root = document->rootElement();
    }
    // Undoes the settings that outlive the fixture. A handler left on the thread would make the
    // test without a handler see no exception.
    void TearDown() override {
        TeskAssertionHandler::uninstallForCurrentThread();
        mac::SystemLog::setEchoToStderr(true);
    }
    // The descriptions of the assertions nodeForXPath reported since the last call (each console line after its
    // time stamp and process).
    std::vector<std::string> takeAssertions() {
        const std::string console = tempRoot.readFile(mac::SystemLog::logFileMacPath());
        std::vector<std::string> lines;
        // Splits the unread part of the log into lines. A last line without a newline is taken
        // too, and then ends the loop.
        for (std::size_t at = seen; at < console.size();) {
            const std::size_t end = console.find('\n', at);
            const std::string line = console.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Cuts everything up to and including the first "] ", which is where the stamp ends; a
            // line without it is kept whole.
            const std::size_t text = line.find("] ");
            lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
            at = end == std::string::npos ? console.size() : end + 1;
        }
        // Moves the mark to the end of what was read, so the next call returns newer reports only.
        seen = console.size();
        std::vector<std::string> reports;
        // A report takes two lines, the failure header and then its description. The bound i + 1
        // keeps the description within the vector, and the increment inside the loop steps over
        // it.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].starts_with("*** Assertion failure in - [NSXMLElement nodeForXPath:error:], "))
                reports.push_back(lines[++i]);
        return reports;
    }

    testsupport::TempRoot tempRoot;
    std::optional<mac::XmlDocument> document;
    std::shared_ptr<mac::XmlNode> root;
    // Byte offset in the log up to which takeAssertions has already read.
    std::size_t seen = 0;
};

TEST_F(NavigatedXmlTest, AttributeValuesAndChildrenByName) {
    const std::shared_ptr<mac::XmlNode> welcome = root->children.front();
    EXPECT_EQ(Xml::valueFromAttributeName(*welcome, "ResourceId"), "Welcome.zinq");
    // An attribute that is present but empty gives "", whereas a missing one gives no value.
    EXPECT_EQ(Xml::valueFromAttributeName(*welcome, "Note"), "");
    EXPECT_EQ(Xml::valueFromAttributeName(*welcome, "Missing"), std::nullopt);
    EXPECT_EQ(Xml::valueFromAttributeName(*welcome, "name"), std::nullopt); // names are case-sensitive

    std::vector<std::string> states;
    for (const auto& state : Xml::enumerateChildrenByName(*welcome, "State"))
        states.push_back(*Xml::valueFromAttributeName(*state, "Name"));
    EXPECT_EQ(states, (std::vector<std::string>{"Plain", "Sheet"}));
    // Welcome and the two elements named Twice; SubItem is not counted because the whole element
    // name must match.
    EXPECT_EQ(Xml::enumerateChildrenByName(*root, "Item").size(), 3u);
    EXPECT_TRUE(Xml::enumerateChildrenByName(*root, "State").empty()) << "children only, not deeper";
    EXPECT_TRUE(takeAssertions().empty());
}

TEST_F(NavigatedXmlTest, OneMatchIsTheAnswerNoneOrSeveralAreReported) {
    const std::shared_ptr<mac::XmlNode> welcome = root->children.front();
    // One lookup: the node it starts from, the expression, the expected answer and the exact
    // reports it should leave in the log.
    struct Case {
        const char* name;
        std::shared_ptr<mac::XmlNode> context;
        std::string xpath;
        // The element's "Name" or the attribute's value; empty for no answer.
        std::string answer;
        std::vector<std::string> assertions;
    };
    // The last row is valid XPath outside what the lookup supports, and it is reported like an
    // expression without a match.
    const Case cases[] = {
        {"one", root, "//Item[@Name='Welcome']/State[@Name='Sheet']", "Sheet", {}},
        {"one relative", welcome, "./State[@Name='Plain']", "Plain", {}},
        {"an attribute", welcome, "./State/SetPage/@PageId", "WelcomePane", {}},
        {"none",
         root,
         "//Item[@Name='Welcome']/State[@Name='Asking']",
         "",
         {"No matches for navigated xpath '//Item[@Name='Welcome']/State[@Name='Asking']'"}},
        {"a missing attribute",
         welcome,
         "./State[@Name='Sheet']/SetPage/@PageId",
         "",
         {"No matches for navigated xpath './State[@Name='Sheet']/SetPage/@PageId'"}},
        {"two: the first",
         root,
         "//Item[@Name='Twice']",
         "Twice",
         {"Multiple matches for navigated xpath '//Item[@Name='Twice']'"}},
        {"outside the subset", root, "/ShowAll", "", {"No matches for navigated xpath '/ShowAll'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A result carries either an attribute's value or an element. For an element its Name
        // stands in as the answer, with "?" marking one that has none, so it cannot be mistaken
        // for the empty answer of a failed lookup.
        const std::optional<mac::XmlXPathResult> found = Xml::nodeForXPath(c.context, c.xpath);
        std::string answer;
        if (found)
            answer = found->attributeValue ? *found->attributeValue
                                           : Xml::valueFromAttributeName(*found->element, "Name").value_or("?");
        EXPECT_EQ(answer, c.answer);
        // Comparing the whole list also proves that a single match reports nothing. The call must
        // run once per case, or its reports would turn up in the next one.
        EXPECT_EQ(takeAssertions(), c.assertions);
    }
    // Of two matches the first in document order.
    const auto twice = Xml::nodeForXPath(root, "//Item[@Name='Twice']");
    ASSERT_TRUE(twice);
    // Both candidates have the Name "Twice", so only the node's identity shows which was chosen;
    // index 1 is the first of them, straight after Welcome.
    EXPECT_EQ(twice->element, root->children.at(1));
    takeAssertions();

    std::string error;
    EXPECT_FALSE(Xml::nodeForXPath(root, "/ShowAll", &error));
    EXPECT_NE(error.find("/ShowAll"), std::string::npos);
    error.clear();
    // SubItem is not below welcome but beside it: an expression starting with // searches the
    // whole document whatever the context node. A successful lookup leaves the error text empty.
    EXPECT_TRUE(Xml::nodeForXPath(welcome, "//SubItem[@ResourceId='Ask.zinq']", &error));
    EXPECT_TRUE(error.empty());
}

// Uses no fixture, so no handler is installed on the thread and a failed lookup ends in an
// exception.
TEST(NavigatedXmlWithoutHandler, NoMatchRaisesTheDefaultAssertionFailure) {
    const auto document = mac::XmlDocument::fromString("<A><B/></A>");
    ASSERT_TRUE(document);
    EXPECT_THROW(Xml::nodeForXPath(document->rootElement(), "./C"), TeskAssertionFailure);
    EXPECT_NO_THROW(Xml::nodeForXPath(document->rootElement(), "./B"));
}

} // namespace
