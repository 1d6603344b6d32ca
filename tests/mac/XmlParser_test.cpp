#include "mac/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every event as one line: "<name a=v ...>" for a start, "</name>" for an end.
std::vector<std::string> events(const std::string& document, bool* ok, mac::XmlParseError* error = nullptr,
                                const char* encoding = nullptr) {
    std::vector<std::string> seen;
    mac::XmlParser parser(encoding);
    parser.didStartElement = [&](const std::string& name, const mac::XmlAttributes& attributes) {
        std::string line = "<" + name;
        for (const auto& [key, value] : attributes)
            line += " " + key + "=" + value;
        seen.push_back(line + ">");
    };
    parser.didEndElement = [&](const std::string& name) { seen.push_back("</" + name + ">"); };
    *ok = parser.parse(document, error);
    return seen;
}

TEST(XmlParser, ReportsElementsAndAttributesInDocumentOrder) {
    bool ok = false;
    auto seen = events("<?xml version=\"1.0\"?>\n<!-- c --><a z=\"1\" b=\"x &amp; y\">text<b/><c q=''>t</c></a>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"<a z=1 b=x & y>", "<b>", "</b>", "<c q=>", "</c>", "</a>"}));
}

TEST(XmlParser, FailuresSayWhatAndWhere) {
    struct Case {
        const char* document;
        const char* message;
        unsigned long line;
        unsigned long column;
    } cases[] = {
        {"", "no element found", 1, 0},
        {"<a>\n  <b></a>", "mismatched tag", 2, 7},
        {"<a/><b/>", "junk after document element", 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        bool ok = true;
        mac::XmlParseError error;
        events(c.document, &ok, &error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
    }
}

TEST(XmlParser, ADocumentLongerThanOneSliceIsReadWhole) {
    std::string document = "<list>";
    for (int i = 0; i < 20000; ++i)
        document += "<item n=\"" + std::to_string(i) + "\"/>\n";
    bool ok = false;
    auto seen = events(document + "</list>", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(seen.size(), 2u + 2 * 20000);
    EXPECT_EQ(seen[2 * 19999 + 1], "<item n=19999>");
    mac::XmlParseError error;
    events(document + "</lost>", &ok, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.message, "mismatched tag");
    EXPECT_EQ(error.line, 20001u);
}

TEST(XmlParser, AGivenEncodingOverridesTheDeclaration) {
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\"/>";
    bool ok = false;
    EXPECT_EQ(events(latin1, &ok), (std::vector<std::string>{"<a v=\xC3\xA9>", "</a>"}));
    EXPECT_TRUE(ok);
    mac::XmlParseError error;
    events(latin1, &ok, &error, "UTF-8");
    EXPECT_FALSE(ok) << "a lone 0xE9 is not UTF-8";
}

} // namespace
