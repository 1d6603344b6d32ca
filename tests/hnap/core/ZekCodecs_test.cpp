/*
 * Checks XML escaping, Base64 in both directions and the conversions between UTF-8 and wide text.
 * Escaped and encoded output goes through an emitter and its context to a writer that appends to a
 * string, while decoded bytes go to a sink; with null callbacks the functions only count. The
 * Base64 functions keep their place in a phase and a carry owned by the caller, which start at
 * zero and are handed from call to call so that pieces join into one stream. Encoding ends with a
 * finish call, decoding with a check of the last phase.
 */
#include "hnap/core/ZekCodecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stream is the pointer stored in Zek_EmitContext. The cast checks nothing, so it must really
// be a std::string.
void appendWriter(void* stream, const char* data, size_t length) {
    static_cast<std::string*>(stream)->append(data, length);
}

// Appends, so output from several calls adds up, and returns the full length to report every byte
// as taken.
size_t vectorSink(void* context, const unsigned char* data, size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), data, data + length);
    return length;
}

std::string escape(const std::string& text, size_t* count = nullptr) {
    std::string out;
    // The second field selects length-only mode; false lets the output reach the writer.
    Zek_EmitContext context{&out, false};
    size_t n = Zek_EscapeXML(Zek_EmitToStream, &context, appendWriter, text.data(), text.size());
    if (count != nullptr)
        *count = n;
    return out;
}

TEST(ZekEscapeXML, ReplacesTheFiveSpecialCharactersAndCountsTheResult) {
    // Counts are in output bytes. Control characters and UTF-8 bytes pass unchanged. The NUL row
    // needs explicit lengths, as a literal would stop at the NUL: 3 letters, the NUL and 4 for
    // &lt; make 8.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
        {"it's >", "it&apos;s &gt;"},
        {"", ""},
        {"plain", "plain"},
        {"<<>>", "&lt;&lt;&gt;&gt;"},
        {"caf\xC3\xA9 \x01\t&", "caf\xC3\xA9 \x01\t&amp;"},
        {std::string("nul\0<", 5), std::string("nul\0&lt;", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        size_t count = 0;
        EXPECT_EQ(escape(c.in, &count), c.out);
        EXPECT_EQ(count, c.out.size());
    }
}

TEST(ZekEscapeXML, CountsWithoutEmitterOrInLengthOnlyMode) {
    const char text[] = "a<b & \"c\"";
    // Five plain characters, 4 for &lt;, 5 for &amp; and twice 6 for &quot; make 26.
    EXPECT_EQ(Zek_EscapeXML(nullptr, nullptr, nullptr, text, 9), 26u);
    std::string out;
    Zek_EmitContext context{&out, true};
    EXPECT_EQ(Zek_EscapeXML(Zek_EmitToStream, &context, appendWriter, text, 9), 26u);
    EXPECT_TRUE(out.empty());
}

// Feeds the data in pieces of the given size, the last one possibly shorter, with one phase and
// carry for the whole run.
std::string encodeInPieces(const std::string& data, size_t piece, int* phaseAfter = nullptr) {
    std::string out;
    Zek_EmitContext context{&out, false};
    int phase = 0, carry = 0;
    size_t count = 0;
    for (size_t i = 0; i < data.size(); i += piece) {
        size_t n = std::min(piece, data.size() - i);
        count += Zek_Base64Encode(Zek_EmitToStream, &context, appendWriter,
                                  reinterpret_cast<const unsigned char*>(data.data()) + i, n, &phase, &carry);
    }
    // Must be read before the finish call, which ends the stream and resets the phase.
    if (phaseAfter != nullptr)
        *phaseAfter = phase;
    count += Zek_Base64EncodeFinish(Zek_EmitToStream, &context, appendWriter, &phase, &carry);
    EXPECT_EQ(count, out.size());
    return out;
}

TEST(ZekBase64Encode, MatchesRfc4648WhateverTheChunking) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\xFF\xFE\x00\x80", 4), "//4AgA=="},
        {"\xC3\xA9t\xC3\xA9", "w6l0w6k="},
    };
    for (const auto& c : cases) {
        // Sizes 1 and 2 cut through the three-byte groups, 3 matches them and 64 takes each text
        // whole. In pieces of 2, "fooba" arrives as "fo", "ob", "a".
        for (size_t piece : {1u, 2u, 3u, 64u}) {
            SCOPED_TRACE(c.in + " in pieces of " + std::to_string(piece));
            EXPECT_EQ(encodeInPieces(c.in, piece), c.out);
        }
    }
}

