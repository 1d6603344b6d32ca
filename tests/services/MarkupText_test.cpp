/*
 * Runs two text helpers over tables of inputs and expected results: one turns entities and line
 * break elements into plain characters, the other replaces each occurrence of a search text. Both
 * take and return an optional string, so absent text stays absent and is kept apart from empty
 * text. The expected values pin the order of the steps, since a second pass over text already
 * converted would change the result.
 */
#include "services/MarkupText.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkupText, UnescapesEachEntityOnceAndLineBreaksLast) {
    const struct {
        const char* text;
        const char* plain;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"It&apos;s &quot;on&quot;", "It's \"on\""},
        {"a &lt;b&gt; &amp; c", "a <b> & c"},
        {"10&#160;GB", "10\xC2\xA0GB"},
        {"one<LineBreak/>two<LineBreak/><LineBreak/>", "one\ntwo\n\n"},
        // An escaped ampersand stays an ampersand, whatever follows it.
        {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;apos;&amp;#160;", "&apos;&#160;"},
        {"&lt;LineBreak/&gt;", "\n"}, // the element is replaced after the entities
        {"&&amp;;", "&&;"},
        {"&unknown; &amp", "&unknown; &amp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnescapeMarkupText(std::string(c.text)), std::optional<std::string>(c.plain));
    }
    EXPECT_EQ(UnescapeMarkupText(std::nullopt), std::nullopt);
}

// The search resumes behind the inserted text, so "aaa" with "a" replaced by "aa" takes three
// replacements and ends with six letters. An empty search text matches nothing and leaves "abc" as
// it was.
TEST(MarkupText, ReplaceAllOccurrencesGoesOnAfterEachReplacement) {
    const struct {
        const char *search, *text, *replacement, *result;
    } cases[] = {
        {"ab", "xabyabz", "-", "x-y-z"}, {"ab", "aabb", "", "ab"}, // what the removal joins is not searched again
        {"a", "aaa", "aa", "aaaaaa"},                              // a replacement holding the search text ends
        {"x", "abc", "y", "abc"},        {"", "abc", "y", "abc"},  {"abc", "abc", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " in " + c.text);
        EXPECT_EQ(ReplaceAllOccurrences(c.search, std::string(c.text), c.replacement),
                  std::optional<std::string>(c.result));
    }
    EXPECT_EQ(ReplaceAllOccurrences("a", std::nullopt, "b"), std::nullopt);
}

} // namespace
