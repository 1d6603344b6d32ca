// HTML escaping with break opportunities.

#include "platform/codec/HtmlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A count of 0 means no break marks. Otherwise the first comes after count characters and later
// runs hold one more, so "abcdefgh" with 3 splits as 3, 4 and 1. An escaped character counts once,
// and no mark is put at the very end.
TEST(HtmlEscape, WideTable) {
    struct Case {
        const wchar_t* in;
        size_t count;
        std::wstring out;
    } cases[] = {
        {L"a<b", 0, L"a&lt;b"},
        {L"   ", 0, L" &nbsp;&nbsp;"},
        {L"abcdefgh", 3, L"abc<wbr/>defg<wbr/>h"},
        {L"abc", 3, L"abc"},
        {L"&\"'>", 0, L"&amp;&quot;&#39;&gt;"},
        {L"a  b c", 0, L"a &nbsp;b c"},
        {L"ab cd ef", 2, L"ab<wbr/> cd<wbr/> ef"}, // the space is counted before it restarts the run
        {L"abcdef", 2, L"ab<wbr/>cde<wbr/>f"},
        {L"a&b&c", 2, L"a&amp;<wbr/>b&amp;c"},
        {L"\u00E9\u00E9\u00E9", 0, L"\u00E9\u00E9\u00E9"},
        {L"", 3, L""},
        {nullptr, 3, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out));
        EXPECT_EQ(HtmlEscapeW(c.in, c.count), c.out);
    }
}

// The last input ends in a cut-off UTF-8 sequence. It comes back unchanged as a whole, so even its
// "<" stays unescaped.
TEST(HtmlEscape, StringKeepsAbsentEmptyAndUnconvertibleText) {
    EXPECT_EQ(HtmlEscapeString(std::nullopt, 0), std::nullopt);
    EXPECT_EQ(HtmlEscapeString(std::string(), 0), std::string());
    EXPECT_EQ(HtmlEscapeString(std::string("Caf\xC3\xA9 <b>"), 0), std::string("Caf\xC3\xA9 &lt;b&gt;"));
    EXPECT_EQ(HtmlEscapeString(std::string("<\xC3"), 0), std::string("<\xC3"));
}

} // namespace