TEST(ZekBase64Encode, PhaseAndFinishCounts) {
    // Starts at -1 so that the 0 below must have been written by the helper.
    int phase = -1;
    encodeInPieces("abc", 3, &phase);
    EXPECT_EQ(phase, 0);

    int carry = 0;
    phase = 0;
    const unsigned char ab[] = {'a', 'b'};
    // Two bytes are 16 bits: two characters take 12 and four bits wait in the carry. Finishing
    // writes the third character and one =, so 2 + 2 makes 4. A single byte gives 1 + 3, and a
    // second finish has nothing left to write.
    EXPECT_EQ(Zek_Base64Encode(nullptr, nullptr, nullptr, ab, 2, &phase, &carry), 2u);
    EXPECT_EQ(phase, 2);
    EXPECT_EQ(Zek_Base64EncodeFinish(nullptr, nullptr, nullptr, &phase, &carry), 2u);
    phase = 0;
    EXPECT_EQ(Zek_Base64Encode(nullptr, nullptr, nullptr, ab, 1, &phase, &carry), 1u);
    EXPECT_EQ(Zek_Base64EncodeFinish(nullptr, nullptr, nullptr, &phase, &carry), 3u);
    EXPECT_EQ(Zek_Base64EncodeFinish(nullptr, nullptr, nullptr, &phase, &carry), 0u);
}

// Whitespace is skipped, even after the padding. An error returns -1, but bytes decoded before it
// have already reached the sink. "YQ" is no error; only its phase, 2, shows that the group is
// unfinished. "YWJj=" and "YQ===" fail with phases 0 and 5, which the phase check accepts, so a
// caller must test both the result and the phase.
TEST(ZekBase64Decode, StrictDecodingTable) {
    struct Case {
        std::string in;
        long result;
        std::string bytes;
        int phase;
    } cases[] = {
        {"YWJj", 3, "abc", 0},
        {"YW I=\r\n", 2, "ab", 5},
        {"YQ", 1, "a", 2},
        {"YQ==", 1, "a", 5},
        {"Y\tW\nJ\rj ", 3, "abc", 0},
        {"", 0, "", 0},
        {"Y=", -1, "", 1},
        {"YWJj=", -1, "abc", 0},
        {"YQ===", -1, "a", 5},
        {"YQ=a", -1, "a", 4},
        {"YW*j", -1, "a", 2},
        {"YWJj-", -1, "abc", 0},
        {"//4AgA==", 4, std::string("\xFF\xFE\x00\x80", 4), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<unsigned char> out;
        int phase = 0, carry = 0;
        EXPECT_EQ(Zek_Base64Decode(vectorSink, &out, c.in.data(), c.in.size(), &phase, &carry), c.result);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
        EXPECT_EQ(phase, c.phase);
    }
}

// Phases 1 to 4 mean that the input stopped inside a group or its padding.
TEST(ZekBase64Decode, CheckReportsOnlyPhaseZeroAndFiveComplete) {
    for (int phase = 0; phase <= 5; ++phase) {
        SCOPED_TRACE(phase);
        EXPECT_EQ(Zek_Base64DecodeCheck(phase), phase == 0 || phase == 5 ? 0 : -1);
    }
}

TEST(ZekBase64Decode, StreamsAcrossCallsAndCountsWithoutSink) {
    const std::string text = "Zm9vYmFy";
    int phase = 0, carry = 0;
    EXPECT_EQ(Zek_Base64Decode(nullptr, nullptr, text.data(), text.size(), &phase, &carry), 6);

    unsigned char buffer[16] = {};
    // The writer gets the address of this pointer and moves it past each write. It is given no
    // buffer size, so the buffer must be large enough beforehand; 16 bytes hold the 6 decoded
    // here.
    unsigned char* position = buffer;
    // A new stream needs both values back at zero.
    phase = carry = 0;
    long total = 0;
    for (char c : text)
        total += Zek_Base64Decode(Zek_MemoryWriter, &position, &c, 1, &phase, &carry);
    EXPECT_EQ(total, 6);
    EXPECT_EQ(position - buffer, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "foobar");
    EXPECT_EQ(Zek_Base64DecodeCheck(phase), 0);
}

TEST(ZekBase64, RoundTripsEveryByteValue) {
    std::string data;
    for (int i = 0; i < 256; ++i)
        data.push_back(static_cast<char>(i));
    // Seven is no multiple of three, so the pieces end at changing phases; 256 bytes leave one
    // over after 85 groups, which brings in the padding too.
    std::string text = encodeInPieces(data, 7);
    std::vector<unsigned char> out;
    int phase = 0, carry = 0;
    EXPECT_EQ(Zek_Base64Decode(vectorSink, &out, text.data(), text.size(), &phase, &carry), 256);
    EXPECT_EQ(std::string(out.begin(), out.end()), data);
    EXPECT_EQ(Zek_Base64DecodeCheck(phase), 0);
}

// The converted texts are released with std::free, not delete; the smart pointers also do so when
// an ASSERT leaves the test early.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using WidePtr = std::unique_ptr<wchar_t, FreeDeleter>;
using Utf8Ptr = std::unique_ptr<char, FreeDeleter>;

TEST(ZekWideText, Utf8ToWideCarriesTheTerminatorAndCountsUtf16Units) {
    struct Case {
        std::string utf8; // without terminator
        std::wstring wide;
        // Counted in UTF-16 units, not in wchar_t, which has 32 bits on the Mac: the emoji is one
        // wchar_t but two units. A byte order mark is kept as a character.
        size_t utf16;
    } cases[] = {
        {"", L"", 0},
        {"\xC3\xA9", L"\u00E9", 1},
        {"abc", L"abc", 3},
        {"\xE2\x82\xAC 1", L"\u20AC 1", 3},
        {"\xF0\x9F\x98\x80", L"\U0001F600", 2},
        {"\xEF\xBB\xBFx", L"\uFEFFx", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Starts at 99 so that a count left unwritten shows up.
        size_t out = 99;
        WidePtr wide(Zek_UTF8ToWide(c.utf8.c_str(), c.utf8.size() + 1, &out));
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::wstring(wide.get()), c.wide);
        EXPECT_EQ(wide.get()[c.wide.size()], L'\0');
        EXPECT_EQ(out, c.utf16 + 1); // the NUL is a character too
    }
}

TEST(ZekWideText, Utf8ToWideRefusesInvalidUtf8IncludingSplitSequences) {
    const std::string invalid[] = {
        "\xC3",             // lead byte without its continuation
        "ab\xE2\x82",       // sequence cut at the end
        "\xE2\x82x",        // sequence interrupted
        "\x80",             // stray continuation byte
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xFF",
    };
    for (const auto& text : invalid) {
        SCOPED_TRACE(testing::PrintToString(text));
        size_t out = 99;
        EXPECT_EQ(Zek_UTF8ToWide(text.data(), text.size(), &out), nullptr);
        EXPECT_EQ(out, 0u);
    }
    // A split sequence is refused even when its first half is followed by the terminator.
    const char split[] = {'\xC3', '\0'};
    EXPECT_EQ(Zek_UTF8ToWide(split, 2, nullptr), nullptr);
}

TEST(ZekWideText, WideToUtf8WritesEachCharacterAndTheTerminator) {
    const wchar_t emoji[] = {0x1F600, 0};
    size_t out = 0;
    // The length 2 includes the terminator, so the count is 4 bytes for the emoji plus the NUL.
    Utf8Ptr utf8(Zek_WideToUTF8(emoji, 2, &out));
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8.get()), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8.get()[4], '\0');
    EXPECT_EQ(out, 5u);

    const wchar_t mixed[] = L"a\u00E9\u20AC";
    Utf8Ptr mixedUtf8(Zek_WideToUTF8(mixed, 4, nullptr));
    ASSERT_NE(mixedUtf8, nullptr);
    EXPECT_EQ(std::string(mixedUtf8.get()), "a\xC3\xA9\xE2\x82\xAC");
}

