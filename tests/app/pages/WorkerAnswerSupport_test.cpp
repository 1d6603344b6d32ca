// What the question pages share: the trimming of typed text, the same white space as the shims'
// TrimWhitespaceW, every other character (non-ASCII spaces among them) kept as typed.
#include "app/pages/WorkerAnswerSupport.h"

#include "platform/shims/SetupShims.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkerAnswerSupport, TypedTextIsTrimmedOfTheShimsWhiteSpaceOnly) {
    const struct {
        std::string typed, trimmed;
    } cases[] = {
        {"", ""},
        {"castle", "castle"},
        {" \t\n\v\f\rcastle 9 \r\n", "castle 9"},
        {"  \t ", ""},
        {" Gr\xC3\xBC\xC3\x9F dich\t", "Gr\xC3\xBC\xC3\x9F dich"},
        {"\xC2\xA0no-break\xC2\xA0", "\xC2\xA0no-break\xC2\xA0"},            // U+00A0 stays
        {"\xE3\x80\x80ideographic ", "\xE3\x80\x80ideographic"},             // U+3000 stays
        {" \xC2\x85next line\xE2\x80\xA8", "\xC2\x85next line\xE2\x80\xA8"}, // U+0085, U+2028 stay
        {"\xF0\x9F\x94\x91 key \n", "\xF0\x9F\x94\x91 key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(setuppages::trimmedText(c.typed), c.trimmed);
        // The shims' trimming of the same text, through the wide form.
        bool ok = true;
        std::wstring wide = text::utf8ToWide(c.typed, &ok);
        ASSERT_TRUE(ok);
        TrimWhitespaceW(&wide);
        EXPECT_EQ(text::wideToUtf8(wide), c.trimmed);
    }
}

} // namespace
