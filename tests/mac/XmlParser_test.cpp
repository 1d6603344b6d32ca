/*
 * Checks an XML parser that reports a document through callbacks for element starts, element ends
 * and character data, and returns a failure as a message with a line and a column. The tests of
 * structure, errors and encodings go through a helper that flattens the callbacks into a list of
 * strings, so order, nesting and attributes are compared at once. The tests of text and files set
 * the callbacks themselves, and those that touch files work beneath a temporary root that must
 * exist before any path is mapped.
 */
#include "mac/XmlParser.h"

#include "mac/PlatformRoot.h"
#include "support/TempRoot.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace {

// Every event as one line: "<name a=v ...>" for a start, "</name>" for an end.
std::vector<std::string> events(const std::string& document, bool* ok, mac::XmlParseError* error = nullptr,
                                const char* encoding = nullptr) {
    std::vector<std::string> seen;
    // A null encoding leaves the choice to the document's own declaration; a name given here
    // overrides it.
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
    // The attribute z stands before b, so sorted attributes would fail the comparison. The comment
    // and the text leave no line, and <b/> yields both a start and an end.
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
    // One start and one end for each item, plus the two of the list itself.
    ASSERT_EQ(seen.size(), 2u + 2 * 20000);
    // Index 0 is the start of the list, so item i starts at 2 * i + 1; the last one, 19999, is at
    // 39999.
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
    // The value comes out as UTF-8: the single byte E9 has become the pair C3 A9.
    EXPECT_EQ(events(latin1, &ok), (std::vector<std::string>{"<a v=\xC3\xA9>", "</a>"}));
    EXPECT_TRUE(ok);
    mac::XmlParseError error;
    // Read as UTF-8, E9 opens a three-byte sequence, but a quote follows it, so the same document
    // now fails.
    events(latin1, &ok, &error, "UTF-8");
    EXPECT_FALSE(ok) << "a lone 0xE9 is not UTF-8";
}

TEST(XmlParser, CharacterDataArrivesBetweenTheElementsItBelongsTo) {
    std::vector<std::string> seen;
    mac::XmlParser parser;
    parser.didStartElement = [&](const std::string& name, const mac::XmlAttributes&) { seen.push_back("<" + name); };
    parser.didEndElement = [&](const std::string& name) { seen.push_back("/" + name); };
    std::string text;
    parser.foundCharacters = [&](std::string_view characters) { text += characters; };
    // Pieces of one run are appended; the caller decides what a run is (here: until the next end).
    auto flush = parser.didEndElement;
    // The first handler was copied into flush before this one replaces it, so the text can be put
    // in front of the end that flush still reports. Starts do not clear the text, which is why " x
    // & " and "8" come out as one run at the end of b.
    parser.didEndElement = [&](const std::string& name) {
        seen.push_back("'" + text + "'");
        text.clear();
        flush(name);
    };
    ASSERT_TRUE(parser.parse("<a> x &amp; <b>8</b>\n<![CDATA[<y>]]></a>"));
    EXPECT_EQ(seen, (std::vector<std::string>{"<a", "<b", "' x & 8'", "/b", "'\n<y>'", "/a"}));
}

TEST(XmlParser, ExternalEntitiesAreRefusedNeverRead) {
    testsupport::TempRoot root;
    {
        // The inner block closes the stream, so the text is on disk before a parser runs;
        // otherwise its absence from the result would prove nothing.
        std::ofstream secret(mac::PlatformRoot::map("/secret.txt"));
        secret << "do not read";
    }
    const std::string path = mac::PlatformRoot::map("/secret.txt").string();
    // Referring to an external entity in content fails the parse, while an external parameter
    // entity or subset is passed over and the document still parses. The internal entity shows
    // that entities as such still work.
    struct Case {
        const char* name;
        std::string document;
        bool parses;
    } cases[] = {
        {"general entity in content", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + path + "\">]><a>&e;</a>", false},
        {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + path + "\"> %p;]><a/>", true},
        {"external subset", "<!DOCTYPE a SYSTEM \"file://" + path + "\"><a/>", true},
        {"internal entity", "<!DOCTYPE a [<!ENTITY e \"fine\">]><a>&e;</a>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        mac::XmlParser parser;
        parser.foundCharacters = [&](std::string_view characters) { text += characters; };
        EXPECT_EQ(parser.parse(c.document), c.parses);
        EXPECT_EQ(text.find("do not read"), std::string::npos);
    }
}

TEST(XmlParser, ParseFileReadsBeneathTheRootOnly) {
    testsupport::TempRoot root;
    {
        std::ofstream file(mac::PlatformRoot::map("/list.xml"));
        file << "<list><item/></list>";
    }
    int starts = 0;
    mac::XmlParser parser;
    parser.didStartElement = [&](const std::string&, const mac::XmlAttributes&) { ++starts; };
    EXPECT_TRUE(parser.parseFile("/list.xml"));
    EXPECT_EQ(starts, 2);
    // A missing file, a path that climbs out of the root, a relative path and the root directory
    // itself are all refused.
    for (const char* path : {"/missing.xml", "/../outside.xml", "relative.xml", "/"}) {
        SCOPED_TRACE(path);
        mac::XmlParseError error;
        EXPECT_FALSE(parser.parseFile(path, &error));
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(error.line, 0u) << error.message;
    }
}

} // namespace
