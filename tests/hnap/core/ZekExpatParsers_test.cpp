#include "hnap/core/ZekExpatParsers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// What a parse saw: each start and end with its expanded name, and the text.
struct Seen {
    std::vector<std::string> events;
    bool stopAtFirstEnd = false;
    XML_Parser parser = nullptr;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    static_cast<Seen*>(data)->events.push_back(std::string("<") + name);
}
void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto* seen = static_cast<Seen*>(data);
    seen->events.push_back(std::string("/") + name);
    if (seen->stopAtFirstEnd)
        XML_StopParser(seen->parser, XML_FALSE);
}
void XMLCALL onText(void* data, const XML_Char* text, int length) {
    static_cast<Seen*>(data)->events.push_back(std::string(text, static_cast<size_t>(length)));
}

const char kGood[] = "<r xmlns=\"urn:a\"><v>1</v></r>";

// Parses the whole text in one piece and the end; the events and whether expat accepted it.
bool parseAll(XML_Parser parser, Seen& seen, const std::string& text) {
    seen.parser = parser;
    XML_SetUserData(parser, &seen);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    return XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_FALSE) == XML_STATUS_OK &&
           XML_Parse(parser, "", 0, XML_TRUE) == XML_STATUS_OK;
}

// A kept parser comes back clean whatever its previous parse left behind: no handlers of the old
// parse are called, no open element or error carries over, names are split with the separator.
TEST(ZekExpatParsers, AKeptParserStartsEachParseClean) {
    struct Case {
        const char* name;
        std::string before; // fed without an end
        bool stop;          // a handler stops the parse
        bool end;           // the end is fed too
    };
    const Case cases[] = {
        {"a finished parse", kGood, false, true},
        {"malformed text", "<r><v></r>", false, true},
        {"stopped by a handler", kGood, true, false},
        {"left in the middle of an element", "<r xmlns=\"urn:b\"><v>12", false, false},
        {"an undeclared prefix", "<p:r/>", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XML_Parser first = Zek_AcquireExpatParser('!');
        ASSERT_NE(first, nullptr);
        Seen old;
        old.parser = first;
        old.stopAtFirstEnd = c.stop;
        XML_SetUserData(first, &old);
        XML_SetElementHandler(first, onStart, onEnd);
        XML_SetCharacterDataHandler(first, onText);
        XML_Parse(first, c.before.data(), static_cast<int>(c.before.size()), XML_FALSE);
        if (c.end)
            XML_Parse(first, "", 0, XML_TRUE);
        Zek_ReleaseExpatParser(first, '!');
        const size_t oldEvents = old.events.size();

        XML_Parser again = Zek_AcquireExpatParser('!');
        EXPECT_EQ(again, first); // the thread's kept parser
        EXPECT_EQ(XML_GetErrorCode(again), XML_ERROR_NONE);
        Seen seen;
        EXPECT_TRUE(parseAll(again, seen, kGood));
        EXPECT_EQ(seen.events, (std::vector<std::string>{"<urn:a!r", "<urn:a!v", "1", "/urn:a!v", "/urn:a!r"}));
        EXPECT_EQ(old.events.size(), oldEvents);
        Zek_ReleaseExpatParser(again, '!');
    }
}

// A kept parser of another separator is not handed out for this one; two parsers at once on one
// thread are two parsers, and the one given back second is freed (no leak under the sanitizer).
TEST(ZekExpatParsers, SeparatorsAndParsersAtOnce) {
    XML_Parser bang = Zek_AcquireExpatParser('!');
    Zek_ReleaseExpatParser(bang, '!');
    XML_Parser bar = Zek_AcquireExpatParser('|');
    Seen seen;
    EXPECT_TRUE(parseAll(bar, seen, kGood));
    EXPECT_EQ(seen.events.front(), "<urn:a|r");

    XML_Parser second = Zek_AcquireExpatParser('|');
    EXPECT_NE(second, bar);
    Seen other;
    EXPECT_TRUE(parseAll(second, other, kGood));
    EXPECT_EQ(other.events.back(), "/urn:a|r");
    Zek_ReleaseExpatParser(bar, '|');
    Zek_ReleaseExpatParser(second, '|');
    Zek_ReleaseExpatParser(nullptr, '|');
}

// Every parser gets a salt of its own, never 0 (0 would make expat draw one with a system call).
TEST(ZekExpatParsers, SaltsAreNonZeroAndDiffer) {
    std::set<unsigned long> salts;
    for (int i = 0; i < 10000; ++i) {
        unsigned long salt = Zek_NextExpatHashSalt();
        EXPECT_NE(salt, 0u);
        salts.insert(salt);
    }
    EXPECT_EQ(salts.size(), 10000u);
}

} // namespace
