// Property lists from outside: nesting beyond the bound and strings holding NUL are refused before
// libplist reads them, in binary and XML alike, while lists that share objects stay cheap to check.

#include "mac/PlistShape.h"
#include "mac/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using mac::Value;

// Appends the low width bytes of value, highest byte first, as binary lists store their numbers:
// 0x1234 with width 2 gives 0x12 0x34. Higher bits are dropped, so the width must fit the value.
void put(std::string& out, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A marker with its length, the way binary lists write it (inline below 15, else an integer).
std::string marker(unsigned kind, std::uint64_t length) {
    std::string out;
    // The low half of the marker byte holds the length, and 15 there means that an integer
    // follows. An array of 3 gives 0xA3; an ASCII string of 20 gives 0x5F, 0x12, then 20 in four
    // bytes.
    if (length < 15) {
        out.push_back(static_cast<char>((kind << 4) | length));
    } else {
        out.push_back(static_cast<char>((kind << 4) | 0xF));
        // The head of an integer of 2^2 = 4 bytes, which must match the width written next.
        out.push_back(static_cast<char>(0x12));
        put(out, length, 4);
    }
    return out;
}

// The references are positions in the vector given to binaryList, not byte offsets.
std::string arrayOf(const std::vector<std::uint32_t>& refs) {
    std::string out = marker(0xA, refs.size());
    for (auto r : refs)
        put(out, r, 4);
    return out;
}

// One entry: all key references come before the value references, which for a single pair means
// key, then value.
std::string dictOf(std::uint32_t key, std::uint32_t value) {
    std::string out = marker(0xD, 1);
    put(out, key, 4);
    put(out, value, 4);
    return out;
}

std::string ascii(const std::string& text) {
    return marker(0x5, text.size()) + text;
}

// The length counts 16-bit units, not bytes: a text of 2 units is followed by 4 bytes.
std::string utf16(const std::u16string& text) {
    std::string out = marker(0x6, text.size());
    for (char16_t c : text)
        put(out, c, 2);
    return out;
}

// A binary property list of the objects (4-byte offsets and references), object 0 at the top.
std::string binaryList(const std::vector<std::string>& objects) {
    // The offsets count from the start of the file, this 8-byte header included, so object 0 is at
    // offset 8.
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const std::uint64_t table = out.size();
    for (auto off : offsets)
        put(out, off, 4);
    // The fixed 32-byte trailer: six unused bytes, the sizes of an offset and of a reference, then
    // the object count, the top object and the table's offset as 8-byte numbers. The two sizes
    // must agree with the width of 4 used above.
    out.append(6, '\0');
    out.push_back(4);
    out.push_back(4);
    put(out, objects.size(), 8);
    put(out, 0, 8);
    put(out, table, 8);
    return out;
}

// depth arrays inside each other.
std::string nestedBinary(std::uint32_t depth) {
    std::vector<std::string> objects;
    // Array i holds array i + 1, and the empty one added after the loop is the innermost: depth 3
    // gives [1], [2], []. Writing i + 1 < depth avoids the wrap-around of depth - 1 at zero.
    for (std::uint32_t i = 0; i + 1 < depth; ++i)
        objects.push_back(arrayOf({i + 1}));
    objects.push_back(arrayOf({}));
    return binaryList(objects);
}

std::string nestedXml(std::size_t depth) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (std::size_t i = 0; i < depth; ++i)
        out += "<array>";
    for (std::size_t i = 0; i < depth; ++i)
        out += "</array>";
    return out + "</plist>";
}

// Follows first elements only, which is enough for the lists built here. An empty array counts as
// a level and ends the walk, as it has no element to follow: [[]] gives 2.
std::size_t depthOf(const Value& v) {
    std::size_t d = 0;
    const Value* cur = &v;
    while (cur->isArray()) {
        ++d;
        if (cur->size() == 0)
            break;
        cur = &cur->at(0);
    }
    return d;
}

// Tests the bound from both sides in both formats. The very deep lists must also end in an
// ordinary refusal, where a reader recursing once per level could run out of stack.
TEST(PlistShape, NestingUpToTheBoundIsReadAndBeyondItRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    } cases[] = {
        {"binary at the bound", nestedBinary(mac::kMaxPlistDepth), true},
        {"binary one deeper", nestedBinary(mac::kMaxPlistDepth + 1), false},
        {"binary very deep", nestedBinary(200000), false},
        {"xml at the bound", nestedXml(mac::kMaxPlistDepth), true},
        {"xml one deeper", nestedXml(mac::kMaxPlistDepth + 1), false},
        {"xml very deep", nestedXml(200000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto v = mac::tryParsePlist(c.bytes, &error);
        ASSERT_EQ(v.has_value(), c.readable) << error;
        // Holds because the readable cases all sit exactly at the bound; a shallower readable case
        // would need its own expected depth.
        if (v)
            EXPECT_EQ(depthOf(*v), mac::kMaxPlistDepth);
        else
            EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    }
}

TEST(PlistShape, SharedObjectsAreMeasuredOnceAndLoopsRefused) {
    // Sixty levels, each referring twice to the next: a walk without memory would take 2^60 steps.
    std::vector<std::string> objects;
    for (std::uint32_t i = 0; i < 60; ++i)
        objects.push_back(arrayOf({i + 1, i + 1}));
    objects.push_back(ascii("leaf"));
    std::string error;
    // Calls the shape check directly, so the test measures that walk and not the building of
    // values.
    EXPECT_TRUE(mac::checkPlistShape(binaryList(objects), true, &error)) << error;

    // An array that holds itself, then two that hold each other: following the references would
    // never end.
    EXPECT_FALSE(mac::tryParsePlist(binaryList({arrayOf({0})}), &error));
    EXPECT_FALSE(mac::tryParsePlist(binaryList({arrayOf({1}), arrayOf({0})}), &error));
    EXPECT_FALSE(mac::tryParsePlist(binaryList({arrayOf({7})}), &error)) << "a reference past the table";
}

// The s suffix keeps the bytes after the NUL. "/a\0/../b" is 8 characters long, but code that
// stops at the NUL would see "/a", so the text checked and the text used could differ. Keys,
// nested strings and both encodings are covered.
TEST(PlistShape, StringsHoldingNulAreRefusedNotCut) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ascii", binaryList({ascii("/a\0/../b"s)})},
        {"utf-16", binaryList({utf16(u"/a\0/../b"s)})},
        {"dictionary key", binaryList({dictOf(1, 2), ascii("Sel\0ector"s), ascii("x")})},
        {"inside an array", binaryList({arrayOf({1}), ascii("x\0"s)})},
        {"xml text", "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>/a\0/../b</string></plist>"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(mac::tryParsePlist(c.bytes, &error));
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    }
    // The same lists without the NUL are read.
    auto plain = mac::tryParsePlist(binaryList({utf16(u"/a/../b")}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, Value("/a/../b"));
}

// The real nesting is two levels; the thousand tags stand only in a comment and in a CDATA text.
// Their number has to stay above kMaxPlistDepth, or counting them by mistake would go unnoticed.
TEST(PlistShape, XmlCommentsAndTextAreNotCountedAsNesting) {
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "<array>";
    const std::string doc = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><!-- " + many +
                            " --><string><![CDATA[" + many + "]]></string><array/><dict/></array></plist>";
    std::string error;
    auto v = mac::tryParsePlist(doc, &error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->at(0), Value(many));
}

} // namespace
