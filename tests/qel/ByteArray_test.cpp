/*
 * Checks the storage rules of a byte array: when it has no block at all, when copies share one,
 * and what making it read-only does. Copying and assigning refer to the same bytes, so a write
 * through one array shows in the other. The operations that derive a new array are compared by
 * content, and the plain copy also by address.
 */
#include "qel/ByteArray.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

using Qel::ByteArray;
using QelTest::Bytes;
using QelTest::ToVector;

using Vec = std::vector<std::uint8_t>;

TEST(ByteArray, EmptyHasNoBlock) {
    ByteArray empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetWritableData(), nullptr);
    EXPECT_TRUE(empty.IsReadOnly());
    // No byte contradicts the value, so the empty array counts as filled with 7.
    EXPECT_TRUE(empty.IsFilledWith(7));
    EXPECT_TRUE(ByteArray::FromData("x", 0).IsEmpty());
    EXPECT_TRUE(ByteArray::FromData(nullptr, 3).IsEmpty());
    EXPECT_TRUE(ByteArray::WithLength(-1).IsEmpty());
    EXPECT_TRUE(ByteArray::FromCFData({}).IsEmpty());
    empty.MakeReadOnly();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ByteArray, CopiesShareAndSeeWritesUntilFrozen) {
    ByteArray a = ByteArray::WithLength(4);
    EXPECT_TRUE(a.IsFilledWith(0));
    ByteArray b = a;
    EXPECT_EQ(b.GetData(), a.GetData());
    a.GetWritableData()[1] = 0x7F;
    EXPECT_EQ(b.GetByteAt(1), 0x7F);
    EXPECT_FALSE(b.IsReadOnly());
    b.MakeReadOnly();
    // The read-only mark belongs to the shared block, so freezing through b also takes away a's
    // writable pointer.
    EXPECT_EQ(a.GetWritableData(), nullptr);
    EXPECT_EQ(b.GetWritableData(), nullptr);
    EXPECT_TRUE(a.IsReadOnly());
    ByteArray c;
    c = a;
    EXPECT_EQ(c.GetWritableData(), nullptr);
}

TEST(ByteArray, EqualityAndFill) {
    EXPECT_TRUE(Bytes({1, 2, 3}).Equals(Bytes({1, 2, 3})));
    EXPECT_FALSE(Bytes({1, 2, 3}).Equals(Bytes({1, 2})));
    EXPECT_FALSE(Bytes({1}).Equals(ByteArray()));
    EXPECT_TRUE(ByteArray().Equals(ByteArray()));
    EXPECT_TRUE(Bytes({9, 9}).IsFilledWith(9));
    EXPECT_FALSE(Bytes({9, 8}).IsFilledWith(9));
    EXPECT_EQ(ToVector(ByteArray::FromCFData(Vec{5, 6})), (Vec{5, 6}));
}

TEST(ByteArray, DerivedArrays) {
    const ByteArray five = Bytes({1, 2, 3, 4, 5});
    struct Case {
        const char* name;
        ByteArray made;
        Vec expected;
    };
    // A count of -1 runs to the end, a negative start is taken as 0, and a count that is too long
    // is cut. A null source with a length of 2 gives an empty array, not a copy of the original.
    const std::vector<Case> cases = {
        {"tail", five.SubArray(2, -1), {3, 4, 5}},
        {"past the end", five.SubArray(5, 1), {}},
        {"negative start", five.SubArray(-2, 2), {1, 2}},
        {"long count", five.SubArray(3, 99), {4, 5}},
        {"reversed", five.Reversed(), {5, 4, 3, 2, 1}},
        {"append", five.Append("\x06\x07", 2), {1, 2, 3, 4, 5, 6, 7}},
        {"append to empty", ByteArray().Append("\x01", 1), {1}},
        {"append null", five.Append(nullptr, 2), {}},
        {"reversed empty", ByteArray().Reversed(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToVector(c.made), c.expected);
    }
    // Null with a length of 0 is accepted and still makes a new, writable block.
    const ByteArray copy = five.Append(nullptr, 0);
    EXPECT_TRUE(copy.Equals(five));
    EXPECT_NE(copy.GetData(), five.GetData());
    EXPECT_FALSE(copy.IsReadOnly());
}
