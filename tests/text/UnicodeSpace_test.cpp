/*
 * Runs one table of characters through both white-space predicates; the expected answers part only
 * at U+2028 and U+2029, which count as line breaks but not as spaces.
 */
#include "text/UnicodeSpace.h"

#include <gtest/gtest.h>

namespace {

struct SpaceCase {
    char32_t c;
    bool space;
    bool spaceOrNewline;
};

TEST(UnicodeSpace, SpacesAndLineBreaks) {
    // U+1FFF and U+200B stand just outside the run from U+2000 to U+200A, and 0x0E just past the
    // carriage return, which pins the ends of the ranges.
    const SpaceCase cases[] = {
        {U' ', true, true},     {U'\t', true, true},    {U'\n', true, true},    {U'\r', true, true},
        {0x85, true, true},     {0xA0, true, true},     {0x1680, true, true},   {0x2000, true, true},
        {0x200A, true, true},   {0x202F, true, true},   {0x205F, true, true},   {0x3000, true, true},
        {0x2028, false, true},  {0x2029, false, true},  {0x200B, false, false}, {U'a', false, false},
        {0x1FFF, false, false}, {0xFEFF, false, false}, {0, false, false},      {0x0E, false, false},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(text::isUnicodeWhiteSpace(c.c), c.space);
        EXPECT_EQ(text::isUnicodeWhiteSpaceOrNewline(c.c), c.spaceOrNewline);
    }
}

} // namespace
