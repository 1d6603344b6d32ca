/*
 * Pins down the editing rules of the text buffer: copies share it, its capacity grows in steps,
 * and insertions and removals shift their indexes so that a surrogate pair stays whole. Results
 * are read back through ToString and compared as UTF-16 units where pairs matter.
 */
#include "qel/StringBuilder.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::String;
using Qel::StringBuilder;
using QelTest::S;
using QelTest::U;
using QelTest::Units;

TEST(StringBuilder, CopiesShareOneBuffer) {
    StringBuilder a(S("start"));
    StringBuilder b = a;
    a.Insert(S(" more"), a.GetLength());
    EXPECT_EQ(b.ToString(), S("start more"));
    EXPECT_TRUE(a.SharesDataWith(b));
    StringBuilder c;
    c = b;
    // Assignment shares like copying does, so dropping the six units of "start " through c is seen
    // through a.
    c.Remove(0, 6);
    EXPECT_EQ(a.ToString(), S("more"));
}

TEST(StringBuilder, StartsWithoutDataAndGrowsGeometrically) {
    StringBuilder b;
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(b.ToString().IsEmpty());
    b.InsertChar('x', 0);
    EXPECT_EQ(b.GetCapacity(), 32);
    // Doubling 32 gives 64, which covers 40. The later request for 200 exceeds twice 64 and is met
    // exactly.
    b.EnsureCapacity(40);
    EXPECT_EQ(b.GetCapacity(), 64);
    b.EnsureCapacity(200);
    EXPECT_EQ(b.GetCapacity(), 200);
    b.EnsureCapacity(10);
    EXPECT_EQ(b.GetCapacity(), 200);
    EXPECT_EQ(StringBuilder(0).GetCapacity(), 0);
    EXPECT_EQ(StringBuilder(5).GetCapacity(), 32);
    for (int i = 0; i < 1000; ++i)
        b.InsertChar('a' + i % 26, b.GetLength());
    EXPECT_EQ(b.GetLength(), 1001);
    // The leading x shifts the letters by one, so index 1000 holds the letter for i = 999, which
    // is 'l'.
    EXPECT_EQ(b.GetCharAt(1000), u'a' + 999 % 26);
}

TEST(StringBuilder, InsertionFollowsTheIndexRules) {
    StringBuilder b(U(u"a\U0001F600b"));
    b.InsertChar('-', 2); // on the low surrogate: one later
    EXPECT_EQ(Units(b.ToString()), u"a\U0001F600-b");
    // Indexes outside the text are clamped, -5 to the start and 99 to the end.
    b.InsertChar('<', -5);
    b.InsertChar('>', 99);
    EXPECT_EQ(Units(b.ToString()), u"<a\U0001F600-b>");
    b.InsertChar(0xD800, 0); // invalid: ignored
    b.Insert(String(), 0);
    EXPECT_EQ(b.GetLength(), 7);
    b.InsertChar(0x1F601, 1);
    EXPECT_EQ(b.GetCodePointAt(1), 0x1F601u);
    // Index 2 is the low half of the pair, where no code point begins, so the answer is 0.
    EXPECT_EQ(b.GetCodePointAt(2), 0u);
}

TEST(StringBuilder, RemoveKeepsPairsWhole) {
    struct Case {
        std::int32_t start;
        std::int32_t count;
        std::u16string expected;
    };
    // The pair takes units 1 and 2. A negative count reaches to the end, and a negative start
    // becomes 0 without using up the count, so {-4, 1} still removes x.
    const Case cases[] = {
        {1, 1, u"x\U0001F600y"},                          // ends on the high surrogate: nothing left to remove
        {2, 1, u"x\U0001F600y"},                          // begins on the low surrogate: nothing left to remove
        {1, 2, u"xy"},           {2, -1, u"x\U0001F600"}, // starts one later, keeping the pair
        {-4, 1, u"\U0001F600y"}, {0, -1, u""},
        {3, 99, u"x\U0001F600"}, {9, 1, u"x\U0001F600y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
        StringBuilder b(U(u"x\U0001F600y"));
        b.Remove(c.start, c.count);
        EXPECT_EQ(Units(b.ToString()), c.expected);
    }
}

TEST(StringBuilder, ClearKeepsTheCapacity) {
    StringBuilder b(S("some text"));
    const std::int32_t capacity = b.GetCapacity();
    b.Clear();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(b.GetCapacity(), capacity);
    b.Insert(S("new"), 0);
    EXPECT_EQ(b.ToString(), S("new"));
}
