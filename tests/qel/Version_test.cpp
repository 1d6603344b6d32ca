/*
 * Checks how four-part versions are read from text, compared, written back and built from numbers
 * too large for a part.
 */
#include "qel/Version.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::Version;
using QelTest::S;

// Text is split at the dots and parts after the fourth are dropped. A part that isn't a plain
// number from 0 to 65535, with no sign, space or leading zero, counts as 0, and reading goes on:
// "1.x.3" gives 1.0.3.0.
TEST(Version, ParseReadsUpToFourWholeParts) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"1.2", "1.2.0.0"},  {"1.2.3.4.5", "1.2.3.4"}, {"1.x.3", "1.0.3.0"}, {"70000.1", "0.1.0.0"},
        {"-1.2", "0.2.0.0"}, {"01.2", "0.2.0.0"},      {"", "0.0.0.0"},      {"65535.0.0.1", "65535.0.0.1"},
        {"1..3", "1.0.3.0"}, {" 1.2", "0.2.0.0"},      {"2", "2.0.0.0"},     {"1.2.3.4567", "1.2.3.4567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Version::Parse(S(c.text)).ToString(), S(c.expected));
    }
}

TEST(Version, CompareAndText) {
    // Parts compare as numbers, so 10 is above 9; as text it would be below.
    EXPECT_EQ(Version(1, 10, 0, 0).Compare(Version(1, 9, 9, 9)), 1);
    EXPECT_EQ(Version(1, 9, 9, 9).Compare(Version(1, 10, 0, 0)), -1);
    EXPECT_EQ(Version(2, 0, 0, 0).Compare(Version::Parse(S("2"))), 0);
    EXPECT_EQ(Version(0, 0, 0, 65535).Compare(Version(0, 0, 0, 1)), 1);
    EXPECT_EQ(Version(1, 2, 0, 65535).ToString(), S("1.2.0.65535"));
    EXPECT_EQ(Version().ToString(), S("0.0.0.0"));
    EXPECT_TRUE(Version().IsZero());
    EXPECT_FALSE(Version(0, 0, 0, 1).IsZero());
    // Parts are taken modulo 65536.
    const Version wrapped(65536, 65537, 0, 0);
    // The constructor wraps where Parse gives 0: 65537 becomes 1.
    EXPECT_EQ(wrapped.GetPart1(), 0);
    EXPECT_EQ(wrapped.GetPart2(), 1);
    EXPECT_TRUE(wrapped == Version(0, 1, 0, 0));
}