TEST(ZekWideText, WideToUtf8RefusesNonScalarValues) {
    // Both ends of the surrogate range and the first value above U+10FFFF. The valid letter before
    // them must not come back as a partial result.
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(0x110000)}) {
        SCOPED_TRACE(static_cast<long>(bad));
        const wchar_t text[] = {L'a', bad, 0};
        size_t out = 99;
        EXPECT_EQ(Zek_WideToUTF8(text, 3, &out), nullptr);
        EXPECT_EQ(out, 0u);
    }
}

TEST(ZekWideText, RoundTripsWithoutTerminatorToo) {
    // The e is written as \x65 because a plain e would be read as part of the \x9F escape.
    const std::string text = "Gr\xC3\xBC\xC3\x9F\x65 \xF0\x9F\x98\x80";
    size_t units = 0;
    WidePtr wide(Zek_UTF8ToWide(text.data(), text.size(), &units));
    ASSERT_NE(wide, nullptr);
    // Reads up to a NUL, so the result must be terminated even though the input passed no
    // terminator.
    std::wstring w(wide.get());
    // Seven characters, the emoji counting twice, give 8 units.
    EXPECT_EQ(units, w.size() + 1); // one character outside the BMP counts twice
    Utf8Ptr back(Zek_WideToUTF8(w.data(), w.size(), nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back.get()), text);
}

} // namespace
